// Atlases, sprite geometry (simple, sliced, filled) and texture widgets.
#include "ui/Sprite.h"

#include <cmath>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/render/Texture.h"
#include "engine/store/Json.h"

namespace ui {
namespace {

// Owns every atlas that load() and create() make, keyed by path or name. The map holds
// unique_ptrs, so the raw pointers handed out stay valid while other entries come and go; they end
// when their own entry is replaced or clear() runs.
std::map<std::string, std::unique_ptr<Atlas>>& atlases() {
    static std::map<std::string, std::unique_ptr<Atlas>> a;
    return a;
}

// A missing key or a value of another type, such as the string "12", gives the fallback instead of
// throwing, unlike json's value(), which throws on a wrong type.
float num(const nlohmann::json& j, const char* key, float fallback = 0) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<float>() : fallback;
}

// All or nothing: the outputs are written only after the array proves to hold exactly four
// numbers, so a malformed entry leaves the caller's defaults untouched.
void readFour(const nlohmann::json& j, const char* key, float& l, float& b, float& r, float& t) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array() || it->size() != 4) return;
    for (const auto& v : *it)
        if (!v.is_number()) return;
    l = (*it)[0].get<float>(); b = (*it)[1].get<float>(); r = (*it)[2].get<float>(); t = (*it)[3].get<float>();
}

constexpr float kPi = 3.14159265358979323846f;

}  // namespace

// ---- atlas ----

Atlas* Atlas::load(const std::string& jsonPath) {
    auto& all = atlases();
    // The key is the exact string, shared with create(): an atlas made in code under this name is
    // returned without reading a file.
    if (auto it = all.find(jsonPath); it != all.end()) return it->second.get();
    auto atlas = std::make_unique<Atlas>();
    atlas->_name = jsonPath;
    const std::filesystem::path file = engine::Paths::assetsDir() / jsonPath;
    try {
        std::string text, why;
        std::optional<nlohmann::json> parsed;
        // Parsing runs only when reading succeeded; whichever step fails leaves its reason in why,
        // which the handler below logs.
        if (!engine::json::readText(file, engine::json::kDocument_bytes, text, why) ||
            !(parsed = engine::json::parseBounded(text, engine::json::kDocument_bytes, why)))
            throw std::runtime_error(why);
        const nlohmann::json& j = *parsed;
        atlas->_texturePath = j.value("texture", std::string());
        atlas->_width = num(j, "width");
        atlas->_height = num(j, "height");
        atlas->b_loadTextureDynamic = j.value("loadTextureDynamic", false);
        atlas->s_loadTextureDynamicPath = j.value("loadTextureDynamicPath", std::string());
        atlas->s_loadMaterialDynamicPath = j.value("loadMaterialDynamicPath", std::string());
        // Kept within 0.01 to 1, so the raster size is never scaled up: 0 becomes 0.01 and 4
        // becomes 1.
        atlas->ordinaryScale = std::clamp(num(j, "ordinaryScale", 1), 0.01f, 1.0f);
        if (auto s = j.find("sprites"); s != j.end() && s->is_array()) {
            for (const auto& e : *s) {
                AtlasSprite sp;
                sp.name = e.value("name", std::string());
                sp.x = num(e, "x"); sp.y = num(e, "y"); sp.width = num(e, "w"); sp.height = num(e, "h");
                readFour(e, "border", sp.borderLeft, sp.borderBottom, sp.borderRight, sp.borderTop);
                readFour(e, "padding", sp.paddingLeft, sp.paddingBottom, sp.paddingRight, sp.paddingTop);
                // A sprite without a name could not be looked up, so it is dropped. Going through
                // add() means a repeated name replaces the earlier entry.
                if (!sp.name.empty()) atlas->add(std::move(sp));
            }
        }
    } catch (const std::exception& e) {
        engine::Log::error("UI atlas " + file.string() + " could not be read: " + e.what());
    }
    Atlas* raw = atlas.get();
    // Stored even after a failure, with whatever was read before it. Later calls then return the
    // same atlas without reading the file or logging again, and the result is never null.
    all[jsonPath] = std::move(atlas);
    return raw;
}

