// Drawable: the base of every world-space renderer component (sprites, lines, particles,
// text). While enabled it is on the renderer's list; each rendered frame the renderer draws
// the list through the main camera sorted by sorting order, then by the order the
// components were enabled (the first enabled draws first, i.e. below).
#pragma once

#include <cstdint>

#include "engine/core/Object.h"
#include "engine/render/RenderBatch.h"

namespace engine {

class Drawable : public Behaviour {
public:
    int sortingOrder() const { return _sortingOrder; }
    void setSortingOrder(int order) { _sortingOrder = order; }

    // Appends this component's geometry; view maps world units to logical screen pixels.
    virtual void draw(RenderBatch& batch, const CameraView& view) = 0;

    // Renderer internals: the position in the enable order.
    uint64_t submissionIndex() const { return _submission; }

protected:
    // Subclasses that override these must call them.
    void onEnable() override;
    void onDisable() override;

private:
    int _sortingOrder = 0;
    uint64_t _submission = 0;
    bool _listed = false;
};

}  // namespace engine
