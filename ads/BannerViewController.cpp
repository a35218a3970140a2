// Sections: start · the banner's height · positions · each frame · BannerUpdate.
#include "ads/BannerViewController.h"

#include "ads/AdHelper.h"

#include <optional>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Device.h"
#include "engine/render/Renderer.h"
#include "ui/Input.h"
#include "ui/Panel.h"
#include "ui/ScreenAnchor.h"

namespace {

// Fraction used in place of a pixel height when applyShowOffsets is given a height of zero or
// less: the showing positions then move by 0.095 as a relative offset.
constexpr float kRelativeBannerHeight = 0.095f;

}  // namespace

// The density the height is computed from, as a whole number of dots per inch (the phone's
// display metrics give one); none, with the error logged, when it cannot be read.
std::optional<int> BannerViewController::densityDpi() {
    // The outer optional says whether a test has set anything, the inner one what the display
    // "reports". Set but empty therefore plays an unreadable display and never falls through to
    // the device.
    if (s_densityForTests) {
        if (!*s_densityForTests) engine::Log::error("BannerViewController: no display density (test)");
        return *s_densityForTests;
    }
    std::string why;
    const std::optional<float> dpi = engine::Device::displayDpi(&why);
    if (!dpi) {
        engine::Log::error("BannerViewController: " + why);
        return std::nullopt;
    }
    // The fraction is dropped, not rounded: 420.9 becomes 420.
    return static_cast<int>(*dpi);
}

namespace {

int heightFor(int dpi) { return BannerViewController::BannerHeightFor(dpi, engine::Renderer::screenHeightPixels()); }

}  // namespace

// Picks a height of 32, 50 or 90 units by how tall the screen is in units of 1/160 inch (up to
// 400, up to 720, taller), then converts it to pixels, rounding down. At 420 dpi and 2400 px, 400
// units are 1050 px and 720 units are 1890 px, both short of the screen, so 90 units give 236.25,
// returned as 236. At 320 dpi and 1280 px, 720 units are 1440 px, so 50 units give 100.
int BannerViewController::BannerHeightFor(int dpi, int screenHeight_px) {
    const double screen_px = screenHeight_px;
    int units = 90;
    // The smaller limit has to be tested first, since a screen within 400 units is also within
    // 720.
    if (dpi * 400.0 / 160.0 >= screen_px) units = 32;
    else if (dpi * 720.0 / 160.0 >= screen_px) units = 50;
    return static_cast<int>(static_cast<double>(dpi * units) / 160.0);
}

// ---------------------------------------------------------------------------------------
// Start
// ---------------------------------------------------------------------------------------

void BannerViewController::start() {
    // A duplicate leaves before it touches _Instance or subscribes to anything, so the first
    // controller stays in charge.
    if (engine::findObjectsOfType<BannerViewController>(true).size() > 1) {
        engine::Log::warning("More than 1 BannerViewController. Delete. Return.");
        engine::GameObject::destroy(&gameObject());
        return;
    }
    _Instance.reset(this);
    engine::SceneManager::dontDestroyOnLoad(&gameObject());
    // The resize handler only sets a flag; lateUpdate does the announcing, so several resizes in
    // one frame give one announcement.
    _resize = ui::Root::onScreenResize.subscribe([this] { b_pendingUpdate = true; });
    init();
    // A banner asked for before this layout was made (at start-up, before the first scene
    // with the layout) applies at once.
    if (const Quillon::Utils::AdHelper* ads = Quillon::Utils::AdHelper::Live()) ads->TellBannerLayout(*this);
}

void BannerViewController::onDestroy() {
    _resize.reset();
    // A duplicate being destroyed also comes through here, and must not clear the instance that
    // belongs to the surviving controller.
    if (_Instance.get() == this) _Instance.reset();
}

void BannerViewController::init() {
    auto build = [](const std::vector<BannerPosition>& list, std::map<std::string, engine::Handle<ui::ScreenAnchor>>& map) {
        for (const BannerPosition& p : list)
            if (!map.count(p.id)) map[p.id] = p.anchor;  // the first of a repeated id wins
    };
    build(l_bannerPosition_show, _bannerPosMap_show);
    build(l_bannerPosition_hide, _bannerPosMap_hide);
    build(l_bannerPosition_hide_ipx, _bannerPosMap_hide_ipx);
    const std::optional<int> dpi = densityDpi();
    if (!dpi) return;  // the showing positions keep their scene offsets
    applyShowOffsets(heightFor(*dpi));
}

// Only ids whose first letter matches the banner's edge ('T' or 'B') are pushed; the others, empty
// ids included, get zero offsets. Each branch writes both the pixel and the relative offset, so
// the two never add up. With a bottom banner of 236 px, a "B..." position gets +236 vertically;
// with a top banner, a "T..." one gets -236.
void BannerViewController::applyShowOffsets(int height_px) {
    const char side = position == Position::Top ? 'T' : 'B';
    const float sign = position == Position::Top ? -1.0f : 1.0f;
    for (const BannerPosition& p : l_bannerPosition_show) {
        ui::ScreenAnchor* anchor = p.anchor.get();
        if (!anchor) continue;
        if (p.id.empty() || p.id.front() != side) {
            anchor->setPixelOffset({0, 0});
            anchor->setRelativeOffset({0, 0});
        } else if (height_px > 0) {
            anchor->setPixelOffset({0, sign * static_cast<float>(height_px)});
            anchor->setRelativeOffset({0, 0});
        } else {
            anchor->setPixelOffset({0, 0});
            anchor->setRelativeOffset({0, sign * kRelativeBannerHeight});
        }
    }
}

