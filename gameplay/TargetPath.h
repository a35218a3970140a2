// TargetPath: the curve from a slide's head to its end target. It is drawn when the head comes
// into view (the end target riding on its tip), and while the player holds the slide a second
// pair of rings travels along it; their position is where the hold ticks send ingredients from.
//
// The curve is a spherical interpolation between the start and the end seen from a centre
// drawn at random near the two points (four draws from the shared generator, in a fixed order:
// part of a song's reproducible layout). Its points are kept relative to pt_start and drawn in
// the path object's space.
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "tween/Tween.h"

class TargetPath : public engine::Behaviour {
public:
    int numPoints = 50;
    engine::LineRenderer* lineRenderer = nullptr;
    engine::Transform* pt_start = nullptr;            // at the head
    engine::Handle<engine::GameObject> pt_end;        // init replaces it with the end target
    engine::Transform* targets = nullptr;             // the travelling rings' group
    engine::Transform* target_out = nullptr;
    engine::Transform* target_in = nullptr;
    engine::SpriteRenderer* sr_targetOut = nullptr;
    engine::SpriteRenderer* sr_targetIn = nullptr;
    engine::Vec3 center{};

    void init() { init(0, nullptr); }
    void init(float duration_sec, engine::Transform* endPt);
    void determineCenter();
    engine::Vec3 getPathPosition(float time) const;
    void showPath();
    void showPathNow();
    void followPath();
    void stopFollowPath() { _followingPath = false; }
    void showTargets();
    void diminishTargets();
    void setPathColor(engine::Color start, engine::Color end);
    void destroy();

    bool followingPath() const { return _followingPath; }
    const std::vector<engine::Vec3>& linePositions() const { return _linePositions; }
    float duration() const { return _duration; }

    // Spherical interpolation of vectors: the direction turns along the arc from a to b while
    // the length changes linearly.
    static engine::Vec3 slerp(engine::Vec3 a, engine::Vec3 b, float t);

protected:
    void update() override;
    void onDestroy() override;

private:
    void drawPoints(int count);

    engine::Vec3 _v_start{}, _v_end{};
    engine::Vec3 _targetOutScale{1, 1, 1};
    std::vector<engine::Vec3> _linePositions;
    float _duration = 0;
    bool _followingPath = false;
    float _startFollowTime = 0;
    tween::TweenPtr _tweener_to, _tweener_color, _tweener_scale;
};
