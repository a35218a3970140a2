// The calibration screen: the player taps along to a steady beat, and the median of the tap
// errors becomes an offset (see Calibration). Two kinds:
//   Audio   a metronome plays (through its own source: the calibration's instrument, heard
//           whatever the sound switch says); taps are timed on the metronome's heard position,
//           the clock the music's judgment reads. The result is the audio offset.
//   Visual  no sound: a disc flashes on every beat, on the frame clock; the result is the
//           visual offset.
// Kind of the beats: kLeadInBeats to find the pulse, then kBeats that count. A result that
// cannot be trusted (too few taps, taps too uneven) is said so and the old offset stays.
// The back key (and the done choice) closes the screen; "again" starts over.
//
// Named animations of uiTweenerAnimation_root: "open", "close", "beat" (the flash),
// "showResult" (the result and the choices come in).
#pragma once

#include <cstdint>
#include <vector>

#include "audio/AudioProfile.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "screens/Calibration.h"
#include "ui/Input.h"
#include "utils/Singleton.h"

namespace engine {
class AudioSource;
}
namespace ui {
class Label;
}
class UITweenerAnimation;

enum class CalibrationMode : int32_t { Audio = 0, Visual = 1 };
enum class CalibrationButtonType : int32_t { Again = 0, Done = 1 };

class CalibrationController : public engine::Behaviour {
public:
    engine::Handle<UITweenerAnimation> uiTweenerAnimation_root;
    engine::Handle<ui::Label> uiLabel_title, uiLabel_hint, uiLabel_count, uiLabel_result;
    engine::Handle<engine::AudioSource> metronome;
    AudioClipRef tick;           // one click of the metronome
    float startDelay_sec = 1.0f; // from opening to the first lead-in beat

    static CalibrationController* GetInstance() { return _Instance.get(); }

    void openCalibration(CalibrationMode mode);
    void closeCalibration();
    void clicked(CalibrationButtonType type);

    bool isOpen() const { return _open; }
    bool running() const { return _running; }
    CalibrationMode mode() const { return _mode; }
    const CalibrationResult& result() const { return _result; }
    // The first counted beat and the taps, on the mode's clock (seconds).
    double firstBeat_sec() const { return _firstBeat_sec; }
    const std::vector<double>& taps() const { return _taps; }

protected:
    void awake() override;
    void onDestroy() override;
    void update() override;

private:
    void begin();
    void finish();
    // Now on the mode's clock: the metronome's heard position, or the unscaled frame clock.
    double clockNow() const;
    std::shared_ptr<const engine::AudioClip> metronomeTrack() const;

    CalibrationMode _mode = CalibrationMode::Audio;
    bool _open = false;
    bool _running = false;
    double _startAt_sec = 0;     // unscaled time the beats begin
    double _firstBeat_sec = 0;   // first counted beat, on the mode's clock
    double _lastBeat_sec = 0;
    int _beatsFlashed = 0;
    std::vector<double> _taps;
    CalibrationResult _result;
    engine::Subscription _backStep;
    static inline Quillon::Utils::InstanceSlot<CalibrationController> _Instance;
};

class CalibrationButton : public engine::Behaviour, public ui::PointerHandler {
public:
    engine::Handle<CalibrationController> controller;
    CalibrationButtonType type = CalibrationButtonType::Done;
    void onClick() override {
        if (controller) controller->clicked(type);
    }
};
