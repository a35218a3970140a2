// TargetTrail: the straight line from one target's hit point to the next target's, grown just
// before the next target comes into view and retracted towards it when the first one goes.
// Its points are in world space; a retracted trail stays as an object without points.
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/render/LineRenderer.h"
#include "tween/Tween.h"

class TargetTrail : public engine::Behaviour {
public:
    static inline float AppearDuration = 0.3f;     // time to grow a trail
    static inline float DisappearDuration = 0.1f;  // time to retract it

    float distNodesRatio = 10;  // points per unit of length
    // The line's drawn alpha, in place of the colours' alpha (which the targets hand over as 0:
    // the colour says which targets the line joins, the line's look says how strongly it shows).
    // -1 draws with the colours' own alpha.
    float lineAlpha = -1;
    engine::LineRenderer* lineRenderer = nullptr;

    void init(engine::Vec3 pt_start, engine::Vec3 pt_end, engine::Color color_start, engine::Color color_end);
    // Grows the line (or retracts it with fadeOut), over its duration or at once.
    void show(bool immediate = false, bool fadeOut = false);

    int nodeCount() const { return static_cast<int>(_linePositions.size()); }
    const std::vector<engine::Vec3>& linePositions() const { return _linePositions; }

protected:
    void onDestroy() override;

private:
    void drawPoints(float value, bool retracting);

    std::vector<engine::Vec3> _linePositions;
    tween::TweenPtr _tweener_to;
};
