// Drawable: joins the renderer's list while enabled; its materials' clipping.
#include "engine/render/Drawable.h"

#include <cmath>

#include "engine/render/RenderInternal.h"

namespace engine {

// The copy takes the first slot of the list, so firstMaterial, renderQueue and look read from it
// afterwards, while other holders of the shared material keep the original.
Material* Drawable::instanceMaterial() {
    if (_materials.empty() || !_materials.front()) return nullptr;
    if (!_instanced) {
        _materials.front() = _materials.front()->clone(_materials.front()->name + " (Instance)");
        _instanced = true;
    }
    return _materials.front().get();
}

void Drawable::drawClipped(RenderBatch& batch, const CameraView& view) {
    const Material* m = firstMaterial();
    const ClipRect* before = batch.clip();
    // Saved by value, so that restoring it does not depend on what the pointer refers to after
    // setClip.
    const ClipRect saved = before ? *before : ClipRect{};
    const bool hadClip = before != nullptr;
    Rect within = hadClip ? Rect{static_cast<float>(saved.x), static_cast<float>(saved.y),
                                 static_cast<float>(saved.w), static_cast<float>(saved.h)}
                          : Rect{0, 0, view.screenSize.x, view.screenSize.y};
    Rect r;
    if (!m || !materialClipRect(*m, view, within, r)) {
        draw(batch, view);
        return;
    }
    const int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
    const int x1 = static_cast<int>(std::ceil(r.x + r.width)), y1 = static_cast<int>(std::ceil(r.y + r.height));
    const ClipRect clip{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    // An empty clip means nothing can show, so the drawing is skipped; the clip that was in force
    // is put back in either case.
    if (clip.w > 0 && clip.h > 0) {
        batch.setClip(&clip);
        draw(batch, view);
    }
    batch.setClip(hadClip ? &saved : nullptr);
}

void Drawable::onEnable() {
    // A repeated call must not list the component twice. After a disable, enabling lists it anew
    // and takes a new submission index.
    if (_listed) return;
    _submission = detail::listDrawable(this);
    _listed = true;
}

void Drawable::onDisable() {
    if (!_listed) return;
    detail::unlistDrawable(this);
    _listed = false;
}

}  // namespace engine
