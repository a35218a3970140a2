// The stage layout math: where each target of a song goes on the play field.
//
// Positions follow a seeded random walk whose heading (the trend angle) turns gently from target
// to target; the step grows with the time between notes; a note far from its predecessor starts a
// new, freely placed figure; the walk bounces off the field's borders and, when it cannot stay
// inside in 11 trials, falls back to a random point in a zone of the field. Every draw comes from
// the one shared engine::Random, so the same seed and the same order of calls give the same
// layout. GameController derives from this class: the fields and operations are its own.
//
// Also here: cleanNoteData, which picks the notes that become targets and shortens long notes
// that run into the next note.
#pragma once

#include <string_view>
#include <vector>

#include "content/NoteData.h"
#include "engine/core/Math.h"

class StageGenerator {
public:
    enum class Zone { Center = 0, Top = 1, Bottom = 2, Left = 3, Right = 4, TopLeft = 5, TopRight = 6, BottomLeft = 7, BottomRight = 8 };
    static std::string_view zoneName(Zone zone);

    // What the walk needs to know of the previous target.
    struct PreviousTarget {
        float timeAppear = 0;     // its note's time in the song
        engine::Vec3 position{};  // where it is now
        bool havePath = false;    // it heads a slide
    };

    // Tuning (scene values; defaults of a new controller).
    float noteTimeDistRatio = 4;         // units per second of note time between consecutive targets
    float maxNoteDelta = 7;              // cap of that distance
    float extraPathDist = 3;             // added to the distance from a slide's head to its end
    float ySizeOffset = 4.5f;            // subtracted from the orthographic size: vertical half-range
    float yCenterShift = 1;              // vertical centre of the field
    bool stackOverlappedTargets = false; // almost simultaneous notes share a position
    float stackTimeDelta = 0.2f;
    float seperateNotedThreshold = 1;    // a note more than this after the previous starts a new figure
    float seperateNotesMinDist = 0.3f;   // least distance of a new figure from the previous target
    float trendAngleMaxSpeed = 0.314f;   // radians per target
    float trendAngleMaxAcc = 0.612f;     // radians per target squared
    int testSongIndex = 0, testNotes = -1, testNotes_start = -1;  // design-time preview

    // The field's limits for a camera of orthographic size S.
    void initParamsForSize(float orthographicSize);

    engine::Vec3 genEnemyPosition(const Quillon::Data::NoteData& noteData, const PreviousTarget* previous,
                                  bool isSlidingEnd, bool& isSeperated, bool& isStacked);
    void ranTrendAngleChanger();
    void ranTrendAngleChanger(engine::Vec3 position);
    void ranTrendAngleSpeed();
    Zone getPointZone(engine::Vec3 refPos, float thresholdX = 1.5f, float thresholdY = 1.5f) const;
    engine::Vec3 getRandomPos() const;
    engine::Vec3 getRandomPointInZone(Zone zone) const;
    bool areNotesSeperated(const Quillon::Data::NoteData& d1, const Quillon::Data::NoteData& d2) const;
    bool areNotesSeperated(float dt_sec) const;
    bool exceedBounds(engine::Vec3 position) const;

    // The notes of lane 0, in order; a long note whose end lies less than 0.05 s before the next
    // note of the input becomes a slide of at most 0.2 s (or a tap). The kept notes' durations are
    // changed in notes as well.
    static std::vector<Quillon::Data::NoteData> cleanNoteData(std::vector<Quillon::Data::NoteData>& notes);

    // Read-outs of the walk state (tests, tools).
    float maxTargetXDelta() const { return _maxTargetXDelta; }
    float maxTargetYDelta() const { return _maxTargetYDelta; }
    float lowerYBound() const { return _lowerYBound; }
    float upperYBound() const { return _upperYBound; }
    float trendAngle() const { return _trendAngle; }
    float trendAngleSpeed() const { return _trendAngleSpeed; }
    float trendAngleAcc() const { return _trendAngleAcc; }
    void setWalkState(float angle, float speed, float acc) {
        _trendAngle = angle;
        _trendAngleSpeed = speed;
        _trendAngleAcc = acc;
    }

    static constexpr float kHalfPi = 1.5707964f;
    static constexpr float kPiF = 3.1415927f;
    static constexpr float kThreeHalfPi = 4.712389f;
    static constexpr float kTwoPi = 6.2831855f;
    static constexpr float kFiveHalfPi = 7.853982f;

protected:
    float _maxTargetXDelta = 0;
    float _maxTargetYDelta = 0;
    float _lowerYBound = 0, _upperYBound = 0;
    float _trendAngle = 0;
    float _trendAngleSpeed = 0;
    float _trendAngleAcc = 0;

private:
    engine::Vec3 walk(const Quillon::Data::NoteData& noteData, const PreviousTarget& previous, float dt,
                      bool isSlidingEnd);
    engine::Vec3 placeNewFigure(engine::Vec3 previousPos);
};
