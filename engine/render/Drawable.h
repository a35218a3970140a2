// Drawable: the base of every world-space renderer component (sprites, lines, particles,
// text). While enabled it is on the renderer's list; each rendered frame the renderer draws
// the list through the main camera sorted by the render queue of its first material (3000
// without one), then by sorting order, then by the order the components were enabled (the
// first enabled draws first, i.e. below).
//
// Its materials carry what the renderer applies to all it draws (RenderLook.h): the look
// ("_Blend", "_Gamma"), clipping ("_Clip" and the clip ranges) and, for particles, the tint
// ("_TintColor"). A renderer placed inside the UI is drawn by the UI in the UI's order
// instead of by the world pass (drawnByUi).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Material.h"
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

    // The materials it draws with, as given last (none by default).
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return _materials; }
    void setSharedMaterials(std::vector<std::shared_ptr<Material>> materials) { _materials = std::move(materials); }
    void setMaterials(std::vector<std::shared_ptr<Material>> materials) { _materials = std::move(materials); }
    Material* firstMaterial() const { return _materials.empty() ? nullptr : _materials.front().get(); }
    // Its own copy of the first material, made on first use ("<name> (Instance)"); none
    // without materials.
    Material* instanceMaterial();
    int renderQueue() const { return firstMaterial() ? firstMaterial()->renderQueue : Material::kDefaultRenderQueue; }
    // The look its first material asks for.
    RenderLook look() const { return RenderLook::from(firstMaterial()); }

    // Set while a UI widget stands for this renderer: the world pass leaves it out.
    bool drawnByUi() const { return _drawnByUi; }
    void setDrawnByUi(bool on) { _drawnByUi = on; }
    // Draws it with its materials' clipping applied (inside `within`, the clip in force).
    void drawClipped(RenderBatch& batch, const CameraView& view);

protected:
    // Subclasses that override these must call them.
    void onEnable() override;
    void onDisable() override;

private:
    int _sortingOrder = 0;
    std::vector<std::shared_ptr<Material>> _materials;
    bool _instanced = false;
    bool _drawnByUi = false;
    uint64_t _submission = 0;
    bool _listed = false;
};

}  // namespace engine