// Replaces an atlas already kept under the name and destroys it, so sprites still pointing at the
// old one must be given the new pointer.
Atlas* Atlas::create(const std::string& name, const std::string& texturePath, int width, int height) {
    auto atlas = std::make_unique<Atlas>();
    atlas->_name = name;
    atlas->_texturePath = texturePath;
    atlas->_width = static_cast<float>(width);
    atlas->_height = static_cast<float>(height);
    Atlas* raw = atlas.get();
    atlases()[name] = std::move(atlas);
    return raw;
}

Atlas* Atlas::find(const std::string& name) {
    auto it = atlases().find(name);
    return it == atlases().end() ? nullptr : it->second.get();
}

void Atlas::clear() { atlases().clear(); }

// Replacing happens in place, while appending may move the whole vector. Either way, entry
// pointers obtained earlier must be looked up again, and the version bump tells the sprites'
// caches to do so.
void Atlas::add(AtlasSprite sprite) {
    ++_version;
    for (AtlasSprite& s : _sprites)
        if (s.name == sprite.name) { s = std::move(sprite); return; }
    _sprites.push_back(std::move(sprite));
}

// Linear search for an exact name. The pointer leads into _sprites and holds only until the next
// add().
const AtlasSprite* Atlas::sprite(std::string_view name) const {
    for (const AtlasSprite& s : _sprites)
        if (s.name == name) return &s;
    return nullptr;
}

// Loads once, on first use. With a width of 512 and ordinaryScale 0.25 the image is requested 128
// wide, yet _width stays 512: sprite rectangles are divided by _width, so texture coordinates
// don't depend on the raster size.
engine::Texture* Atlas::ordinaryTexture() {
    if (!_texture && !_texturePath.empty()) {
        const int w = static_cast<int>(std::lround(_width * ordinaryScale));
        const int h = static_cast<int>(std::lround(_height * ordinaryScale));
        _texture = engine::Textures::get(_texturePath, w, h);
        // An atlas that gave no size takes the image's own, so that the sprite rectangles have
        // something to be divided by.
        if (_width <= 0 || _height <= 0) { _width = _texture->size().x; _height = _texture->size().y; }
    }
    return _texture;
}

// The ordinary material's texture is set again on each call, which also triggers the first load.
// The returned pointer belongs to the atlas or to dynamicMaterial; callers don't own it.
engine::Material* Atlas::spriteMaterial() {
    if (b_loadTextureDynamic && dynamicMaterial) return dynamicMaterial.get();
    _ordinaryMaterial.mainTexture = ordinaryTexture();
    return &_ordinaryMaterial;
}

engine::Texture* Atlas::texture() {
    // A dynamic material that has no texture yet falls through to the ordinary image.
    if (b_loadTextureDynamic && dynamicMaterial && dynamicMaterial->mainTexture) return dynamicMaterial->mainTexture;
    return ordinaryTexture();
}

void Atlas::CheckDynamicLoading() {
    if (!AtlasLoader::current || !b_loadTextureDynamic || b_loadedTextureDynamic || b_loadingTextureDynamic) return;
    // Set before the loader is called, so the many sprites sharing this atlas start one load
    // between them.
    b_loadingTextureDynamic = true;
    AtlasLoader::current->LoadAtlasTextureFromStream(s_loadTextureDynamicPath, s_loadMaterialDynamicPath, this);
}

engine::Routine Atlas::CheckDynamicLoadingRoutine() {
    if (!AtlasLoader::current || !b_loadTextureDynamic || b_loadedTextureDynamic || b_loadingTextureDynamic) return {};
    // The atlas counts as loading from here, before the routine has taken a step, so the caller
    // has to run what it gets.
    b_loadingTextureDynamic = true;
    return AtlasLoader::current->LoadAtlasTextureFromStreamRoutine(s_loadTextureDynamicPath, s_loadMaterialDynamicPath,
                                                                   this);
}

