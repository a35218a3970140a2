// The renderer bridge: a particle system inside a clipping panel with and without a depth
// offset (shared materials and no clipping, or copies clipped with the panel), rotated panels
// (the corner clipping), softness, renderers in two draw calls, the tint and look copied from
// the draw call, render queues, depth offsets and the sprite-sheet widget's cell.
#include "../ui/ui_fixture.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderLook.h"
#include "ui/UIRenderer.h"
#include "uikit/RendererBridge.h"

namespace {

using engine::MaterialIds;

// Checks how a UIEngineRenderer carries a UI panel's clipping, colour and queue over to the
// materials of a particle system. Most tests build a scene with particles(), call uiFrame() to
// build the draw list and announce each batch to its widget, then read the properties back from
// the system's materials. particles() overwrites the panel, card, ps and shared fields on each
// call, so a test with two systems must save the first pointer itself.
class BridgeTest : public UiTest {
protected:
    // A panel clipping 400 × 200 at (x, 0) (rotated by angle), a card widget, and a particle
    // system inside it with a UIEngineRenderer (and a WidgetDepthOffset when asked).
    UIEngineRenderer* particles(bool withOffset, float x = 0, float angle = 0, engine::Vec2 softness = {0, 0}) {
        // The scope stays open until the function returns, so the panel, the material and the
        // optional offset are all in place before it closes.
        engine::ConstructionScope scope;
        engine::GameObject* p = engine::GameObject::create("panel", rootObject);
        p->transform().setLocalPosition({x, 0, 0});
        p->transform().setLocalEulerAngles({0, 0, angle});
        panel = p->addComponent<ui::Panel>();
        // Softness on either axis is enough to select soft clipping: {0, 4} does, {0, 0} keeps the
        // hard clip.
        panel->setClipping(softness.x > 0 || softness.y > 0 ? ui::Panel::Clipping::SoftClip : ui::Panel::Clipping::Clip);
        panel->setClipSoftness(softness);
        // Centre and full size, so the half extents the clipping checks divide by are 200 and 100.
        panel->setBaseClipRegion({0, 0, 400, 200});
        card = widget("card", p, {}, 400, 200, 1);
        engine::GameObject* o = engine::GameObject::create("sparks", p);
        ps = o->addComponent<engine::ParticleSystem>();
        // A new material for each call. The field keeps the original at hand, so a test can tell
        // by pointer whether the system still uses it or was given a copy.
        shared = std::make_shared<engine::Material>();
        shared->name = "Sparks";
        ps->setSharedMaterials({shared});
        if (withOffset) {
            // The presence of this component is what moves the renderer from the shared material
            // to its own copies; the two tests below pin both sides.
            auto* off = o->addComponent<WidgetDepthOffset>();
            off->depthOffset = 1;
            off->widget.reset(card);
        }
        return o->addComponent<UIEngineRenderer>();
    }
    // One built and submitted UI frame (as a rendered frame does), without a renderer.
    static void uiFrame() {
        // The frame runs first, so the list is built from updated components. With no renderer to
        // do it, willRender() is then called by hand, and batches without a renderWidget are
        // skipped.
        frames(1);
        ui::DrawList d;
        ui::UIRenderer::build(d);
        for (ui::DrawBatch& b : d.batches)
            if (b.renderWidget) b.renderWidget->willRender();
    }
    ui::Panel* panel = nullptr;
    ui::Quad* card = nullptr;
    engine::ParticleSystem* ps = nullptr;
    std::shared_ptr<engine::Material> shared;
};

TEST_F(BridgeTest, WithoutADepthOffsetAParticleSystemKeepsItsSharedMaterialsUnclipped) {
    UIEngineRenderer* r = particles(false);
    uiFrame();
    EXPECT_TRUE(r->b_useSharedMaterial);
    ASSERT_EQ(ps->sharedMaterials().size(), 1u);
    EXPECT_EQ(ps->sharedMaterials()[0], shared);
    EXPECT_EQ(shared->getInt(MaterialIds::clip(), 0), 0) << "not clipped";
    EXPECT_TRUE(ps->drawnByUi()) << "drawn in the UI's order";
}

TEST_F(BridgeTest, WithADepthOffsetItGetsCopiesClippedWithThePanel) {
    UIEngineRenderer* r = particles(true, 100);
    uiFrame();
    EXPECT_FALSE(r->b_useSharedMaterial);
    ASSERT_EQ(ps->sharedMaterials().size(), 1u);
    const auto& copy = ps->sharedMaterials()[0];
    // A different pointer and the name suffix together show that the renderer made its own
    // material, so writing the clip values cannot reach other users of the original.
    EXPECT_NE(copy, shared);
    EXPECT_EQ(copy->name, "Sparks (Copy)");
    EXPECT_EQ(r->depth(), card->depth() + 1);
    EXPECT_EQ(copy->getInt(MaterialIds::clip()), 1);
    // Centre (100, 0), extent (200, 100) in world units.
    const engine::Vec4 range = copy->getVector(MaterialIds::clipRange(0));
    // The range holds −centre / extent in x and y and 1 / extent in z and w, so a position p maps
    // to p · scale + offset. With centre 100 and extent 200 the offset is −0.5: the centre gives
    // 100 / 200 − 0.5 = 0 and the right edge, 300, gives 1.
    EXPECT_FLOAT_EQ(range.x, -0.5f);
    EXPECT_FLOAT_EQ(range.y, 0);
    EXPECT_FLOAT_EQ(range.z, 1 / 200.0f);
    EXPECT_FLOAT_EQ(range.w, 1 / 100.0f);
    EXPECT_EQ(copy->getVector(MaterialIds::clipArgs(0)).x, 1000) << "no softness: sharpness 1000";
    EXPECT_EQ(shared->getInt(MaterialIds::clip(), 0), 0) << "the shared one is left alone";
}

TEST_F(BridgeTest, RotatedPanelsUseTheCornerClippingAndSoftnessSetsSharpness) {
    struct Case { float angle; int clip; };
    // The cases are not symmetric: half a degree one way keeps the rectangle clipping (1), while
    // half a degree the other way already takes the corner clipping (2), as 30 degrees does.
    for (const Case c : {Case{0.5f, 1}, Case{30, 2}, Case{-0.5f, 2}}) {
        // Each pass adds a further panel and system; the loop removes none of the earlier ones. ps
        // points at the newest, so the checks read the material of this pass.
        particles(true, 0, c.angle, {0, 4});
        uiFrame();
        const auto& m = ps->sharedMaterials()[0];
        EXPECT_EQ(m->getInt(MaterialIds::clip()), c.clip) << "panel at " << c.angle << " degrees";
        const engine::Vec4 args = m->getVector(MaterialIds::clipArgs(0));
        // An axis with zero softness gets the fixed sharpness instead of a division by zero. The
        // other axis gets 100 / 4 = 25.
        EXPECT_EQ(args.x, 1000) << "zero softness on x";
        EXPECT_FLOAT_EQ(args.y, 100 / 4.0f) << "extent / softness on y";
        if (c.clip == 2) {
            // abad packs the edge AB in x and y and the edge AD in z and w; a carries their
            // squared lengths in z and w, here 160000 and 40000. The tolerances allow for float
            // rounding in the rotated corners.
            const engine::Vec4 abad = m->getVector(MaterialIds::abad()), a = m->getVector(MaterialIds::aAbAd());
            EXPECT_NEAR(a.z, 400 * 400, 1) << "|AB|² is the width squared";
            EXPECT_NEAR(a.w, 200 * 200, 1) << "|AD|² is the height squared";
            EXPECT_NEAR(abad.x * abad.z + abad.y * abad.w, 0, 1e-2f) << "AB ⟂ AD";
        }
    }
}

TEST_F(BridgeTest, TwoRenderersInTwoDrawCallsEachKeepTheirOwnClipping) {
    particles(true, -200);
    // Saved before the second call replaces ps.
    engine::ParticleSystem* first = ps;
    particles(true, 250);
    uiFrame();
    // −(−200) / 200 = 1 here and −250 / 200 = −1.25 below. If both systems took their values from
    // one draw call, the two numbers would be equal.
    EXPECT_FLOAT_EQ(first->sharedMaterials()[0]->getVector(MaterialIds::clipRange(0)).x, 1.0f);     // centre −200
    EXPECT_FLOAT_EQ(ps->sharedMaterials()[0]->getVector(MaterialIds::clipRange(0)).x, -1.25f);      // centre 250
}

TEST_F(BridgeTest, TheDrawCallsLookAndTheWidgetsTintReachTheMaterials) {
    UIEngineRenderer* r = particles(true);
    r->setColor({0.2f, 0.4f, 0.6f, 0.5f});
    r->setBlend({1, 1, 1, 0.25f});
    r->setGamma(1.5f);
    card->setAlpha(1);
    uiFrame();
    const auto& m = ps->sharedMaterials()[0];
    const engine::Color tint = m->getColor(MaterialIds::tintColor());
    EXPECT_FLOAT_EQ(tint.r, 0.2f);
    // The colour's 0.5 times a final alpha of 0.5 gives 0.25. The blend colour has the same alpha,
    // but it is checked through its own property.
    EXPECT_FLOAT_EQ(tint.a, 0.25f) << "final alpha × the colour's alpha";
    EXPECT_FLOAT_EQ(m->getColor(MaterialIds::blend()).a, 0.25f);
    EXPECT_FLOAT_EQ(m->getFloat(MaterialIds::gamma()), 1.5f);
    // The queue is compared with the renderer's own field and given only a lower bound, so the
    // test does not depend on the exact place in the draw order.
    EXPECT_EQ(m->renderQueue, r->renderQueue);
    EXPECT_GE(r->renderQueue, 3000);
}

TEST_F(BridgeTest, RenderQueueAndTheSpriteSheetCell) {
    {
        engine::ConstructionScope scope;
        engine::GameObject* o = engine::GameObject::create("queued");
        auto* p = o->addComponent<engine::ParticleSystem>();
        p->setSharedMaterials({std::make_shared<engine::Material>()});
        o->addComponent<RenderQueue>();
        ps = p;
    }
    // No frame runs between the scope and these checks, so the queue must have been applied by the
    // time the scope closed. The test sets no value, which makes 5000 the component's default.
    EXPECT_EQ(ps->firstMaterial()->renderQueue, 5000);
    EXPECT_EQ(ps->renderQueue(), 5000);

    UITextureGrid* g = nullptr;
    {
        engine::ConstructionScope scope;
        g = widget<UITextureGrid>("cell", nullptr, {}, 100, 100);
        g->setTexture(testAtlas()->texturePath(), 64, 64);
        g->index_x = 1;
        g->index_y = 2;
    }
    frames(1);
    ui::DrawList d;
    ui::UIRenderer::build(d);
    // The particle system above adds no batch, so batches[0] is the grid's.
    ASSERT_EQ(d.batches.size(), 1u);
    // Done by hand rather than through uiFrame(), whose draw list is local: the batch's material
    // is inspected afterwards.
    d.batches[0].renderWidget->willRender();
    const engine::Material& m = *d.batches[0].material;
    EXPECT_EQ(m.shader, ui::kTextureGridShader);
    EXPECT_EQ(m.getInt(engine::Material::propertyToID("_Index_X")), 1);
    EXPECT_EQ(m.getInt(engine::Material::propertyToID("_Index_Y")), 2);
    // The test sets neither a column count nor a tint, so 4 and the alpha of 0.4 pin what the
    // widget supplies by itself.
    EXPECT_EQ(m.getInt(engine::Material::propertyToID("_Cols")), 4);
    EXPECT_FLOAT_EQ(m.getColor(MaterialIds::tintColor()).a, 0.4f);
}

}  // namespace
