// Drawable: joins the renderer's list while enabled.
#include "engine/render/Drawable.h"

#include "engine/render/RenderInternal.h"

namespace engine {

void Drawable::onEnable() {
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
