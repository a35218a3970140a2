// Engine renderers inside the UI, render queues, depth offsets and the sprite-sheet widget;
// see RendererBridge.h.
#include "uikit/RendererBridge.h"

#include <cmath>

#include "engine/render/Drawable.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderLook.h"
#include "ui/Panel.h"
#include "ui/UIRenderer.h"

namespace {
// Lets an engine renderer take a widget's place in the UI order: the widget contributes a quad
// with nothing to see, and the draw call it gets supplies the queue, clipping and colours written
// to the renderer's materials. Materials are gathered first, as private copies unless sharing is
// on. Just before drawing, clipping is updated, then queue and colours are pushed. The clip
// callbacks read static records and act when these name the widget's own draw call. Smaller
// components set a render queue, tie one widget's depth to another's and pass sprite-sheet indices
// to a material.
constexpr float kPi = 3.14159265358979323846f;
// A named object because shader() returns a reference, which must outlive the call.
const std::string kNoShader;
}  // namespace

// ---- UIEngineRenderer ----------------------------------------------------------------------

engine::Drawable* UIEngineRenderer::cachedRenderer() {
    if (!_looked) {
        _looked = true;
        mRenderer.reset(gameObject().getComponent<engine::Drawable>());
    }
    return mRenderer.get();
}

void UIEngineRenderer::InitMats() {
    engine::Drawable* r = cachedRenderer();
    // The list is not filled in this case, and material() tries again on its next call while it is
    // empty.
    if (!r || r->sharedMaterials().empty()) return;
    // Turning the flag on here also keeps awake from subscribing to the clip events.
    if (b_useSharedMaterialForParticleSystem && gameObject().getComponent<engine::ParticleSystem>() &&
        !gameObject().getComponent<WidgetDepthOffset>())
        b_useSharedMaterial = true;
    if (b_useSharedMaterial) {
        l_materials = r->sharedMaterials();
        return;
    }
    DestroyMats();
    std::vector<std::shared_ptr<engine::Material>> copies;
    // An empty slot gets a new material so that the copies line up with the renderer's slots.
    for (const auto& m : r->sharedMaterials())
        copies.push_back(m ? m->clone(m->name + " (Copy)") : std::make_shared<engine::Material>());
    r->setMaterials(copies);
    l_instancedMaterials = copies;
    l_materials = std::move(copies);
}

void UIEngineRenderer::DestroyMats() {
    // The copies are this component's alone: dropping them frees them once the renderer has
    // been given others (or is gone).
    l_instancedMaterials.clear();
}

engine::Material* UIEngineRenderer::material() {
    if (l_materials.empty()) InitMats();
    if (l_materials.empty()) return nullptr;
    // Puts the copies back on each query, in case the renderer has been given others since.
    if (!b_useSharedMaterial)
        if (engine::Drawable* r = cachedRenderer()) r->setMaterials(l_materials);
    return l_materials.front().get();
}

const std::string& UIEngineRenderer::shader() const {
    return l_materials.empty() || !l_materials.front() ? kNoShader : l_materials.front()->shader;
}

void UIEngineRenderer::fill(ui::Geometry& out, engine::Color tint) {
    // A slot among the widgets with nothing to see: one quad far off screen.
    const engine::Color32 c = engine::Color32::from(tint);
    // Indices count from the vertices already in the geometry: with 8 there, the triangles are 8,
    // 9, 10 and 8, 10, 11. The four corners coincide, so the triangles have no area.
    const int base = out.vertexCount();
    out.vertex({10000, 10000}, {0, 0}, c);
    out.vertex({10000, 10000}, {0, 1}, c);
    out.vertex({10000, 10000}, {1, 1}, c);
    out.vertex({10000, 10000}, {1, 0}, c);
    out.triangle(base, base + 1, base + 2);
    out.triangle(base, base + 2, base + 3);
}

// Replaces the base version without calling it, so onRender is not called from here.
void UIEngineRenderer::willRender() {
    if (ui::DrawBatch* d = drawCall()) d->updateClipping();
    onDrawCallRender();
}

