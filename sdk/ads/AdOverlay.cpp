// Sections: state and frame work · the pointer · full-screen adverts · the banner · drawing.
#include "sdk/ads/AdOverlay.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/audio/Mixer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Requests.h"
#include "engine/render/Canvas.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"

namespace sdk::ads {
namespace {

// ---------------------------------------------------------------------------------------
// State and frame work
// ---------------------------------------------------------------------------------------

constexpr int kLayerOrder = 900;  // above the UI (100)
// All layout below is in these canvas units, not in device pixels.
constexpr float kW = engine::Canvas::kWidth;
constexpr float kH = engine::Canvas::kHeight;
constexpr double kHeadlessViewerDelay_sec = 0.5;
constexpr float kPreviewVolume = 0.8f;

// The kitchen palette of the game's screens.
constexpr engine::Color kPlum = engine::Color::rgb(0x2B1B2E);
constexpr engine::Color kPlumLight = engine::Color::rgb(0x4A2C4F);
constexpr engine::Color kCream = engine::Color::rgb(0xFFF4E0);
constexpr engine::Color kBrown = engine::Color::rgb(0x5B2A1E);
constexpr engine::Color kAmber = engine::Color::rgb(0xFFB347);
constexpr engine::Color kCoral = engine::Color::rgb(0xFF6F61);

// The one full-screen advert. open() replaces the whole struct, so every flag starts afresh for
// each show; only generation is carried on.
struct FullScreen {
    bool open = false;
    AdOverlay::Show show;
    AdOverlay::Handlers handlers;
    double opened_sec = 0;
    // Set for rewarded videos only; an interstitial goes by its time alone.
    bool ended = false;
    bool clicked = false;
    bool pressInside = false;     // a press that started while the advert showed
    // Where the press began. A tap closes the advert only if the press and the release are both on
    // the button.
    bool pressOnClose = false;
    uint64_t generation = 0;      // a preview clip that arrives after its show is dropped
    engine::VoiceHandle preview;
};

// The strip at the top or bottom. It outlives a full-screen advert, which merely covers it.
struct Banner {
    bool shown = false;
    HouseCreative creative;
    bool top = false;
    float height = 0;
    std::function<void()> clicked;
    bool pressed = false;
};

struct State {
    FullScreen full;
    Banner banner;
    // For both ids 0 means not joined yet. reset() gives up the hook but keeps the layer.
    int hook = 0;
    int layer = 0;
    double now_sec = 0;  // the frame clock as the last hook saw it
};

State& S() {
    static State s;
    return s;
}

// The opening time, the frame work and the drawing all read this one clock, so their differences
// are comparable.
double clockNow() { return engine::Requests::clock_sec(); }

void draw();
void frame();

// ---------------------------------------------------------------------------------------
// Full-screen adverts
// ---------------------------------------------------------------------------------------

constexpr engine::Rect kCloseRect{900, 60, 130, 130};

double shown_sec(const FullScreen& f, double now) { return std::max(0.0, now - f.opened_sec); }

// Frame times are sums of frame lengths: a hair of slack, so "5 s later" is the frame it looks like.
constexpr double kSlack_sec = 1e-6;

bool closeShown(const FullScreen& f, double now) {
    return f.open && (f.show.kind == AdOverlay::Kind::RewardedVideo ? f.ended
                                                                     : shown_sec(f, now) + kSlack_sec >= f.show.duration_sec);
}

void stopPreview(FullScreen& f) {
    if (f.preview) engine::Mixer::get().stop(f.preview);
    // The emptied handle makes a second stop do nothing: a video stops its preview at its end and
    // again at its close.
    f.preview = {};
}

void startPreview(FullScreen& f) {
    // Without a song or an open mixer the video simply runs mute; its length is measured on the
    // clock, not on the clip.
    if (f.show.creative.song.empty() || engine::Mixer::get().mode() == engine::MixerMode::Closed) return;
    const auto path = engine::Paths::asset("songs/" + f.show.creative.song + ".mp3");
    const uint64_t generation = f.generation;
    engine::Mixer::get().loadClipAsync(path, [generation](std::shared_ptr<const engine::AudioClip> clip,
                                                          const std::string& error) {
        FullScreen& now = S().full;
        // The clip may arrive late. If show 3 was closed and show 4 is open by then, open is true
        // but 4 differs from 3, so the clip is dropped. The ended test matters too: the stop at
        // the end has already happened, and a clip started after it would loop until the close.
        if (!now.open || now.generation != generation || now.ended) return;
        if (!clip) {
            engine::Log::warning("House advert: the preview cannot play: " + error);
            return;
        }
        engine::VoiceStart start;
        start.volume = kPreviewVolume;
        // A clip shorter than the video repeats until stopPreview.
        start.loop = true;
        start.bus = engine::AudioBus::Advert;
        now.preview = engine::Mixer::get().play(std::move(clip), start);
    });
}

void closeFullScreen() {
    FullScreen& f = S().full;
    if (!f.open) return;
    stopPreview(f);
    f.open = false;
    // The handlers are moved out, and input and pause given back, before closed is called. That
    // handler may open another advert, which overwrites this struct and pauses the game again;
    // releasing afterwards would undo the new advert's hold.
    AdOverlay::Handlers handlers = std::move(f.handlers);
    f.handlers = {};
    engine::Input::letGo();
    // The game comes back before it hears the close, as an app does when an advert's screen goes.
    engine::Engine::setPaused(false, engine::PauseReason::Overlay);
    if (handlers.closed) handlers.closed();
}

void tickFullScreen(double now) {
    FullScreen& f = S().full;
    if (!f.open) return;
    if (f.show.kind == AdOverlay::Kind::RewardedVideo && !f.ended && shown_sec(f, now) + kSlack_sec >= f.show.duration_sec) {
        // Set before the handler runs, so the end is told once per show.
        f.ended = true;
        stopPreview(f);
        if (f.handlers.ended) f.handlers.ended();
        // The handler can have ended the show, for instance through reset(), so the state is
        // checked again.
        if (!f.open) return;
    }
    // Both close buttons show duration_sec after the open: the viewer taps it a moment later.
    if (f.show.closesItself && closeShown(f, now) &&
        now + kSlack_sec >= f.opened_sec + f.show.duration_sec + kHeadlessViewerDelay_sec)
        closeFullScreen();
}

// ---------------------------------------------------------------------------------------
// The pointer
// ---------------------------------------------------------------------------------------

void pointerFullScreen(double now) {
    FullScreen& f = S().full;
    const engine::Input::Raw p = engine::Input::raw();
    // Back does what the close button does, once it shows (as on a phone).
    if (p.back && closeShown(f, now)) {
        closeFullScreen();
        return;
    }
    // Only a press seen while the advert is open counts. The finger that opened the advert may
    // lift over it without causing a click, since open() starts with pressInside false.
    if (p.down) {
        f.pressInside = true;
        f.pressOnClose = kCloseRect.contains(p.position);
    }
    if (!p.up || !f.pressInside) return;
    f.pressInside = false;
    if (f.pressOnClose && kCloseRect.contains(p.position)) {
        // A tap on the button's place before the button shows is swallowed here, so an impatient
        // tap does not count as a click on the advert.
        if (closeShown(f, now)) closeFullScreen();
        return;
    }
    // At most one click is told per show, and only for interstitials; taps on a video do nothing
    // besides closing it.
    if (!f.clicked && f.show.kind == AdOverlay::Kind::Interstitial) {
        f.clicked = true;
        if (f.handlers.clicked) f.handlers.clicked();
    }
}

void pointerBanner() {
    Banner& b = S().banner;
    const engine::Input::Raw p = engine::Input::raw();
    const engine::Rect r = AdOverlay::bannerRect();
    if (p.down && r.contains(p.position)) {
        b.pressed = true;
        // Takes the input while the finger is down on the strip; the release below gives it back.
        engine::Input::take();
    }
    // The release is handled wherever the finger lifts, so that each take is matched by a letGo.
    // The click needs the release on the strip as well. If the strip was hidden meanwhile, its
    // callback is gone and only the input is given back.
    if (p.up && b.pressed) {
        b.pressed = false;
        engine::Input::letGo();
        if (r.contains(p.position) && b.clicked) b.clicked();
    }
}

void frame() {
    State& s = S();
    // The pressed test keeps the hook working for a strip hidden under the finger, whose release
    // must still let go of the input.
    if (!s.full.open && !s.banner.shown && !s.banner.pressed) return;
    s.now_sec = clockNow();
    if (s.full.open) {
        // The pointer comes before the tick, so a video ending in this frame can be closed by a
        // tap from the next frame on.
        pointerFullScreen(s.now_sec);
        tickFullScreen(s.now_sec);
    } else {
        pointerBanner();
    }
}

// ---------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------

engine::Font* bold(int px) { return engine::Fonts::get(engine::Fonts::kDefaultBoldPath, px); }
engine::Font* regular(int px) { return engine::Fonts::get(engine::Fonts::kDefaultPath, px); }

engine::Color darker(engine::Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

void text(engine::Font* font, const std::string& t, engine::Vec2 at, engine::Color c,
          engine::TextAlign align = engine::TextAlign::Center, engine::TextVAlign valign = engine::TextVAlign::Middle) {
    engine::Canvas::drawText(font, t, at, c, align, valign);
}

void image(const std::string& path, engine::Rect r) {
    // Without a picture the colour filled behind it stays visible.
    if (path.empty()) return;
    engine::Canvas::drawQuad(HouseCreatives::loadCreativeImage(path, static_cast<int>(r.width), static_cast<int>(r.height)),
                             r);
}

// A tag in a corner: "AD".
void label(const std::string& t, engine::Vec2 at) {
    engine::Canvas::fillRect({at.x, at.y, 96, 52}, engine::Color{0, 0, 0, 0.45f});
    text(bold(30), t, {at.x + 48, at.y + 26}, kCream);
}

void closeButton(const FullScreen& f, double now) {
    // A video has no close button until it has played to its end.
    if (f.show.kind == AdOverlay::Kind::RewardedVideo && !f.ended) return;
    const engine::Rect r = kCloseRect;
    const engine::Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    // The visible box is 100 by 100 units, inset by 15 on each side of the 130 unit tap area, so a
    // near miss still hits.
    engine::Canvas::fillRect({r.x + 15, r.y + 15, r.width - 30, r.height - 30}, engine::Color{0, 0, 0, 0.55f});
    if (closeShown(f, now)) {
        text(bold(72), "\xC3\x97", centre, kCream);  // ×
        return;
    }
    if (f.show.kind == AdOverlay::Kind::Interstitial) {
        char digits[8];
        // Rounded up, so the countdown does not reach 0 while there is time left: 5 s with 2.3 s
        // gone leaves 2.7 and shows 3.
        std::snprintf(digits, sizeof digits, "%d",
                      static_cast<int>(std::ceil(std::max(0.0, f.show.duration_sec - shown_sec(f, now)))));
        text(bold(48), digits, centre, kAmber);
    }
}

// The text fitted into maxWidth around `at` (AdOverlay::fitText), two lines about `at`.
void fittedText(engine::Font* font, const std::string& t, engine::Vec2 at, float maxWidth, engine::Color c) {
    const AdOverlay::FittedText fit = AdOverlay::fitText(font, t, maxWidth);
    if (fit.second.empty()) {
        engine::Canvas::drawText(font, t, at, c, engine::TextAlign::Center, engine::TextVAlign::Middle, fit.scale);
        return;
    }
    // Half the distance between the two line centres, which lie 1.1 scaled line heights apart.
    // With a height of 80 and a scale of 0.5 this is 22, so the lines sit 44 apart.
    const float half = (font ? font->measure("Ag").y : 0) * fit.scale * 0.55f;
    engine::Canvas::drawText(font, fit.first, {at.x, at.y - half}, c, engine::TextAlign::Center,
                             engine::TextVAlign::Middle, fit.scale);
    engine::Canvas::drawText(font, fit.second, {at.x, at.y + half}, c, engine::TextAlign::Center,
                             engine::TextVAlign::Middle, fit.scale);
}

void drawInterstitial(const FullScreen& f, double now) {
    const HouseCreative& c = f.show.creative;
    engine::Canvas::fillRect({0, 0, kW, kH}, darker(c.colour, 0.35f));
    const engine::Rect poster{80, 230, 920, 1000};
    engine::Canvas::fillRect(poster, c.colour);
    image(c.image, poster);
    const engine::Rect panel{80, 1230, 920, 470};
    engine::Canvas::fillRect(panel, kCream);
    text(bold(40), "NEW IN THE KITCHEN", {kW / 2, 1300}, kCoral);
    fittedText(bold(84), c.title, {kW / 2, 1400}, panel.width - 80, kBrown);
    fittedText(regular(40), c.tagline, {kW / 2, 1490}, panel.width - 80, kBrown);
    // Swings between 0.97 and 1.03, so the pill is 582 to 618 units wide. Taking 300 * pulse off
    // the centre keeps it centred as it grows.
    const float pulse = 1 + 0.03f * static_cast<float>(std::sin(shown_sec(f, now) * 5));
    const engine::Rect pill{kW / 2 - 300 * pulse, 1560, 600 * pulse, 110};
    engine::Canvas::fillRect(pill, kCoral);
    text(bold(52), "WATCH TO UNLOCK", {kW / 2, 1615}, kCream);
    label(f.show.label, {40, 90});
    closeButton(f, now);
}

void drawVideo(const FullScreen& f, double now) {
    const HouseCreative& c = f.show.creative;
    // Capped at the length, so the bar and the time left stand still once the video is over and
    // waits for its close.
    const double played = std::min(shown_sec(f, now), f.show.duration_sec);
    engine::Canvas::fillRect({0, 0, kW, kH}, kPlum);
    text(bold(40), "REWARDED VIDEO", {kW / 2, 150}, kAmber);
    // The card breathes with the music.
    const float t = static_cast<float>(played);
    // The card moves up to 14 units up and down and rests at 330 after the end. Whatever belongs
    // to the card is placed from card.y, so it moves along.
    const float bob = f.ended ? 0 : 14 * std::sin(t * 2.2f);
    const engine::Rect card{130, 330 + bob, 820, 1000};
    engine::Canvas::fillRect({card.x + 14, card.y + 18, card.width, card.height}, engine::Color{0, 0, 0, 0.35f});
    engine::Canvas::fillRect(card, c.colour);
    image(c.image, {card.x + 40, card.y + 40, card.width - 80, 560});
    // An equaliser of the preview.
    constexpr int kBars = 14;
    const float barW = (card.width - 80) / kBars;
    for (int i = 0; i < kBars; ++i) {
        // Computed from the time played, not from the sound. Each bar has its own speed and phase,
        // so they do not move in step; heights run from 37.5 to 150 units and rest at 22.5 after
        // the end.
        const float level = f.ended ? 0.15f : 0.25f + 0.75f * std::fabs(std::sin(t * (3.1f + 0.37f * i) + 1.7f * i));
        const float h = 150 * level;
        engine::Canvas::fillRect({card.x + 40 + i * barW + 4, card.y + 760 - h, barW - 8, h}, kCream);
    }
    fittedText(bold(72), c.title, {kW / 2, card.y + 840}, card.width - 80, kCream);
    text(regular(38), f.ended ? "Preview played: your reward is in" : "Playing the preview", {kW / 2, card.y + 920},
         kCream);
    // Progress and time left.
    const engine::Rect bar{130, 1420, 820, 28};
    engine::Canvas::fillRect(bar, kPlumLight);
    // A video without length counts as fully played, which also avoids dividing by zero.
    const float fraction = f.show.duration_sec > 0 ? static_cast<float>(played / f.show.duration_sec) : 1;
    engine::Canvas::fillRect({bar.x, bar.y, bar.width * std::clamp(fraction, 0.0f, 1.0f), bar.height}, kCoral);
    char left[32];
    // Rounded up like the interstitial's countdown: 75.2 s left become 76 and read 1:16.
    const int seconds = static_cast<int>(std::ceil(std::max(0.0, f.show.duration_sec - played)));
    if (f.ended) std::snprintf(left, sizeof left, "Reward earned");
    else std::snprintf(left, sizeof left, "%d:%02d left", seconds / 60, seconds % 60);
    text(bold(44), left, {kW / 2, 1510}, f.ended ? kAmber : kCream);
    label(f.show.label, {40, 90});
    closeButton(f, now);
}

// Text no wider than maxWidth: drawn smaller when it would be.
void fitted(engine::Font* font, const std::string& t, engine::Vec2 at, float maxWidth, engine::Color c) {
    // Shrinks on a single line and never splits, as the strip has no room for more: 600 units of
    // text in 450 are drawn at 0.75. A missing font measures 0 and keeps the scale at 1.
    const float width = font ? font->measure(t).x : 0;
    const float scale = width > maxWidth && width > 0 ? maxWidth / width : 1;
    engine::Canvas::drawText(font, t, at, c, engine::TextAlign::Left, engine::TextVAlign::Middle, scale);
}

void drawBanner(const Banner& b) {
    const engine::Rect r = AdOverlay::bannerRect();
    engine::Canvas::fillRect(r, b.creative.colour);
    const float pad = std::max(4.0f, r.height * 0.1f);
    // The picture keeps its shape (2.4 : 1), at most a quarter of the strip wide.
    const float imageW = std::min(r.height * 2.4f, kW / 4);
    const float imageH = imageW / 2.4f;
    image(HouseCreatives::bannerImage(), {pad, r.y + (r.height - imageH) / 2, imageW, imageH});
    // The tag shrinks with a low strip: at a height of 60 it is 60 by 24 instead of 80 by 40.
    const float tagW = std::min(80.0f, r.height), tagH = std::min(40.0f, r.height * 0.4f);
    engine::Canvas::fillRect({kW - tagW - pad, r.y + pad, tagW, tagH}, engine::Color{0, 0, 0, 0.4f});
    text(bold(std::max(10, static_cast<int>(tagH * 0.7f))), "AD", {kW - tagW / 2 - pad, r.y + pad + tagH / 2}, kCream);
    const float textX = imageW + pad * 2;
    // What remains between the picture and the tag, with one pad on either side of the tag.
    const float textW = kW - textX - tagW - pad * 2;
    fitted(bold(std::max(12, static_cast<int>(r.height * 0.34f))), b.creative.title, {textX, r.y + r.height * 0.35f}, textW,
           kCream);
    fitted(regular(std::max(10, static_cast<int>(r.height * 0.22f))), "New in Beat Kitchen: unlock it with a video",
           {textX, r.y + r.height * 0.72f}, textW, kCream);
}

void draw() {
    const State& s = S();
    // The strip is left out under a full-screen advert but stays shown, so it is back once the
    // advert closes.
    if (s.banner.shown && !s.full.open) drawBanner(s.banner);
    if (!s.full.open) return;
    const double now = clockNow();
    if (s.full.show.kind == AdOverlay::Kind::Interstitial) drawInterstitial(s.full, now);
    else drawVideo(s.full, now);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The interface
// ---------------------------------------------------------------------------------------

void AdOverlay::install() {
    State& s = S();
    // Joining again moves the frame hook behind hooks added since, without ever having two. The
    // layer is added once only.
    if (s.hook) engine::Engine::removeHook(s.hook);
    s.hook = engine::Engine::addHook(engine::FramePhase::Input, frame);
    if (!s.layer) s.layer = engine::Canvas::addLayer(kLayerOrder, draw);
}

bool AdOverlay::open(const Show& show, Handlers handlers) {
    State& s = S();
    // A refused show leaves the running one untouched, and none of the handlers passed in is
    // called.
    if (s.full.open) return false;
    if (!s.hook) install();
    FullScreen& f = s.full;
    // Kept aside because the fresh struct would start counting from 0 again, and a clip from an
    // earlier show could then match.
    const uint64_t generation = f.generation + 1;
    f = FullScreen{};
    f.generation = generation;
    f.open = true;
    f.show = show;
    f.handlers = std::move(handlers);
    f.opened_sec = clockNow();
    // The input and the pause taken here are given back by closeFullScreen or reset.
    engine::Input::take();
    engine::Engine::setPaused(true, engine::PauseReason::Overlay);
    // Comes last, since the clip's callback checks open and generation, which must already
    // describe this show.
    if (show.kind == Kind::RewardedVideo) startPreview(f);
    return true;
}

bool AdOverlay::isOpen() { return S().full.open; }
engine::Rect AdOverlay::closeButtonRect() { return kCloseRect; }
bool AdOverlay::closeButtonShown() { return closeShown(S().full, clockNow()); }

double AdOverlay::videoPlayed_sec() {
    const FullScreen& f = S().full;
    if (!f.open || f.show.kind != Kind::RewardedVideo) return 0;
    return std::min(shown_sec(f, clockNow()), f.show.duration_sec);
}

void AdOverlay::showBanner(const HouseCreative& creative, bool top, float height_units, std::function<void()> clicked) {
    State& s = S();
    if (!s.hook) install();
    s.banner.shown = true;
    s.banner.creative = creative;
    s.banner.top = top;
    // At least one unit high, so a zero or negative height still gives a valid strip.
    s.banner.height = std::max(1.0f, height_units);
    s.banner.clicked = std::move(clicked);
}

void AdOverlay::hideBanner() {
    Banner& b = S().banner;
    // The pressed flag is left alone, so that a finger still on the strip gets its release handled
    // by pointerBanner.
    b.shown = false;
    b.clicked = nullptr;
}

bool AdOverlay::bannerShown() { return S().banner.shown; }

engine::Rect AdOverlay::bannerRect() {
    const Banner& b = S().banner;
    // Drawing and tapping both use this rectangle, so they cannot disagree; a hidden strip has an
    // empty one.
    if (!b.shown) return {};
    return {0, b.top ? 0 : kH - b.height, kW, b.height};
}

AdOverlay::FittedText AdOverlay::fitText(engine::Font* font, const std::string& text, float maxWidth) {
    FittedText fit;
    fit.first = text;
    const auto width = [font](const std::string& t) { return font ? font->measure(t).x : 0.0f; };
    const float whole = width(text);
    // Text that fits, or a limit that is not positive, comes back whole with its scale untouched.
    if (whole <= maxWidth || maxWidth <= 0) return fit;
    fit.scale = maxWidth / whole;
    size_t split = std::string::npos;
    // Looks for the space nearest the middle; on a tie the earlier one wins. "Sweet Tomato Soup"
    // has 17 characters and its middle at 8: the spaces at 5 and 12 are 3 and 4 away, so it splits
    // into "Sweet" and "Tomato Soup".
    for (size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 1))
        if (split == std::string::npos || std::abs(static_cast<long>(at) - static_cast<long>(text.size() / 2)) <
                                               std::abs(static_cast<long>(split) - static_cast<long>(text.size() / 2)))
            split = at;
    // One shrunken line is preferred while it stays at or above the smallest scale. Text without a
    // space stays on one line however small it gets.
    if (fit.scale >= kMinTextScale || split == std::string::npos) return fit;
    fit.first = text.substr(0, split);
    fit.second = text.substr(split + 1);
    // The wider line sets the scale for both, never above 1: lines of 500 and 900 in 840 units are
    // drawn at 0.93.
    fit.scale = std::min(1.0f, maxWidth / std::max(width(fit.first), width(fit.second)));
    return fit;
}

void AdOverlay::reset() {
    State& s = S();
    if (s.hook) engine::Engine::removeHook(s.hook);
    s.hook = 0;  // joins again, after every hook added since, at the next use
    stopPreview(s.full);
    // Noted before the state is wiped, since input is let go only if an advert or a pressed strip
    // held it. The handlers are dropped without being called, so a reset tells no close.
    const bool taken = s.full.open || s.banner.pressed;
    // Moves on even here, so a clip still loading for the old show cannot match a later one.
    const uint64_t generation = s.full.generation + 1;
    s.full = FullScreen{};
    s.full.generation = generation;
    s.banner = Banner{};
    if (taken) engine::Input::letGo();
    engine::Engine::setPaused(false, engine::PauseReason::Overlay);
}

}  // namespace sdk::ads
