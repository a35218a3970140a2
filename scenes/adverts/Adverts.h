// The scene data of the adverts: the main scene's banner layout, and the "adverts" developer
// scene.
#pragma once

class BannerViewController;

namespace scenes::screens {
struct MainScreens;
}

namespace scenes::adverts {

// The banner layout: the controller (made before the screens, so it is there when their
// elements first ask for their positions; the one kept from an earlier load of the scene when
// there is one), then the screens' elements near the edges.
BannerViewController* buildBannerController();
void buildBannerLayout(BannerViewController& controller, const screens::MainScreens& screens);

// Registers "adverts": every kind of advert on buttons, and the banner layout moving a title bar
// and a foot strip out of a banner's way (headless, a tour of them by itself).
void registerAdvertsDemo();

}  // namespace scenes::adverts