void Atlas::OnReleaseDynamicMaterial() {
    b_loadingTextureDynamic = false;
    b_loadedTextureDynamic = false;
    // The material is shared and may outlive this atlas's reference, so its texture pointer is
    // cleared before the texture it shows is freed below.
    if (dynamicMaterial) dynamicMaterial->mainTexture = nullptr;
    dynamicMaterial.reset();
    _dynamicTexture.reset();
    markAsChanged();
}

// Frees any texture adopted earlier, so the material must no longer be showing that one.
void Atlas::adoptDynamicTexture(std::unique_ptr<engine::Texture> texture) { _dynamicTexture = std::move(texture); }

// ---- sprite ----

// Cuts the quads appended from vertex `first` (four vertices each, axis-aligned) at a share
// `amount` of the rectangle r along x (horizontal) or y, keeping the part from the left or
// bottom (the right or top when inverted); texture coordinates follow the cut.
static void cutQuads(Geometry& g, int first, size_t firstIndex, bool horizontal, Vec4 r, float amount, bool invert) {
    const float lo = horizontal ? r.x : r.y, hi = horizontal ? r.z : r.w;
    const float cut = invert ? hi - (hi - lo) * amount : lo + (hi - lo) * amount;
    std::vector<engine::Vertex>& v = g.vertices;
    int kept = first;
    for (int q = first; q + 3 < static_cast<int>(v.size()); q += 4) {
        // Vertices: top-left, top-right, bottom-right, bottom-left.
        engine::Vertex quad[4] = {v[q], v[q + 1], v[q + 2], v[q + 3]};
        auto pos = [&](const engine::Vertex& x) { return horizontal ? x.position.x : x.position.y; };
        // The quad's low and high edges along the cut's axis, as they were.
        const engine::Vertex e0 = quad[horizontal ? 0 : 3], e1 = quad[horizontal ? 1 : 0];
        const float a0 = pos(e0), a1 = pos(e1);
        const float keepLo = invert ? std::max(a0, cut) : a0, keepHi = invert ? a1 : std::min(a1, cut);
        // Drops quads wholly beyond the cut, where keepHi falls below keepLo, and slivers too thin
        // to see. It also guarantees a nonzero a1 - a0 below.
        if (keepHi - keepLo <= 1e-4f) continue;
        for (engine::Vertex& x : quad) {
            const float p = pos(x), t = a1 > a0 ? (std::clamp(p, keepLo, keepHi) - a0) / (a1 - a0) : 0;
            if (horizontal) { x.position.x = std::clamp(p, keepLo, keepHi); x.uv.x = e0.uv.x + (e1.uv.x - e0.uv.x) * t; }
            else { x.position.y = std::clamp(p, keepLo, keepHi); x.uv.y = e0.uv.y + (e1.uv.y - e0.uv.y) * t; }
        }
        // Survivors are packed toward the front. Since kept never passes q, no quad is overwritten
        // before it has been read.
        for (int i = 0; i < 4; ++i) v[kept + i] = quad[i];
        kept += 4;
    }
    v.resize(kept);
    // Dropped quads shift the later ones, so the old indices no longer fit; they are discarded and
    // rebuilt as two triangles per surviving quad.
    g.indices.resize(firstIndex);
    for (int q = first; q < kept; q += 4) g.indices.insert(g.indices.end(), {q, q + 1, q + 2, q, q + 2, q + 3});
}

void Sprite::setAtlas(Atlas* atlas) {
    _atlas = atlas;
    // Two atlases can have the same version number, so the version alone would not reveal the
    // switch. Versions start at 0 and rise, so -1 forces a new lookup.
    _cacheVersion = -1;
    if (_atlas) _atlas->CheckDynamicLoading();
}

void Sprite::awake() {
    Widget::awake();
    // Asks again, since setAtlas() may have run before a loader was registered; if a load is
    // already under way, this does nothing.
    if (_atlas) _atlas->CheckDynamicLoading();
}

void Sprite::setSpriteName(std::string name) {
    if (name == _spriteName) return;
    _spriteName = std::move(name);
    _cacheVersion = -1;
    markChanged();
}

