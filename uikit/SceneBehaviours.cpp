// The small scene behaviours; see SceneBehaviours.h.
#include "uikit/SceneBehaviours.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Renderer.h"
#include "ui/Input.h"
#include "ui/Panel.h"

// ---- ScaleWithResolution -------------------------------------------------------------------

float ScaleWithResolution::scaleFor(engine::Vec2 screen, engine::Vec2 reference) {
    // The zero checks protect the divisions below. With the 640 by 960 reference, a 480 by 960
    // screen gives 0.5 / 0.667 = 0.75, while a square screen gives 1.5 and is clamped to 1.
    if (screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1;
    return std::clamp((screen.x / screen.y) / (reference.x / reference.y), 0.0f, 1.0f);
}

void ScaleWithResolution::apply() {
    const engine::Vec2 screen = engine::Renderer::screenSize();
    if (screen.x <= 0 || screen.y <= 0) return;  // no screen yet: nothing to fit
    const float s = scaleFor(screen, v2_orgResolution);
    transform().setLocalScale({s, s, s});
    // Stored only after a real fit, so an early return leaves the old size in place and update
    // tries again once the screen has a size.
    v2_screen = screen;
}

void ScaleWithResolution::onScreenResize() { apply(); }

void ScaleWithResolution::awake() {
    apply();
    // The callback captures this, so the subscription must end with the object; onDestroy resets
    // it.
    _sceneLoaded = engine::SceneManager::sceneLoaded.subscribe([this](engine::Scene&) { apply(); });
}

void ScaleWithResolution::onDestroy() { _sceneLoaded.reset(); }

void ScaleWithResolution::update() {
    // The flag is tested before the size comparison below, which is what delays the event to the
    // update after the one that rescaled. Swapping the two blocks would raise it in the same
    // update.
    if (b_resized) {
        b_resized = false;
        ui::Root::onScreenResize.raise();
    }
    const engine::Vec2 screen = engine::Renderer::screenSize();
    if (screen.x > 0 && screen.y > 0 && !(screen == v2_screen)) {
        apply();
        b_resized = true;
    }
}

// ---- AutoRotate, RotateBy ------------------------------------------------------------------

void AutoRotate::start() {
    if (autoActive) _isActive = true;
}

void AutoRotate::update() {
    if (!_isActive) return;
    engine::Vec3 e = transform().localEulerAngles();
    // Scaling by the frame time keeps the speed in degrees per second at any frame rate.
    e.z += engine::Time::deltaTime() * rotateSpeed;
    transform().setLocalEulerAngles(e);
}

void RotateBy::update() {
    transform().setLocalEulerAngles(transform().localEulerAngles() + euler * engine::Time::deltaTime());
}

// ---- Follow, MoveToTag ---------------------------------------------------------------------

void Follow::update() {
    if (engine::GameObject* t = trans.get()) transform().setPosition(t->transform().position());
}

void MoveToTag::start() {
    // Read once at start, so later movement of the tagged object is not followed. If no object has
    // the tag, the position stays as it was.
    if (engine::GameObject* t = engine::GameObject::findWithTag(s_tag)) transform().setPosition(t->transform().position());
}

// ---- PanelOffset ---------------------------------------------------------------------------

void PanelOffset::awake() {
    // A panel assigned beforehand is kept; the lookup only fills an empty handle.
    if (!panel) panel.reset(gameObject().getComponent<ui::Panel>());
}

void PanelOffset::update() {
    ui::Panel* p = panel.get();
    const ui::Panel* target = targetPanel.get();
    if (!p || !target) return;
    const int want = target->depth() + i_offset;
    // Writing only on a difference avoids a setDepth call on every frame.
    if (p->depth() != want) p->setDepth(want);
}

// ---- DontDestoryObj, DisableCameraIfNotFirstCamera -----------------------------------------

void DontDestoryObj::awake() { engine::SceneManager::dontDestroyOnLoad(&gameObject()); }

void DisableCameraIfNotFirstCamera::awake() {
    const ui::Camera* first = ui::Camera::eventHandler();
    // With no event handler at all, or when it sits on this very object, the camera here stays as
    // it is.
    if (!first || &first->gameObject() == &gameObject()) return;
    if (auto* own = gameObject().getComponent<ui::Camera>()) own->setEnabled(false);
}
