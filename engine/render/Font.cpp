// Fonts and their glyph atlases (SDL2_ttf). (First cut: metrics only; atlas to follow.)
#include "engine/render/Font.h"

#include "engine/render/Texture.h"

namespace engine {

Font::~Font() = default;

Vec2 Font::measure(std::string_view utf8) const { return {0, 0}; }
const Glyph* Font::glyph(char32_t) { return nullptr; }
float Font::kerning(char32_t, char32_t) const { return 0; }
Vec2 Font::appendQuads(std::string_view, Vec2, Color, std::vector<Vertex>&, TextAlign, TextVAlign, float) {
    return {0, 0};
}
std::unique_ptr<Font> Font::open(const std::string& path, const std::string&, int pixelSize) {
    std::unique_ptr<Font> f(new Font());
    f->_path = path;
    f->_pixelSize = pixelSize;
    f->_lineHeight = static_cast<float>(pixelSize);
    return f;
}
bool Font::addGlyph(char32_t) { return false; }
float Font::lineWidth(std::string_view) const { return 0; }

Font* Fonts::get(const std::string& path, int pixelSize) {
    static std::unique_ptr<Font> stub = Font::open(path, path, pixelSize);
    return stub.get();
}
void Fonts::clear() {}

}  // namespace engine
