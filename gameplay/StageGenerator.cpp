// The stage layout walk: bounds, trend angle, bounces, zones and the fallback.
#include "gameplay/StageGenerator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"

using engine::Random;
using engine::Vec3;
using Quillon::Data::NoteData;

namespace {

// A new figure's first target is drawn again until it is far enough from the previous one. The
// field is many times larger than that distance; the cap only keeps a broken scene (a field of
// no size) from hanging the generation.
constexpr int kMaxFreePlacementDraws = 10000;
// The count is raised before it is compared, so the eleventh rejection is the one that ends the
// walk.
constexpr int kMaxWalkRejections = 10;

}  // namespace

std::string_view StageGenerator::zoneName(Zone zone) {
    switch (zone) {
        case Zone::Center: return "Center";
        case Zone::Top: return "Top";
        case Zone::Bottom: return "Bottom";
        case Zone::Left: return "Left";
        case Zone::Right: return "Right";
        case Zone::TopLeft: return "TopLeft";
        case Zone::TopRight: return "TopRight";
        case Zone::BottomLeft: return "BottomLeft";
        case Zone::BottomRight: return "BottomRight";
    }
    return "Center";
}

// Must run before any target is placed, since the limits start at zero. With the default tuning a
// size of 10 gives x from -3.5 to 3.5, and a y half-range of 5.5 around 1, so y from -4.5 to 6.5.
void StageGenerator::initParamsForSize(float orthographicSize) {
    _maxTargetXDelta = orthographicSize * 0.5f - 1.5f;
    _maxTargetYDelta = orthographicSize - ySizeOffset;
    _lowerYBound = yCenterShift - _maxTargetYDelta;
    _upperYBound = yCenterShift + _maxTargetYDelta;
}

// The cases are tried in order: first target, stacked, new figure, walk. The two flags are only
// ever set to true here, so the caller must pass them in as false.
Vec3 StageGenerator::genEnemyPosition(const NoteData& noteData, const PreviousTarget* previous, bool isSlidingEnd,
                                      bool& isSeperated, bool& isStacked) {
    if (!previous) return getRandomPos();
    const float dt = noteData.timeAppear - previous->timeAppear;
    const Vec3 p = previous->position;
    if (stackOverlappedTargets && dt <= stackTimeDelta) {
        isStacked = true;
        return p;
    }
    // A slide's end stays tied to its head however long the slide is, so it walks on instead of
    // starting a new figure.
    if (areNotesSeperated(dt) && !isSlidingEnd) {
        isSeperated = true;
        return placeNewFigure(p);
    }
    return walk(noteData, *previous, dt, isSlidingEnd);
}

Vec3 StageGenerator::placeNewFigure(Vec3 previousPos) {
    Vec3 pos = getRandomPos();
    for (int draws = 1; Vec3::distance(pos, previousPos) < seperateNotesMinDist; ++draws) {
        // When the draws run out, the last position drawn is used even though it is too close.
        if (draws >= kMaxFreePlacementDraws) {
            engine::Log::error("Stage generation: the play field is too small to place a new figure");
            break;
        }
        pos = getRandomPos();
    }
    // The new figure also gets a new heading, chosen from where it starts so that it points into
    // the field.
    ranTrendAngleChanger(pos);
    return pos;
}