// A failed lookup is cached too: a missing name gives null without another search until the
// atlas's version changes.
const AtlasSprite* Sprite::spriteData() const {
    if (!_atlas) return nullptr;
    if (_cacheVersion != _atlas->version()) {
        _cached = _atlas->sprite(_spriteName);
        _cacheVersion = _atlas->version();
    }
    return _cached;
}

void Sprite::setFillAmount(float amount) { _fillAmount = std::clamp(amount, 0.0f, 1.0f); }

void Sprite::makePixelPerfect() {
    if (const AtlasSprite* s = spriteData())
        setSize(s->width + s->paddingLeft + s->paddingRight, s->height + s->paddingBottom + s->paddingTop);
}

engine::Texture* Sprite::mainTexture() { return _atlas ? _atlas->texture() : nullptr; }

// Insets the widget's rectangle by the trimmed margins, scaled to the widget. A sprite 80 wide
// with 10 of padding on each side has a full width of 100; on a widget 200 wide the scale is 2, so
// the image is inset by 20 on each side.
Vec4 Sprite::drawingRect(const AtlasSprite& s) const {
    Vec4 r = localRect();
    const float fullW = s.width + s.paddingLeft + s.paddingRight, fullH = s.height + s.paddingBottom + s.paddingTop;
    if (fullW > 0 && fullH > 0 && (s.paddingLeft || s.paddingRight || s.paddingBottom || s.paddingTop)) {
        const float sx = (r.z - r.x) / fullW, sy = (r.w - r.y) / fullH;
        r = {r.x + s.paddingLeft * sx, r.y + s.paddingBottom * sy, r.z - s.paddingRight * sx, r.w - s.paddingTop * sy};
    }
    return r;
}

void Sprite::fill(Geometry& out, engine::Color tint) {
    const AtlasSprite* s = spriteData();
    // A non-null entry implies a non-null _atlas. Asking for the texture first also lets an atlas
    // without a size take it from its ordinary image before the fill methods divide by width() and
    // height().
    if (!s || !_atlas->texture()) return;
    const engine::Color32 c = engine::Color32::from(tint);
    switch (type) {
        case Type::Simple: fillSimple(out, *s, c); break;
        case Type::Sliced: fillSliced(out, *s, c); break;
        case Type::Filled: fillFilled(out, *s, c); break;
    }
}

void Sprite::fillSimple(Geometry& out, const AtlasSprite& s, engine::Color32 c) {
    const Vec4 r = drawingRect(s);
    const float W = _atlas->width(), H = _atlas->height();
    out.quad(r.x, r.y, r.z, r.w, s.x / W, s.y / H, (s.x + s.width) / W, (s.y + s.height) / H, c);
}

void Sprite::fillSliced(Geometry& out, const AtlasSprite& s, engine::Color32 c) {
    const Vec4 r = drawingRect(s);
    const float W = _atlas->width(), H = _atlas->height();
    float bl = s.borderLeft, br = s.borderRight, bb = s.borderBottom, bt = s.borderTop;
    const float w = r.z - r.x, h = r.w - r.y;
    // Borders wider than the rectangle shrink in proportion: 24 + 24 in a width of 32 gives 16
    // each. The texture coordinates below keep the full borders, so corners are squeezed, not
    // cropped, and the middle column vanishes.
    if (bl + br > w && bl + br > 0) { const float k = w / (bl + br); bl *= k; br *= k; }
    if (bb + bt > h && bb + bt > 0) { const float k = h / (bb + bt); bb *= k; bt *= k; }
    const float xs[4] = {r.x, r.x + bl, r.z - br, r.z};
    const float ys[4] = {r.y, r.y + bb, r.w - bt, r.w};  // bottom to top
    const float us[4] = {s.x / W, (s.x + s.borderLeft) / W, (s.x + s.width - s.borderRight) / W, (s.x + s.width) / W};
    // Texture v runs down: the bottom row of the sprite is at its largest v.
    const float vs[4] = {(s.y + s.height) / H, (s.y + s.height - s.borderBottom) / H, (s.y + s.borderTop) / H, s.y / H};
    for (int yi = 0; yi < 3; ++yi)
        for (int xi = 0; xi < 3; ++xi) {
            if (xi == 1 && yi == 1 && !fillCenter) continue;
            if (xs[xi + 1] - xs[xi] <= 0 || ys[yi + 1] - ys[yi] <= 0) continue;
            out.quad(xs[xi], ys[yi], xs[xi + 1], ys[yi + 1], us[xi], vs[yi + 1], us[xi + 1], vs[yi], c);
        }
}

