// The toolkit's registries and its hooks into the engine's frame.
#include "ui/Toolkit.h"

#include "engine/core/Engine.h"
#include "engine/render/Canvas.h"
#include "ui/Rect.h"
#include "ui/Tweener.h"
#include "ui/UIRenderer.h"

namespace ui {
namespace {

struct State {
    Registry<Tweener> tweeners;
    Registry<Collider> colliders;
    Registry<Panel> panels;
    Registry<Rect> anchored;
    bool installed = false;
};

// Built on the first call, so objects that register during static initialisation in other files
// still find a ready registry.
State& S() {
    static State s;
    return s;
}

}  // namespace

void Toolkit::ensureInstalled() {
    State& s = S();
    // The flag is never reset, so the hooks are added once per run; adding them on each call would
    // draw the UI several times a frame.
    if (s.installed) return;
    s.installed = true;
    engine::Engine::addHook(engine::FramePhase::Animate, [] { Toolkit::animate(); });
    engine::Canvas::addLayer(kCanvasLayerOrder, [] { UIRenderer::drawFrame(); });
}

void Toolkit::animate() {
    State& s = S();
    // Tweeners go first so that rectangles anchored to something a tween moved are placed against
    // this frame's position. A tweener that finishes disables itself inside step() and so
    // unregisters mid-walk; the registry leaves a null there and closes the gap after the walk.
    s.tweeners.forEach([](Tweener* t) {
        if (t->isActiveAndEnabled()) t->step();
    });
    s.anchored.forEach([](Rect* r) {
        if (r->isActiveAndEnabled()) r->updateAnchors();
    });
}

void Toolkit::registerAnchored(Rect* r) { S().anchored.add(r); }
void Toolkit::unregisterAnchored(Rect* r) { S().anchored.remove(r); }
void Toolkit::registerTweener(Tweener* t) { ensureInstalled(); S().tweeners.add(t); }
void Toolkit::unregisterTweener(Tweener* t) { S().tweeners.remove(t); }
void Toolkit::registerCollider(Collider* c) { ensureInstalled(); S().colliders.add(c); }
void Toolkit::unregisterCollider(Collider* c) { S().colliders.remove(c); }
void Toolkit::registerPanel(Panel* p) { ensureInstalled(); S().panels.add(p); }
void Toolkit::unregisterPanel(Panel* p) { S().panels.remove(p); }

Registry<Tweener>& Toolkit::tweeners() { return S().tweeners; }
Registry<Collider>& Toolkit::colliders() { return S().colliders; }
Registry<Panel>& Toolkit::panels() { return S().panels; }
Registry<Rect>& Toolkit::anchored() { return S().anchored; }

}  // namespace ui
