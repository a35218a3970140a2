// Banner placement: when a banner advert sits at the top or bottom edge of the screen, the
// interface elements near that edge move out of its way, and back when it goes.
// BannerViewController keeps named sets of anchored positions (ui::ScreenAnchor), one set for
// while the banner shows and two for while it is hidden (plain, and with the notch border
// respected), pushes the showing positions away from the banner's edge by the banner's height
// in pixels (from the display's density), and announces every change (OnBannerUpdated).
// BannerUpdate, on an interface element, moves it to the position of its id in the set that
// applies.
//
// The showing set applies while a banner is both meant to show (ShowBanner) and loaded
// (_OnBannerLoaded); the advert orchestration calls ShowBanner when a banner is asked for,
// _OnBannerLoaded when the network says one has loaded and _OnBannerHide when it is hidden.
// The inspector switches d_show and d_hide simulate a banner shown or hidden.
//
// A scene behaviour kept across scene loads; a second one warns and destroys itself.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace ui {
class ScreenAnchor;
}

struct BannerPosition {
    std::string id;
    engine::Handle<engine::GameObject> go;  // not used
    engine::Handle<ui::ScreenAnchor> anchor;
};

class BannerViewController : public engine::Behaviour {
public:
    enum class Position { Top = 0, Bottom = 1 };

    static BannerViewController* GetInstance() { return _Instance.get(); }
    // Raised when the positions to use may have changed.
    static inline engine::Event<> OnBannerUpdated;

    Position position = Position::Bottom;
    std::vector<BannerPosition> l_bannerPosition_show;
    std::vector<BannerPosition> l_bannerPosition_hide;
    std::vector<BannerPosition> l_bannerPosition_hide_ipx;
    bool d_show = false;
    bool d_hide = false;

    // The position object for the id in the set that applies, or none.
    engine::GameObject* GetbannerPosition(const std::string& id, bool _ipx = false) const;
    void ShowBanner();
    void HideBanner();
    // The banner's height in pixels on this screen; 0 when the display's density cannot be read.
    static int BannerHeight_Native();
    // The same rule for a density (dots per inch) and a screen height in pixels.
    static int BannerHeightFor(int dpi, int screenHeight_px);
    // Tests: the density the display "reports" (none: it cannot be read); unset: the display's.
    static void SetDensityForTests(std::optional<std::optional<int>> dpi) { s_densityForTests = dpi; }

    void _OnBannerLoaded();
    void d_OnBannerShow();
    void _OnBannerHide();

    bool isShowing() const { return b_showing; }
    bool isLoaded() const { return b_loaded; }

protected:
    void start() override;
    void update() override;
    void lateUpdate() override;
    void onDestroy() override;

private:
    void init();
    void applyShowOffsets(int height_px);
    static std::optional<int> densityDpi();

    std::map<std::string, engine::Handle<ui::ScreenAnchor>> _bannerPosMap_show;
    std::map<std::string, engine::Handle<ui::ScreenAnchor>> _bannerPosMap_hide;
    std::map<std::string, engine::Handle<ui::ScreenAnchor>> _bannerPosMap_hide_ipx;
    bool b_showing = false;
    bool b_loaded = false;
    bool b_pendingUpdate = false;
    engine::Subscription _resize;
    static inline engine::Handle<BannerViewController> _Instance;
    static inline std::optional<std::optional<int>> s_densityForTests;

};

// Moves its object to the banner position of its id whenever the positions change (and every
// frame unless runOnce). An id that no applicable set holds is reported ("<id> null") and the
// element stays where it is.
class BannerUpdate : public engine::Behaviour {
public:
    std::string id;
    bool runOnce = true;
    bool ignoreIphoneXBorder = false;

    void UpdatePosition();

protected:
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    engine::Subscription _updated;
};