void Sprite::fillFilled(Geometry& out, const AtlasSprite& s, engine::Color32 c) {
    if (_fillAmount <= 0) return;
    Vec4 r = drawingRect(s);
    const float W = _atlas->width(), H = _atlas->height();
    float u0 = s.x / W, v0 = s.y / H, u1 = (s.x + s.width) / W, v1 = (s.y + s.height) / H;
    const float a = _fillAmount;
    if (fillDirection == FillDirection::Horizontal || fillDirection == FillDirection::Vertical) {
        // A bordered sprite keeps its slices (round caps stay round); the cut runs across them.
        const int first = out.vertexCount();
        // Both counts are taken before anything is appended; they mark where this sprite's quads
        // begin, so cutQuads leaves earlier geometry alone.
        const size_t firstIndex = out.indices.size();
        if (s.borderLeft || s.borderRight || s.borderTop || s.borderBottom) fillSliced(out, s, c);
        else out.quad(r.x, r.y, r.z, r.w, u0, v0, u1, v1, c);
        cutQuads(out, first, firstIndex, fillDirection == FillDirection::Horizontal, r, a, invert);
        return;
    }
    // A full radial fill is just the rectangle, so the fan below only handles partial sweeps.
    // Radial fills ignore borders and stretch the whole image.
    if (a >= 1) {
        out.quad(r.x, r.y, r.z, r.w, u0, v0, u1, v1, c);
        return;
    }
    // Radial: a fan from the pivot point sweeping clockwise (counter-clockwise when inverted)
    // from its start side, cut by the rectangle's edges.
    engine::Vec2 p;
    float start, span;
    switch (fillDirection) {
        // Starts pointing up from the bottom-left corner and sweeps to the right. Inverted, it
        // starts at angle 0 and sweeps up, covering the same quarter turn from the other side;
        // Radial180 swaps its ends likewise.
        case FillDirection::Radial90: p = {r.x, r.y}; start = kPi / 2; span = kPi / 2; break;
        case FillDirection::Radial180: p = {(r.x + r.z) * 0.5f, r.y}; start = kPi; span = kPi; break;
        default: p = {(r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f}; start = kPi / 2; span = 2 * kPi; break;
    }
    const float sign = invert ? 1.0f : -1.0f;  // clockwise is decreasing angle
    if (invert && fillDirection == FillDirection::Radial90) start = 0;
    if (invert && fillDirection == FillDirection::Radial180) start = 0;
    const float sweep = span * a;
    auto uvAt = [&](engine::Vec2 q) {
        const float fx = (q.x - r.x) / std::max(1e-6f, r.z - r.x), fy = (q.y - r.y) / std::max(1e-6f, r.w - r.y);
        // fy grows upward while v grows downward, so the bottom edge maps to v1 and the top to v0.
        return engine::Vec2{u0 + (u1 - u0) * fx, v1 + (v0 - v1) * fy};
    };
    // Finds where a ray from the pivot leaves the rectangle: the nearest crossing that lies on an
    // edge. Crossings at distance zero are rejected because the pivot may itself sit on an edge.
    // With no crossing at all, it returns the pivot, giving a triangle without area.
    auto hit = [&](float angle) {
        const engine::Vec2 d{std::cos(angle), std::sin(angle)};
        float best = 1e30f;
        auto consider = [&](float t) { if (t > 1e-5f && t < best) best = t; };
        if (std::fabs(d.x) > 1e-6f) {
            for (float x : {r.x, r.z}) {
                const float t = (x - p.x) / d.x, y = p.y + t * d.y;
                if (y >= r.y - 1e-3f && y <= r.w + 1e-3f) consider(t);
            }
        }
        if (std::fabs(d.y) > 1e-6f) {
            for (float y : {r.y, r.w}) {
                const float t = (y - p.y) / d.y, x = p.x + t * d.x;
                if (x >= r.x - 1e-3f && x <= r.z + 1e-3f) consider(t);
            }
        }
        if (best > 1e29f) best = 0;
        return engine::Vec2{p.x + d.x * best, p.y + d.y * best};
    };
    // Corners strictly inside the sweep, by how far into it they lie.
    struct Pt { float along; engine::Vec2 q; };
    // Six is the maximum: the start point, four corners and the end point.
    Pt pts[6];
    int n = 0;
    pts[n++] = {0, hit(start)};
    const engine::Vec2 corners[4] = {{r.x, r.y}, {r.x, r.w}, {r.z, r.w}, {r.z, r.y}};
    for (const engine::Vec2& q : corners) {
        // For Radial90 the pivot is itself a corner, and it has no direction from itself.
        if (engine::Vec2::distance(q, p) < 1e-3f) continue;
        float ang = std::atan2(q.y - p.y, q.x - p.x);
        float along = (ang - start) * sign;
        // fmod keeps the sign, so a negative result gains a full turn to land in 0 to 2π. For an
        // uninverted Radial360 the top-left corner gives -π/4, which becomes 7π/4: nearly the
        // whole way round.
        along = std::fmod(along, 2 * kPi);
        if (along < 0) along += 2 * kPi;
        // Corners at either end of the sweep are left out, as the hit points already cover them.
        // Half of a square Radial360 keeps the top-right (π/4) and bottom-right (3π/4) corners,
        // which makes three triangles.
        if (along > 1e-4f && along < sweep - 1e-4f) pts[n++] = {along, q};
    }
    // The corners come in a fixed order that need not match the sweep: an inverted Radial360 meets
    // top-left before bottom-left, though the array lists them the other way. pts[0], the start
    // point, is left in place.
    for (int i = 2; i < n; ++i)  // at most four corners: insertion sort
        for (int j = i; j > 1 && pts[j].along < pts[j - 1].along; --j) std::swap(pts[j], pts[j - 1]);
    pts[n++] = {sweep, hit(start + sign * sweep)};
    const int centre = out.vertex(p, uvAt(p), c);
    int prev = out.vertex(pts[0].q, uvAt(pts[0].q), c);
    for (int i = 1; i < n; ++i) {
        const int cur = out.vertex(pts[i].q, uvAt(pts[i].q), c);
        out.triangle(centre, prev, cur);
        prev = cur;
    }
}

// ---- texture ----

void Texture::setTexture(std::string path, int rasterWidth, int rasterHeight) {
    _path = std::move(path);
    _rasterWidth = rasterWidth;
    _rasterHeight = rasterHeight;
    _texture = nullptr;
}

engine::Texture* Texture::mainTexture() {
    // A texture set by pointer takes precedence over the path, which is used only while _texture
    // is null.
    if (!_texture && !_path.empty()) _texture = engine::Textures::get(_path, _rasterWidth, _rasterHeight);
    return _texture;
}

void Texture::makePixelPerfect() {
    // Scaled by the visible part: a 256-wide image with uvRect.width 0.5 gives a widget 128 wide.
    if (engine::Texture* t = mainTexture()) setSize(t->size().x * uvRect.width, t->size().y * uvRect.height);
}

void Texture::fill(Geometry& out, engine::Color tint) {
    if (!mainTexture()) return;
    const Vec4 r = localRect();
    // uvRect.y goes to the widget's top edge, as v runs downward.
    out.quad(r.x, r.y, r.z, r.w, uvRect.x, uvRect.y, uvRect.x + uvRect.width, uvRect.y + uvRect.height,
             engine::Color32::from(tint));
}

}  // namespace ui
