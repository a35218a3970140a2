// What the local ad networks draw in the game's window, above everything: a full-screen
// advert (an interstitial poster whose close button comes after a few seconds, or a rewarded
// video, an animated card of a song playing its preview with a progress bar and the time left,
// whose close button comes once it has played to its end) and a banner strip at the top or
// the bottom of the screen.
//
// A full-screen advert holds the game as a phone's advert does: while it shows, the
// application is paused (engine::PauseReason::Overlay) and the advert has the pointer, so no
// tap reaches the game under it. Back closes it as its close button does, once that shows. A banner takes only the taps that start on it.
//
// Timing runs on the frame clock the network's latencies use (engine::Requests::clock_sec: the
// virtual clock in a headless run). In a headless run an advert that "closes itself" is closed
// half a second after its close button shows, as a viewer who watched it would.
//
// The overlay's frame work is one Input hook (after the platform's and the script's, so it
// sees this frame's pointer) and one Canvas layer; an idle frame does nothing. Main thread.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "sdk/ads/HouseCreatives.h"

namespace engine {
class Font;
}

namespace sdk::ads {

class AdOverlay {
public:
    enum class Kind { Interstitial, RewardedVideo };

    struct Show {
        Kind kind = Kind::Interstitial;
        HouseCreative creative;
        // Interstitial: how long the close button waits. Video: how long it plays.
        double duration_sec = 5;
        // Headless runs: close by itself once the close button shows (a viewer who watches).
        bool closesItself = false;
        // The small label in the corner ("AD", "HOUSE AD").
        std::string label = "AD";
    };
    struct Handlers {
        std::function<void()> clicked;  // the advert itself was tapped (once per show)
        std::function<void()> ended;    // the video played to its end
        std::function<void()> closed;   // closed by its close button (or by itself)
    };

    // Opens the advert over the game; false when another full-screen advert shows.
    static bool open(const Show& show, Handlers handlers);
    static bool isOpen();
    // The close button's place on the screen (logical pixels, top-left origin), and whether it
    // shows yet.
    static engine::Rect closeButtonRect();
    static bool closeButtonShown();
    // Seconds of the video played (0 for an interstitial).
    static double videoPlayed_sec();

    // The banner strip: `height_units` logical units high at the top or the bottom. A new one
    // replaces the one that shows.
    static void showBanner(const HouseCreative& creative, bool top, float height_units, std::function<void()> clicked);
    static void hideBanner();
    static bool bannerShown();
    static engine::Rect bannerRect();

    // Joins the frame loop again (after hooks added since: the overlay's comes last). The
    // networks call it when they start.
    static void install();
    // Tests: closes everything without a word to the handlers, ends the pause, lets the
    // pointer go.
    static void reset();

    // How an advert's text fits a box maxWidth wide: whole at its size when it fits, else
    // shrunk to no less than kMinTextScale, else on two lines (split at the space nearest the
    // middle) shrunk as the wider one needs. second is empty for one line.
    static constexpr float kMinTextScale = 0.7f;
    struct FittedText {
        float scale = 1;
        std::string first, second;
    };
    static FittedText fitText(engine::Font* font, const std::string& text, float maxWidth);
};

}  // namespace sdk::ads
