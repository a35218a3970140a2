// TargetTrail: evenly spaced points from start to end, drawn from the first point (growing) or
// from the last point backwards (retracting).
#include "gameplay/TargetTrail.h"

#include <algorithm>

#include "gameplay/Rounding.h"

using engine::Vec3;

void TargetTrail::init(Vec3 pt_start, Vec3 pt_end, engine::Color color_start, engine::Color color_end) {
    // Trails join targets at least 2 units apart (20 points and more); two points is the least
    // a line can be drawn with.
    const int n = std::max(2, gameplay::roundHalfEven(Vec3::distance(pt_start, pt_end) * distNodesRatio));
    _linePositions.resize(n);
    for (int i = 0; i < n; ++i)
        _linePositions[i] = pt_start + (pt_end - pt_start) * (static_cast<float>(i) / static_cast<float>(n - 1));
    if (!lineRenderer) return;
    lineRenderer->setUseWorldSpace(true);
    if (lineAlpha >= 0) color_start.a = color_end.a = lineAlpha;
    lineRenderer->setStartColor(color_start);
    lineRenderer->setEndColor(color_end);
    lineRenderer->setPositionCount(0);
}

void TargetTrail::show(bool immediate, bool fadeOut) {
    if (_tweener_to) _tweener_to->kill();
    const float duration = immediate ? 0.0f : (fadeOut ? DisappearDuration : AppearDuration);
    _tweener_to = tween::value(fadeOut ? 1.0f : 0.0f, fadeOut ? 0.0f : 1.0f, duration,
                               [this, fadeOut](float v) { drawPoints(v, fadeOut); });
    _tweener_to->setLink(&gameObject());
}

void TargetTrail::drawPoints(float value, bool retracting) {
    if (!lineRenderer) return;
    const int n = nodeCount();
    const int c = std::clamp(gameplay::roundHalfEven(value * static_cast<float>(n)), 0, n);
    lineRenderer->setPositionCount(c);
    const int first = retracting ? n - c : 0;
    for (int i = 0; i < c; ++i) lineRenderer->setPosition(i, _linePositions[first + i]);
}

void TargetTrail::onDestroy() {
    if (_tweener_to) _tweener_to->kill();
}