void UIEngineRenderer::onDrawCallRender() {
    const ui::DrawBatch* d = drawCall();
    if (!d) return;
    renderQueue = d->renderQueue;
    if (l_materials.empty()) return;
    const float alpha = finalAlpha() * color().a;
    const engine::Color tint{color().r, color().g, color().b, alpha};
    // With shared materials these writes reach whatever else uses them. The tint goes to three
    // properties, so a shader reading one of them picks it up.
    for (const auto& m : l_materials) {
        if (!m) continue;
        if (m->renderQueue != renderQueue) m->renderQueue = renderQueue;
        m->setColor(engine::MaterialIds::blend(), d->blend);
        m->setFloat(engine::MaterialIds::gamma(), d->gamma);
        m->setColor(engine::MaterialIds::tintColor(), tint);
        m->setColor(engine::MaterialIds::tint(), tint);
        m->setColor(engine::MaterialIds::color(), tint);
    }
}

void UIEngineRenderer::onSetClipping() {
    const ui::RegionClip& c = ui::DrawBatch::regionClip;
    // The clip record is static and serves one draw call at a time; a record for another one is
    // passed over.
    if (!drawCall() || c.drawCall != drawCall() || !c.panel) return;
    // Without softness the edge keeps the hard value of 1000; a region z of 200 with softness 10
    // gives 20.
    engine::Vec2 sharpness{1000, 1000};
    if (c.softness.x > 0) sharpness.x = c.region.z / c.softness.x;
    if (c.softness.y > 0) sharpness.y = c.region.w / c.softness.y;
    float z = std::fmod(c.panel->transform().worldRotationZ(), 360.0f);
    if (z < 0) z += 360;
    const bool rotated = std::fabs(z) > 1;
    const float angle = -z * kPi / 180.0f;
    if (!rotated) {
        const engine::Transform& t = c.panel->transform();
        const engine::Vec3 centre = t.transformPoint({c.region.x, c.region.y, 0});
        const engine::Mat4& m = t.localToWorld();
        const engine::Vec3 extent = m.transformVector({c.region.z, c.region.w, 0});
        // Holds offset and scale, so that p * scale + offset equals (p - centre) / extent: centre
        // 50 and extent 100 give -0.5 and 0.01, taking 150 to 1 and -50 to -1. A zero extent
        // yields zeros instead of a division by zero.
        const engine::Vec4 range = extent.x != 0 && extent.y != 0
                                       ? engine::Vec4{-centre.x / extent.x, -centre.y / extent.y, 1 / extent.x, 1 / extent.y}
                                       : engine::Vec4{};
        for (const auto& mat : l_materials)
            if (mat) SetMatClippingTypeOne(*mat, c.clipRangeId, c.clipArgsId, range, sharpness, angle);
        return;
    }
    const auto corners = c.panel->worldCorners();
    // Corner 1 is the shared corner A; corners 2 and 0 are its neighbours along two edges, which
    // describe the rectangle at any rotation.
    const engine::Vec4 ab{corners[1].x, corners[1].y, corners[2].x, corners[2].y};
    const engine::Vec2 d{corners[0].x, corners[0].y};
    for (const auto& mat : l_materials)
        if (mat) SetMatClippingTypeTwo(*mat, c.clipRangeId, c.clipArgsId, ab, d, sharpness, angle);
}

void UIEngineRenderer::onSetTextureClipping() {
    const ui::TextureClip& c = ui::DrawBatch::textureClip;
    if (!drawCall() || c.drawCall != drawCall() || !c.panel) return;
    const engine::Transform& t = c.panel->transform();
    const engine::Vec3 centre = t.transformPoint({c.region.x, c.region.y, 0});
    const engine::Vec3 extent = t.localToWorld().transformVector({c.region.z, c.region.w, 0});
    const engine::Vec4 range = extent.x != 0 && extent.y != 0
                                   ? engine::Vec4{-centre.x / extent.x, -centre.y / extent.y, 1 / extent.x, 1 / extent.y}
                                   : engine::Vec4{};
    for (const auto& mat : l_materials)
        if (mat) SetMatTextureClipping(*mat, c.clipRangeId, range, c.texture);
}

void UIEngineRenderer::SetMatClippingTypeOne(engine::Material& m, int clipRangeId, int clipArgsId,
                                             engine::Vec4 clipRange, engine::Vec2 sharpness, float angle) {
    m.setInt(engine::MaterialIds::clip(), 1);
    m.setVector(clipRangeId, clipRange);
    m.setVector(clipArgsId, {sharpness.x, sharpness.y, std::sin(angle), std::cos(angle)});
}