// ---------------------------------------------------------------------------------------
// The banner's height
// ---------------------------------------------------------------------------------------

int BannerViewController::BannerHeight_Native() {
    // Reads the density on each call, and an unreadable one is logged each time.
    const std::optional<int> dpi = densityDpi();
    return dpi ? heightFor(*dpi) : 0;
}

// ---------------------------------------------------------------------------------------
// Positions
// ---------------------------------------------------------------------------------------

engine::GameObject* BannerViewController::GetbannerPosition(const std::string& id, bool _ipx) const {
    const std::map<std::string, engine::Handle<ui::ScreenAnchor>>* map = &_bannerPosMap_hide;
    // Both flags are needed: a banner asked for but not yet loaded still leaves elements at their
    // hidden positions. The notch set is used only if it holds this id, otherwise the plain hidden
    // set serves; the showing set has no such fallback.
    if (b_showing && b_loaded) map = &_bannerPosMap_show;
    else if (_ipx && _bannerPosMap_hide_ipx.count(id)) map = &_bannerPosMap_hide_ipx;
    const auto it = map->find(id);
    // The handle is tested as well as the entry, because an id can be listed with no anchor behind
    // it.
    if (it == map->end() || !it->second) return nullptr;
    return &it->second->gameObject();
}

void BannerViewController::ShowBanner() {
    b_showing = true;
    // Before the load the applicable set is still the hidden one, so there is nothing to announce;
    // _OnBannerLoaded comes back here once it changes.
    if (b_loaded) OnBannerUpdated.raise();
}

void BannerViewController::HideBanner() {
    b_showing = false;
    OnBannerUpdated.raise();
}

void BannerViewController::_OnBannerLoaded() {
    b_loaded = true;
    // Either path announces, so listeners hear of a load even while the banner is meant to stay
    // hidden.
    if (b_showing) ShowBanner();
    else HideBanner();
}

void BannerViewController::d_OnBannerShow() {
    b_showing = true;
    OnBannerUpdated.raise();
}

void BannerViewController::_OnBannerHide() {
    // b_loaded is left as it is, so a later ShowBanner takes effect at once without waiting for
    // another load.
    b_showing = false;
    OnBannerUpdated.raise();
}

// ---------------------------------------------------------------------------------------
// Each frame
// ---------------------------------------------------------------------------------------

void BannerViewController::update() {
    // Anchors follow whichever camera currently handles events, and are written to only when it
    // differs from the one they hold.
    if (ui::Camera* camera = ui::Camera::eventHandler()) {
        for (const auto* list : {&l_bannerPosition_show, &l_bannerPosition_hide})
            for (const BannerPosition& p : *list)
                if (ui::ScreenAnchor* a = p.anchor.get(); a && a->camera.get() != camera) a->camera.reset(camera);
    }
    // Each switch clears itself and so acts once. With both set in one frame, show runs first and
    // hide second, which ends hidden and not loaded.
    if (d_show) {
        b_loaded = true;
        d_show = false;
        ShowBanner();
    }
    if (d_hide) {
        b_loaded = false;
        d_hide = false;
        HideBanner();
    }
}

void BannerViewController::lateUpdate() {
    // A resized screen: the positions are announced again once this frame's work is done.
    if (!b_pendingUpdate) return;
    // Cleared before raising, so a resize that arrives while listeners run is kept for a later
    // announcement.
    b_pendingUpdate = false;
    OnBannerUpdated.raise();
}

// ---------------------------------------------------------------------------------------
// BannerUpdate
// ---------------------------------------------------------------------------------------

void BannerUpdate::start() {
    _updated = BannerViewController::OnBannerUpdated.subscribe([this] { UpdatePosition(); });
    // The anchor's own setting replaces the inspector's value, and must be read before the first
    // UpdatePosition, which uses it to choose the hidden set.
    if (const auto* anchor = gameObject().getComponent<ui::ScreenAnchor>()) ignoreIphoneXBorder = anchor->ignoreNotchBorder;
    // Places the element straight away, since the controller may have made its last announcement
    // before this subscription existed.
    UpdatePosition();
}

void BannerUpdate::update() {
    if (!runOnce) UpdatePosition();
}

void BannerUpdate::onDestroy() { _updated.reset(); }

void BannerUpdate::UpdatePosition() {
    const BannerViewController* controller = BannerViewController::GetInstance();
    // The flag is inverted: an element that does not ignore the notch border asks for the notch
    // set. A missing controller is handled like an unknown id.
    engine::GameObject* target = controller ? controller->GetbannerPosition(id, !ignoreIphoneXBorder) : nullptr;
    if (!target) {
        engine::Log::error(id + " null");
        return;
    }
    const engine::Vec3 at = target->transform().position();
    const engine::Vec3 own = transform().position();
    // Only x and y are taken over; the element keeps its own z. The comparison avoids rewriting an
    // unchanged position, which matters when this runs every frame.
    if (at.x != own.x || at.y != own.y) transform().setPosition({at.x, at.y, own.z});
}