Vec3 StageGenerator::walk(const NoteData& noteData, const PreviousTarget& previous, float dt, bool isSlidingEnd) {
    // At the default tuning 0.5 s between notes gives a step of 2 and 3 s gives the cap of 7. The
    // slide's extra length is added after the cap, so an end can lie 10 away.
    float dist = std::min(maxNoteDelta, dt * noteTimeDistRatio);
    if (isSlidingEnd) dist += extraPathDist;
    const Vec3 p = previous.position;
    for (int rejections = 0;;) {
        // The walk state lives in the fields and moves on with every trial, rejected ones too, so
        // the next target goes on from the heading left here.
        _trendAngleSpeed = std::clamp(_trendAngleSpeed + _trendAngleAcc, -trendAngleMaxSpeed, trendAngleMaxSpeed);
        _trendAngle += _trendAngleSpeed;
        const float dx = dist * std::cos(_trendAngle);
        const float dy = dist * std::sin(_trendAngle);
        Vec3 q = p;
        // Bounce off the side walls and off the floor and ceiling: the step is mirrored and the
        // walk turns a quarter faster so that it heads back in.
        if (p.x + dx > _maxTargetXDelta || p.x + dx < -_maxTargetXDelta) {
            // With a wall at 3.5, a step of 2 from x = 3 would reach 5 and goes to 1 instead.
            q.x -= dx;
            _trendAngleSpeed += kHalfPi;
        } else {
            q.x += dx;
        }
        if (q.y + dy > _upperYBound || q.y + dy < _lowerYBound) {
            q.y -= dy;
            _trendAngleSpeed += kHalfPi;
        } else {
            q.y += dy;
        }
        // The acceptance test's ceiling is _maxTargetYDelta, not the bounce's _upperYBound.
        if (!exceedBounds(q)) return q;
        // Only the speed and acceleration are drawn again; the angle stays, so the next trial
        // turns on from the rejected heading.
        ranTrendAngleSpeed();
        if (++rejections > kMaxWalkRejections) break;
    }
    engine::Log::info("! trails>10: " + std::to_string(noteData.nodeID));
    // With the half-ranges as thresholds the edge zones meet in the middle, which splits the field
    // into quadrants around x = 0 and y = yCenterShift. With a centre of y = 1, the point (1, 3)
    // is TopRight. The step length plays no part in the fallback.
    const Zone zone = getPointZone(p, _maxTargetXDelta, _maxTargetYDelta);
    engine::Log::info(zoneName(zone));
    if (!previous.havePath) return getRandomPointInZone(zone);
    // A slide's end lands in the quadrant opposite its head.
    switch (zone) {
        case Zone::Top: return getRandomPointInZone(Zone::Bottom);
        case Zone::Bottom: return getRandomPointInZone(Zone::Top);
        case Zone::Left: return getRandomPointInZone(Zone::Right);
        case Zone::Right: return getRandomPointInZone(Zone::Left);
        case Zone::TopLeft: return getRandomPointInZone(Zone::BottomRight);
        case Zone::TopRight: return getRandomPointInZone(Zone::BottomLeft);
        case Zone::BottomLeft: return getRandomPointInZone(Zone::TopRight);
        case Zone::BottomRight: return getRandomPointInZone(Zone::TopLeft);
        case Zone::Center: break;
    }
    // Center does not narrow the ranges, so this draws from the whole field.
    return getRandomPointInZone(Zone::Center);
}

void StageGenerator::ranTrendAngleChanger() { ranTrendAngleChanger(Vec3{}); }

void StageGenerator::ranTrendAngleChanger(Vec3 position) {
    // Angles are in radians, counter-clockwise from the right. Near a border the range covers the
    // half circle pointing away from it, in a corner the quarter: at the top, pi to two pi is
    // downwards. Left runs past two pi so that low stays below high while the range crosses zero.
    float low = 0, high = kTwoPi;
    switch (getPointZone(position, 1.5f, 1.5f)) {
        case Zone::Center: low = 0; high = kTwoPi; break;
        case Zone::Top: low = kPiF; high = kTwoPi; break;
        case Zone::Bottom: low = 0; high = kPiF; break;
        case Zone::Left: low = kThreeHalfPi; high = kFiveHalfPi; break;
        case Zone::Right: low = kHalfPi; high = kThreeHalfPi; break;
        case Zone::TopLeft: low = kThreeHalfPi; high = kTwoPi; break;
        case Zone::TopRight: low = kPiF; high = kThreeHalfPi; break;
        case Zone::BottomLeft: low = 0; high = kHalfPi; break;
        case Zone::BottomRight: low = kHalfPi; high = kPiF; break;
    }
    _trendAngle = Random::range(low, high);
    ranTrendAngleSpeed();
}

void StageGenerator::ranTrendAngleSpeed() {
    // The order of the draws is part of the layout: swapping or adding one changes every later
    // position for the same seed.
    _trendAngleSpeed = Random::range(-trendAngleMaxSpeed, trendAngleMaxSpeed);
    _trendAngleAcc = Random::range(-trendAngleMaxAcc, trendAngleMaxAcc);
    // The turn always speeds up in its own direction.
    if (_trendAngleSpeed * _trendAngleAcc < 0) _trendAngleAcc = -_trendAngleAcc;
}

