// The main scene's banner layout: the banner controller with a showing and a hidden position
// for every group of elements near the screen's edges, and those groups gathered under nodes
// that follow their positions (BannerUpdate). At the bottom: the song list's hints and import
// panel, and the save notice; at the top: the HUD's score bar, and the song list's header with
// its "now playing" card. Which edge the banner takes: --ads-banner top|bottom (bottom when
// not given, where the game's banners go).
//
// A group's node sits at its old parent's origin, so every tween that moves an element of it
// (a slide of the HUD's bar, of the song list's header) moves it as before, relative to the
// node; the node itself moves by the banner's height while a banner shows.
#include <initializer_list>
#include <string>

#include "ads/BannerViewController.h"
#include "scenes/Scenes.h"
#include "scenes/adverts/Adverts.h"
#include "scenes/screens/ScreenBuilders.h"
#include "scenes/screens/UiBuild.h"
#include "screens/InGameViewController.h"
#include "screens/SaveNotice.h"
#include "screens/SelectSongController.h"
#include "ui/ScreenAnchor.h"
#include "uikit/UITweenerAnimation.h"

namespace scenes::adverts {
using namespace scenes::screens;
namespace {

engine::GameObject* child(engine::GameObject* parent, const std::string& name) {
    if (!parent) return nullptr;
    for (engine::GameObject* c : parent->children())
        if (c->name() == name) return c;
    return nullptr;
}

// A position object anchored at the screen's centre (the UI's origin).
BannerPosition position(engine::GameObject* controller, const std::string& name, const std::string& id) {
    engine::GameObject* o = engine::GameObject::create(name, controller);
    auto* anchor = o->addComponent<ui::ScreenAnchor>();
    return {id, engine::Handle<engine::GameObject>(o), engine::Handle<ui::ScreenAnchor>(anchor)};
}

// Gathers the named children of parent under a node that follows the banner position id.
void follow(BannerViewController& controller, engine::GameObject* parent, std::initializer_list<const char*> names,
            const std::string& id) {
    if (!parent) return;
    engine::GameObject* group = engine::GameObject::create("Banner " + id, parent);
    for (const char* name : names)
        if (engine::GameObject* c = child(parent, name); c && c != group) c->transform().setParent(&group->transform(), false);
    group->addComponent<BannerUpdate>()->id = id;
    // A controller kept from an earlier load of the scene has its positions already.
    for (const BannerPosition& p : controller.l_bannerPosition_show)
        if (p.id == id) return;
    controller.l_bannerPosition_show.push_back(position(&controller.gameObject(), "Show " + id, id));
    controller.l_bannerPosition_hide.push_back(position(&controller.gameObject(), "Hide " + id, id));
}

}  // namespace

BannerViewController* buildBannerController() {
    // Kept across scene loads: a reload of the scene builds no second one.
    if (BannerViewController* live = BannerViewController::GetInstance()) return live;
    engine::GameObject* object = engine::GameObject::create("BannerViewController");
    auto* controller = object->addComponent<BannerViewController>();
    const auto side = startBanner();
    controller->position = side == BannerSide::Top ? BannerViewController::Position::Top
                                                   : BannerViewController::Position::Bottom;
    return controller;
}

void buildBannerLayout(BannerViewController& controller, const MainScreens& screens) {
    engine::GameObject* songList =
        screens.songList && screens.songList->uiTweenerAnimation_root ? &screens.songList->uiTweenerAnimation_root->gameObject()
                                                                      : nullptr;
    engine::GameObject* songListTop = child(songList, "Top");
    follow(controller, songListTop, {"Hint", "DropHint", "Import"}, "B_SongListFoot");
    // Moved up over the list's last row, the hints keep a backing of the list's own colour
    // (the same as the screen behind them while no banner shows).
    if (engine::GameObject* foot = child(songListTop, "Banner B_SongListFoot"))
        build::quad(foot, "Backing", build::colors::plum, {1080, 124}, {0, -890}, 1);
    if (screens.saveNotice) follow(controller, &screens.saveNotice->gameObject(), {"Root"}, "B_SaveNotice");
    if (screens.hud && screens.hud->uitweenerAnimation_root)
        follow(controller, &screens.hud->uitweenerAnimation_root->gameObject(), {"Top"}, "T_HudTop");
    follow(controller, songListTop, {"Header", "NowPlaying"}, "T_SongListHead");
}

}  // namespace scenes::adverts
