// Atlases and the widgets that draw images: sprites cut from an atlas (simple, sliced with
// borders, or filled by an amount) and whole textures.
//
// An atlas is one image and a table of named rectangles in its pixels (origin top-left), each
// with optional borders for slicing and padding (transparent margins trimmed from the image).
// Atlases come from a JSON file:
//   {"texture": "art/ui/gallery/atlas.svg", "width": 512, "height": 512,
//    "sprites": [{"name": "panel", "x": 0, "y": 0, "w": 96, "h": 96, "border": [24, 24, 24, 24]}]}
// ("border" and "padding" are left, bottom, right, top) or are built in code.
// All sprites of one atlas share its texture, so they draw in one batch per panel.
//
// Streamed atlases. An atlas marked for dynamic loading names an image under the assets folder
// (the streaming assets) and a material asset; the first sprite that uses it asks the scene's
// atlas loader (see uikit/UIAtlasLoadStreamingAssetsTexture) to read the image in the
// background. Until it arrives, and if it never does, the atlas draws with its ordinary
// texture (in the JSON: "ordinaryScale", the ordinary image rasterised at that share of the
// atlas's size, a quick low-resolution stand-in); then with the dynamic material's texture.
//   "loadTextureDynamic": true, "loadTextureDynamicPath": "art/ui/atlas.svg",
//   "loadMaterialDynamicPath": "materials/ui-atlas", "ordinaryScale": 0.25
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "engine/render/Material.h"
#include "ui/Widget.h"

namespace ui {

class Atlas;

// The scene's loader of streamed atlas textures; the atlases call the one registered.
class AtlasLoader {
public:
    virtual ~AtlasLoader() = default;
    virtual void LoadAtlasTextureFromStream(const std::string& texturePath, const std::string& materialPath,
                                            Atlas* atlas) = 0;
    virtual engine::Routine LoadAtlasTextureFromStreamRoutine(std::string texturePath, std::string materialPath,
                                                              Atlas* atlas) = 0;
    // The live loader, or none (then no atlas loads).
    static inline AtlasLoader* current = nullptr;
};

struct AtlasSprite {
    std::string name;
    float x = 0, y = 0, width = 0, height = 0;                                  // pixels, from the top-left
    float borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;     // pixels
    float paddingLeft = 0, paddingBottom = 0, paddingRight = 0, paddingTop = 0;
};

class Atlas {
public:
    // The atlas described by a JSON file under the assets folder, read once. A file that
    // cannot be read logs an error and gives an empty atlas (its sprites draw nothing).
    static Atlas* load(const std::string& jsonPath);
    // An atlas made in code, kept under its name; the image is rasterised at width × height.
    static Atlas* create(const std::string& name, const std::string& texturePath, int width, int height);
    static Atlas* find(const std::string& name);
    // Forgets every atlas (tests).
    static void clear();

    const std::string& name() const { return _name; }
    const std::string& texturePath() const { return _texturePath; }
    void add(AtlasSprite sprite);
    const AtlasSprite* sprite(std::string_view name) const;
    const std::vector<AtlasSprite>& sprites() const { return _sprites; }
    // The image (loaded on first use) and the pixel size the sprite rectangles refer to.
    engine::Texture* texture();
    float width() const { return _width; }
    float height() const { return _height; }
    // Bumped when sprites are added or replaced (sprites cache their entry by it).
    int version() const { return _version; }
    // The sprites that use it draw again from its texture (a streamed texture arrived).
    void markAsChanged() { ++_version; }

    // ---- streamed texture ----
    static inline engine::Event<Atlas*> OnDynamicallyLoaded;
    bool b_loadTextureDynamic = false;
    std::string s_loadTextureDynamicPath;   // under the assets folder
    std::string s_loadMaterialDynamicPath;  // a material asset (engine::Materials)
    bool b_loadingTextureDynamic = false;
    bool b_loadedTextureDynamic = false;
    std::shared_ptr<engine::Material> dynamicMaterial;
    float ordinaryScale = 1;  // the ordinary texture's raster size as a share of the atlas's

    // Starts the streamed load when it is due (marked, a loader exists, neither loaded nor
    // loading); the sprites call it.
    void CheckDynamicLoading();
    // The same, as a routine for the caller to run; none when nothing is to load.
    engine::Routine CheckDynamicLoadingRoutine();
    // Back to the ordinary texture: the streamed one is freed.
    void OnReleaseDynamicMaterial();
    // Keeps the texture the dynamic material shows (the loader hands it over).
    void adoptDynamicTexture(std::unique_ptr<engine::Texture> texture);
    // The material its sprites draw with: the dynamic one once loaded, else the ordinary one.
    engine::Material* spriteMaterial();
    engine::Texture* ordinaryTexture();

private:
    int _version = 0;
    std::string _name, _texturePath;
    float _width = 0, _height = 0;
    std::vector<AtlasSprite> _sprites;
    engine::Texture* _texture = nullptr;
    engine::Material _ordinaryMaterial;
    std::unique_ptr<engine::Texture> _dynamicTexture;
};

class Sprite : public Widget {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillDirection { Horizontal, Vertical, Radial90, Radial180, Radial360 };

    Type type = Type::Simple;
    FillDirection fillDirection = FillDirection::Radial360;
    bool invert = false;      // fill from the other side (counter-clockwise for radial fills)
    bool fillCenter = true;   // sliced: draw the middle

    Atlas* atlas() const { return _atlas; }
    void setAtlas(Atlas* atlas);
    const std::string& spriteName() const { return _spriteName; }
    void setSpriteName(std::string name);
    const AtlasSprite* spriteData() const;

    float fillAmount() const { return _fillAmount; }
    void setFillAmount(float amount);

    // Width and height of the sprite in the atlas (padding included).
    void makePixelPerfect() override;
    engine::Texture* mainTexture() override;
    void fill(Geometry& out, engine::Color tint) override;

protected:
    void awake() override;

private:
    void fillSimple(Geometry& out, const AtlasSprite& s, engine::Color32 c);
    void fillSliced(Geometry& out, const AtlasSprite& s, engine::Color32 c);
    void fillFilled(Geometry& out, const AtlasSprite& s, engine::Color32 c);
    Vec4 drawingRect(const AtlasSprite& s) const;

    Atlas* _atlas = nullptr;
    std::string _spriteName;
    float _fillAmount = 1;
    // The atlas entry, looked up again when the name, the atlas or its sprites change.
    mutable const AtlasSprite* _cached = nullptr;
    mutable int _cacheVersion = -1;
};

// A whole texture (or the part of it in uvRect) stretched over the widget.
class Texture : public Widget {
public:
    engine::Rect uvRect{0, 0, 1, 1};

    // An image under the assets folder; SVGs are rasterised at rasterWidth × rasterHeight
    // (0: their own size, or keep the aspect ratio).
    void setTexture(std::string path, int rasterWidth = 0, int rasterHeight = 0);
    void setTexture(engine::Texture* texture) { _texture = texture; }
    const std::string& texturePath() const { return _path; }

    void makePixelPerfect() override;
    engine::Texture* mainTexture() override;
    void fill(Geometry& out, engine::Color tint) override;

private:
    std::string _path;
    int _rasterWidth = 0, _rasterHeight = 0;
    engine::Texture* _texture = nullptr;
};

}  // namespace ui