void UIEngineRenderer::SetMatClippingTypeTwo(engine::Material& m, int clipRangeId, int clipArgsId, engine::Vec4 abv,
                                             engine::Vec2 d, engine::Vec2 sharpness, float angle) {
    (void)clipRangeId;
    const engine::Vec2 A{abv.x, abv.y}, B{abv.z, abv.w};
    // A point P lies inside when AP·AB is between 0 and AB·AB, and likewise for AD; the edges and
    // squared lengths for that are stored below. A (0, 10), B (20, 10) and D (0, 0) give 400 and
    // 100.
    const engine::Vec2 AB = B - A, AD = d - A;
    m.setInt(engine::MaterialIds::clip(), 2);
    m.setVector(clipArgsId, {sharpness.x, sharpness.y, std::sin(angle), std::cos(angle)});
    m.setVector(engine::MaterialIds::abad(), {AB.x, AB.y, AD.x, AD.y});
    m.setVector(engine::MaterialIds::aAbAd(), {A.x, A.y, AB.x * AB.x + AB.y * AB.y, AD.x * AD.x + AD.y * AD.y});
}

void UIEngineRenderer::SetMatTextureClipping(engine::Material& m, int clipRangeId, engine::Vec4 clipRange,
                                             engine::Texture* texture) {
    m.setInt(engine::MaterialIds::clip(), -1);
    m.setVector(clipRangeId, clipRange);
    m.setTexture(engine::MaterialIds::clipTex(), texture);
}

void UIEngineRenderer::awake() {
    ui::Widget::awake();
    // Has to come before the test below, because InitMats may switch to shared materials, which
    // get no clip subscriptions.
    InitMats();
    if (!b_useSharedMaterial) {
        _clipSub = ui::DrawBatch::onSetClipping.subscribe([this] { onSetClipping(); });
        _textureClipSub = ui::DrawBatch::onSetTextureClipping.subscribe([this] { onSetTextureClipping(); });
    }
}

void UIEngineRenderer::onEnable() {
    ui::Widget::onEnable();
    if (engine::Drawable* r = cachedRenderer()) r->setDrawnByUi(true);
}

void UIEngineRenderer::onDisable() {
    ui::Widget::onDisable();
    if (engine::Drawable* r = cachedRenderer()) r->setDrawnByUi(false);
}

void UIEngineRenderer::onDestroy() {
    // The callbacks capture this, so they are dropped before the object goes.
    _clipSub.reset();
    _textureClipSub.reset();
    DestroyMats();
}

// ---- RenderQueue ---------------------------------------------------------------------------

void RenderQueue::awake() {
    if (auto* r = gameObject().getComponent<engine::Drawable>())
        if (engine::Material* m = r->instanceMaterial()) m->renderQueue = renderQueue;
}

// ---- WidgetDepthOffset ---------------------------------------------------------------------

void WidgetDepthOffset::awake() {
    // A widget set beforehand wins. The search starts at the parent, since from this object it
    // could find its own widget.
    if (!widget)
        if (engine::GameObject* up = gameObject().parent()) widget.reset(up->getComponentInParent<ui::Widget>());
    _own.reset(gameObject().getComponent<ui::Widget>());
}

void WidgetDepthOffset::update() {
    // Takes effect once, on the first update with both widgets present: depth 5 and offset 2 give
    // 7. Later changes of the other widget's depth are not followed.
    if (b_inited || !widget || !_own) return;
    _own->setDepth(widget->depth() + depthOffset);
    b_inited = true;
}

// ---- UITextureGrid -------------------------------------------------------------------------

void UITextureGrid::start() {
    ui::Texture::start();
    setShader(ui::kTextureGridShader);
    // Replaces any earlier callback. Having one also gives the widget a draw call of its own, so
    // its cell indices touch no other widget.
    onRender = [this](engine::Material& m) { setRender(m); };
}

void UITextureGrid::setRender(engine::Material& material) {
    static const int kIndexX = engine::Material::propertyToID("_Index_X");
    static const int kIndexY = engine::Material::propertyToID("_Index_Y");
    static const int kCols = engine::Material::propertyToID("_Cols");
    static const int kRows = engine::Material::propertyToID("_Rows");
    material.setInt(kIndexX, index_x);
    material.setInt(kIndexY, index_y);
    material.setInt(kCols, cols);
    material.setInt(kRows, rows);
    material.setColor(engine::MaterialIds::tintColor(), tintColor);
}
