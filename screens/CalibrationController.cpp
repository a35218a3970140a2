// The calibration screen; see CalibrationController.h.
#include "screens/CalibrationController.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "progress/PlayerSettings.h"
#include "screens/BackStack.h"
#include "ui/Label.h"
#include "uikit/UITweenerAnimation.h"

namespace {

// Runs one timing calibration, from opening the screen to storing an offset. openCalibration picks
// the mode and calls begin, which clears the last run and fixes the beat times; update then plays
// the track or flashes the disc, collects taps, and calls finish once the last beat is past.
// finish stores an offset only when Calibration::analyse accepts the taps. _running gates update
// and _open gates clicks and closing, so a result can stay on screen while nothing runs. Taps and
// _firstBeat_sec must share one clock: the metronome's position in Audio mode, unscaled time in
// Visual mode.
constexpr double kTrackLead_sec = 0.5;  // silence before the metronome's first click
constexpr int kAllBeats = Calibration::kLeadInBeats + Calibration::kBeats;

// std::to_string supplies the minus sign but no plus: 12 gives "+12 ms", 0 gives "0 ms", -7 gives
// "-7 ms".
std::string signedMs(int ms) { return (ms > 0 ? "+" : "") + std::to_string(ms) + " ms"; }

}  // namespace

void CalibrationController::awake() { _Instance.claim(this); }

void CalibrationController::onDestroy() { _Instance.release(this); }

std::shared_ptr<const engine::AudioClip> CalibrationController::metronomeTrack() const {
    // One clip holding every click, so the beats keep the audio clock's own time exactly.
    static std::shared_ptr<const engine::AudioClip> cached;
    // The track is rebuilt only when tick points to another clip than the one it was made from.
    static const engine::AudioClip* cachedFrom = nullptr;
    if (!tick) return nullptr;
    if (cached && cachedFrom == tick.get()) return cached;
    const int rate = tick->sampleRate();
    // 0.5 + 20 × 0.6 + 0.5 = 13 s. The last click starts at 11.9 s and update finishes after 12.5
    // s, so the metronome's position has room to get there.
    const double length_sec = kTrackLead_sec + kAllBeats * Calibration::kBeatInterval_sec + 0.5;
    std::vector<int16_t> samples(static_cast<size_t>(length_sec * rate) * 2, 0);
    const size_t tickSamples = static_cast<size_t>(tick->frames()) * 2;
    for (int k = 0; k < kAllBeats; ++k) {
        // The frame number is truncated before it is doubled, so the index is even and left and
        // right samples keep their places: at 44100 Hz the first click starts at frame 22050,
        // index 44100.
        const size_t at = static_cast<size_t>((kTrackLead_sec + k * Calibration::kBeatInterval_sec) * rate) * 2;
        const size_t n = std::min(tickSamples, samples.size() - at);
        // Copied, not mixed: a tick longer than one beat interval loses its tail to the next
        // click.
        std::memcpy(samples.data() + at, tick->samples(), n * sizeof(int16_t));
    }
    cached = std::make_shared<engine::AudioClip>("metronome", std::move(samples), rate);
    cachedFrom = tick.get();
    return cached;
}

void CalibrationController::openCalibration(CalibrationMode mode) {
    _mode = mode;
    _open = true;
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->EnableAndPlay("open", true, true);
    if (uiLabel_title) uiLabel_title->setText(mode == CalibrationMode::Audio ? "AUDIO TIMING" : "VISUAL TIMING");
    _backStep = BackStack::push([this] { closeCalibration(); });
    begin();
}

void CalibrationController::begin() {
    _running = true;
    _taps.clear();
    _result = {};
    // In Visual mode this counts the beats flashed; in Audio mode 0 means the track has yet to
    // start and -1 that it has.
    _beatsFlashed = 0;
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->Reset("showResult");
    if (uiLabel_hint)
        uiLabel_hint->setText(_mode == CalibrationMode::Audio ? "Tap along with the clicks" : "Tap when the disc flashes");
    if (uiLabel_count) uiLabel_count->setText("");
    if (uiLabel_result) uiLabel_result->setText("");
    _startAt_sec = engine::Time::unscaledTimeAsDouble() + startDelay_sec;
    const double lead = Calibration::kLeadInBeats * Calibration::kBeatInterval_sec;
    if (_mode == CalibrationMode::Audio) {
        // A position in the track, 0.5 + 4 × 0.6 = 2.9 s, whatever the moment play begins.
        _firstBeat_sec = kTrackLead_sec + lead;
        // update starts the track only when the source is not playing, so one left from an earlier
        // run must stop first.
        if (metronome) metronome->stop();
    } else {
        _firstBeat_sec = _startAt_sec + lead;
    }
    // Sixteen beats span fifteen intervals: in Audio mode 2.9 + 9 = 11.9 s.
    _lastBeat_sec = _firstBeat_sec + (Calibration::kBeats - 1) * Calibration::kBeatInterval_sec;
}

