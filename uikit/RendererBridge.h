// The bridge between the UI's draw calls and ordinary engine renderers placed inside the UI.
//
//   UIEngineRenderer   a widget standing for the engine renderer (a particle system) on its
//                      object: it takes a slot among the widgets (a draw call, a depth, a render
//                      queue) without drawing anything itself, and just before its draw call is
//                      drawn it copies the draw call's render queue, clipping, blend colour,
//                      gamma and the widget's tint onto the renderer's materials; the UI then
//                      draws the renderer in that slot. It works on private copies of the
//                      materials (named "<name> (Copy)") unless told to use the shared ones,
//                      which it does by default for a particle system without WidgetDepthOffset
//                      — such a system is then drawn unclipped.
//   RenderQueue        fixes the render queue of a renderer's own material.
//   WidgetDepthOffset  puts a widget's depth at another widget's depth plus an offset, once.
//   UITextureGrid      a texture widget showing one cell of a sprite sheet (rows × cols).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "ui/Sprite.h"
#include "ui/Widget.h"

namespace engine {
class Drawable;
}

class UIEngineRenderer : public ui::Widget {
public:
    int renderQueue = -1;
    bool b_useSharedMaterial = false;
    bool b_useSharedMaterialForParticleSystem = true;
    std::vector<std::shared_ptr<engine::Material>> l_materials;
    std::vector<std::shared_ptr<engine::Material>> l_instancedMaterials;

    engine::Drawable* cachedRenderer();
    engine::Material* material() override;
    const std::string& shader() const override;
    engine::Drawable* engineRenderer() override { return cachedRenderer(); }

    void InitMats();
    void DestroyMats();
    void onSetClipping();
    void onSetTextureClipping();
    static void SetMatClippingTypeOne(engine::Material& m, int clipRangeId, int clipArgsId, engine::Vec4 clipRange,
                                      engine::Vec2 sharpness, float angle_rad);
    static void SetMatClippingTypeTwo(engine::Material& m, int clipRangeId, int clipArgsId, engine::Vec4 ab,
                                      engine::Vec2 d, engine::Vec2 sharpness, float angle_rad);
    static void SetMatTextureClipping(engine::Material& m, int clipRangeId, engine::Vec4 clipRange,
                                      engine::Texture* texture);
    virtual void onDrawCallRender();

    void fill(ui::Geometry& out, engine::Color tint) override;
    // The render step: the draw call's clipping, then onDrawCallRender.
    void willRender() override;

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    engine::Handle<engine::Drawable> mRenderer;
    bool _looked = false;
    engine::Subscription _clipSub, _textureClipSub;
};

class RenderQueue : public engine::Behaviour {
public:
    int renderQueue = 5000;

protected:
    void awake() override;
};

class WidgetDepthOffset : public engine::Behaviour {
public:
    engine::Handle<ui::Widget> widget;  // none: the nearest widget on the parent or above
    int depthOffset = 0;

protected:
    void awake() override;
    void update() override;

private:
    engine::Handle<ui::Widget> _own;
    bool b_inited = false;
};

class UITextureGrid : public ui::Texture {
public:
    int rows = 4;
    int cols = 4;
    int index_x = 0;
    int index_y = 0;
    engine::Color tintColor{1, 1, 1, 0.4f};

    void setRender(engine::Material& material);

protected:
    void start() override;
};
