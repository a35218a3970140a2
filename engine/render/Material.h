// Material: how a renderer samples its texture: tiling (scale), a texture offset that can
// scroll with the game clock (the conveyor belt), a tint and a blend mode. Offsets and
// scales are in texture repeats; v runs upward, as the game's art tools count it.
//
//   auto belt = std::make_shared<engine::Material>();
//   belt->mainTextureScale = {1, 8};       // the belt's texture repeats 8 times along it
//   belt->scrollSpeed = {0, -0.5f};        // half a repeat per second, downward
//   beltRenderer->setMaterial(belt);
//
// Materials are shared: every renderer holding one sees its changes.
//
// A material also carries a name, the name of the shader it stands for, a render queue and
// named properties (floats, ints, vectors, colours, textures) by property id:
//
//   static const int kBlend = engine::Material::propertyToID("_Blend");
//   material.setColor(kBlend, {1, 1, 1, 0.125f});
//
// The renderer reads the properties it knows (see RenderLook.h: "_Blend", "_Gamma", the clip
// properties, "_TintColor"); others are kept for whoever set them. Setting a property that
// exists does not allocate, so a per-frame update of a material is free of allocations.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/render/Vertex.h"

namespace engine {

class Texture;

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr bool operator==(const Vec4&) const = default;
};

struct Material {
    Texture* mainTexture = nullptr;    // when set, drawn instead of the sprite's texture (all of it)
    Vec2 mainTextureScale{1, 1};       // repeats across the drawn rectangle
    Vec2 mainTextureOffset{0, 0};      // repeats
    Vec2 scrollSpeed{0, 0};            // repeats per second of scaled game time, added to the offset
    Color color = Color::white();
    BlendMode blend = BlendMode::Alpha;

    std::string name;
    std::string shader;                // the shader's name; empty: the plain sprite shader
    // Draw order among materials: lower first (the world is sorted by it before sorting order).
    static constexpr int kDefaultRenderQueue = 3000;
    int renderQueue = kDefaultRenderQueue;

    // The offset in force this frame, in [0, 1). Derived from the frame's time so that every
    // renderer sharing the material agrees and headless runs repeat exactly.
    Vec2 currentOffset() const {
        const double t = Time::timeAsDouble();
        const double u = mainTextureOffset.x + scrollSpeed.x * t, v = mainTextureOffset.y + scrollSpeed.y * t;
        return {wrap01(u), wrap01(v)};
    }

    // ---- named properties ----
    // The id of a property name, the same for the whole run (names are interned once).
    static int propertyToID(std::string_view name);
    static const std::string& propertyName(int id);

    void setFloat(int id, float v) { slot(id).set(Kind::Float, {v, 0, 0, 0}); }
    void setInt(int id, int v) { slot(id).set(Kind::Int, {static_cast<float>(v), 0, 0, 0}); }
    void setVector(int id, Vec4 v) { slot(id).set(Kind::Vector, v); }
    void setColor(int id, Color c) { slot(id).set(Kind::Vector, {c.r, c.g, c.b, c.a}); }
    void setTexture(int id, Texture* t) { Property& p = slot(id); p.kind = Kind::Texture; p.texture = t; }
    void setFloat(std::string_view name, float v) { setFloat(propertyToID(name), v); }
    void setInt(std::string_view name, int v) { setInt(propertyToID(name), v); }
    void setVector(std::string_view name, Vec4 v) { setVector(propertyToID(name), v); }
    void setColor(std::string_view name, Color c) { setColor(propertyToID(name), c); }
    void setTexture(std::string_view name, Texture* t) { setTexture(propertyToID(name), t); }

    bool hasProperty(int id) const { return find(id) != nullptr; }
    float getFloat(int id, float fallback = 0) const { const Property* p = find(id); return p ? p->value.x : fallback; }
    int getInt(int id, int fallback = 0) const {
        const Property* p = find(id);
        return p ? static_cast<int>(std::lround(p->value.x)) : fallback;
    }
    Vec4 getVector(int id, Vec4 fallback = {}) const { const Property* p = find(id); return p ? p->value : fallback; }
    Color getColor(int id, Color fallback = Color::white()) const {
        const Property* p = find(id);
        return p ? Color{p->value.x, p->value.y, p->value.z, p->value.w} : fallback;
    }
    Texture* getTexture(int id) const { const Property* p = find(id); return p ? p->texture : nullptr; }
    // Forgets every named property.
    void clearProperties() { _properties.clear(); }
    size_t propertyCount() const { return _properties.size(); }

    // A copy with every setting and property (renderers that must not change a shared one).
    std::shared_ptr<Material> clone(std::string newName) const {
        auto m = std::make_shared<Material>(*this);
        m->name = std::move(newName);
        return m;
    }

private:
    enum class Kind { Float, Int, Vector, Texture };
    struct Property {
        int id = -1;
        Kind kind = Kind::Float;
        Vec4 value{};
        Texture* texture = nullptr;
        void set(Kind k, Vec4 v) { kind = k; value = v; }
    };
    Property& slot(int id) {
        for (Property& p : _properties)
            if (p.id == id) return p;
        _properties.push_back({id});
        return _properties.back();
    }
    const Property* find(int id) const {
        for (const Property& p : _properties)
            if (p.id == id) return &p;
        return nullptr;
    }
    // Just under a whole number rounds to 1.0f as a float: that is 0 again.
    static float wrap01(double x) {
        const float f = static_cast<float>(x - std::floor(x));
        return f >= 1.0f ? 0.0f : f;
    }

    std::vector<Property> _properties;
};

// Material assets of the packaged resources: JSON files under assets/Resources/ (for example
// "materials/ui-atlas" is assets/Resources/materials/ui-atlas.json):
//   {"name": "UI atlas (streamed)", "shader": "UI/Sprite", "renderQueue": 3000}
// Each is read once and shared by everyone who loads it.
class Materials {
public:
    // The asset at that path, or none with an error naming the file and what is wrong.
    static std::shared_ptr<Material> load(const std::string& path);
    // Forgets every loaded asset (tests).
    static void clear();
};

}  // namespace engine