double CalibrationController::clockNow() const {
    if (_mode == CalibrationMode::Audio) return metronome ? metronome->time() : 0.0;
    return engine::Time::unscaledTimeAsDouble();
}

void CalibrationController::update() {
    if (!_running) return;
    const double realNow = engine::Time::unscaledTimeAsDouble();
    if (_mode == CalibrationMode::Audio) {
        // Playback starts early by the track's leading silence, so the first click falls at
        // _startAt_sec.
        if (realNow < _startAt_sec - kTrackLead_sec) return;
        if (metronome && !metronome->isPlaying() && _beatsFlashed == 0) {
            const auto track = metronomeTrack();
            if (!track) {
                engine::Log::error("CalibrationController: no metronome click to play");
                _running = false;
                return;
            }
            metronome->setClip(track);
            metronome->play();
            _beatsFlashed = -1;  // playing
        }
    } else if (realNow >= _startAt_sec) {
        // The disc flashes on the first frame at or after each beat.
        const int due = static_cast<int>((realNow - _startAt_sec) / Calibration::kBeatInterval_sec) + 1;
        // 1.3 s after the start, due is 3. A slow frame that passes several beats gives one flash,
        // since the count jumps straight to due.
        if (due > _beatsFlashed && _beatsFlashed < kAllBeats) {
            _beatsFlashed = std::min(due, kAllBeats);
            if (uiTweenerAnimation_root) uiTweenerAnimation_root->Play("beat", true, true);
        }
    }
    const double now = clockNow();
    if (engine::Input::pointerDown() && !ui::Camera::pressOnControl()) {
        // The press's own time on the mode's clock (both run at real speed).
        _taps.push_back(now - engine::Input::pointerDownAge_sec());
        if (uiLabel_count) uiLabel_count->setText(std::to_string(_taps.size()));
    }
    // Taps count up to half a beat after their beat, so a full interval's wait misses none for the
    // last one.
    if (now > _lastBeat_sec + Calibration::kBeatInterval_sec) finish();
}

void CalibrationController::finish() {
    _running = false;
    if (metronome) metronome->stop();
    _result = Calibration::analyse(_taps, _firstBeat_sec);
    const bool audio = _mode == CalibrationMode::Audio;
    // Read before anything is stored, for the message that says which offset stays.
    const int old = audio ? PlayerSettings::audioOffset_ms() : PlayerSettings::visualOffset_ms();
    std::string text;
    if (_result.ok) {
        if (audio) PlayerSettings::setAudioOffset_ms(_result.offset_ms);
        else PlayerSettings::setVisualOffset_ms(_result.offset_ms);
        text = "Offset " + signedMs(_result.offset_ms) + "  (\xC2\xB1" + std::to_string(_result.spread_ms) + " ms)";
    } else {
        text = _result.problem + ".\nThe offset stays " + signedMs(old) + ".";
    }
    engine::Log::info("Calibration (" + std::string(audio ? "audio" : "visual") + "): " + std::to_string(_result.taps) +
                      " taps, median " + std::to_string(_result.offset_ms) + " ms, spread " +
                      std::to_string(_result.spread_ms) + " ms" + (_result.ok ? "" : ", not used"));
    if (uiLabel_result) uiLabel_result->setText(text);
    if (uiLabel_hint) uiLabel_hint->setText(_result.ok ? "Saved" : "Not saved");
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->Play("showResult", true, true);
}

void CalibrationController::closeCalibration() {
    if (!_open) return;
    _open = false;
    // Closing in mid-run drops the taps without calling finish, so the stored offset is untouched.
    _running = false;
    if (metronome) metronome->stop();
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->PlayAndDisable("close", true, true);
    _backStep.reset();
}

void CalibrationController::clicked(CalibrationButtonType type) {
    // Ignores clicks that arrive while the closing animation still shows the buttons.
    if (!_open) return;
    if (type == CalibrationButtonType::Again) begin();
    else closeCalibration();
}