StageGenerator::Zone StageGenerator::getPointZone(Vec3 refPos, float thresholdX, float thresholdY) const {
    const bool top = refPos.y > _upperYBound - thresholdY;
    const bool bottom = refPos.y < _lowerYBound + thresholdY;
    const bool right = refPos.x > _maxTargetXDelta - thresholdX;
    const bool left = refPos.x < -(_maxTargetXDelta - thresholdX);
    if (right) return top ? Zone::TopRight : bottom ? Zone::BottomRight : Zone::Right;
    if (left) return top ? Zone::TopLeft : bottom ? Zone::BottomLeft : Zone::Left;
    return top ? Zone::Top : bottom ? Zone::Bottom : Zone::Center;
}

Vec3 StageGenerator::getRandomPos() const {
    const float x = Random::range(-_maxTargetXDelta, _maxTargetXDelta);
    const float y = Random::range(_lowerYBound, _upperYBound);
    return {x, y, 1};
}

Vec3 StageGenerator::getRandomPointInZone(Zone zone) const {
    const float X = _maxTargetXDelta, L = _lowerYBound, U = _upperYBound;
    // Starts from the whole field and cuts only the sides the zone names, so Top keeps the full
    // width. The cut is at half the limit's value, not half the span: limits of -4.5 and 6.5 give
    // Top 3.25 to 6.5 and Bottom -4.5 to -2.25.
    float x0 = -X, x1 = X, y0 = L, y1 = U;
    switch (zone) {
        case Zone::Top: y0 = 0.5f * U; break;
        case Zone::Bottom: y1 = 0.5f * L; break;
        case Zone::Left: x1 = -0.5f * X; break;
        case Zone::Right: x0 = 0.5f * X; break;
        case Zone::TopLeft: x1 = -0.5f * X; y0 = 0.5f * U; break;
        case Zone::TopRight: x0 = 0.5f * X; y0 = 0.5f * U; break;
        case Zone::BottomLeft: x1 = -0.5f * X; y1 = 0.5f * L; break;
        case Zone::BottomRight: x0 = 0.5f * X; y1 = 0.5f * L; break;
        case Zone::Center: break;
    }
    const float x = Random::range(x0, x1);
    const float y = Random::range(y0, y1);
    return {x, y, 1};
}

bool StageGenerator::areNotesSeperated(const NoteData& d1, const NoteData& d2) const {
    return areNotesSeperated(d2.timeAppear - d1.timeAppear);
}

// The sign is dropped, so the order of the two notes does not matter; a gap of exactly the
// threshold does not separate them.
bool StageGenerator::areNotesSeperated(float dt_sec) const { return std::fabs(dt_sec) > seperateNotedThreshold; }

// A position exactly on a limit counts as inside.
bool StageGenerator::exceedBounds(Vec3 position) const {
    return position.x > _maxTargetXDelta || position.x < -_maxTargetXDelta || position.y > _maxTargetYDelta ||
           position.y < _lowerYBound;
}

std::vector<NoteData> StageGenerator::cleanNoteData(std::vector<NoteData>& notes) {
    std::vector<NoteData> kept;
    kept.reserve(notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        NoteData& note = notes[i];
        // Notes of other lanes are dropped but still count as the next note in the test below.
        if (note.stringIndex != 0) continue;
        // A note at 1.0 lasting 0.5 before one at 1.52 leaves a gap of 0.02 and is cut to 0.2;
        // lasting 0.3 before one at 1.32 it is cut to 0.1. The last note has no successor and
        // keeps its length.
        if (i + 1 < notes.size() && note.duration > 0 &&
            notes[i + 1].timeAppear - (note.timeAppear + note.duration) < 0.05f) {
            // Runs into the next note: a short slide, or a tap when it was 0.2 s or less.
            note.duration = std::min(0.2f, note.duration - 0.2f);
        }
        kept.push_back(note);
    }
    return kept;
}
