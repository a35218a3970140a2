// Whether an SVG document declares a size (see SvgSize.h).
#include "engine/render/SvgSize.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <pugixml.hpp>

namespace engine {
namespace {

// The number at the start of text, as the rasteriser scans it: an optional sign, digits with an
// optional fraction, an optional exponent; nothing else (no leading spaces, "inf" or hex).
// Gives the text after it in `end`, or text itself when there is no number.
float leadingNumber(const char* text, const char*& end) {
    const char* s = text;
    auto digits = [&s] {
        const char* from = s;
        while (std::isdigit(static_cast<unsigned char>(*s))) ++s;
        return s != from;
    };
    if (*s == '+' || *s == '-') ++s;
    bool any = digits();
    if (*s == '.') {
        ++s;
        any = digits() || any;
    }
    if (!any) {
        end = text;
        return 0;
    }
    if (*s == 'e' || *s == 'E') {
        const char* mark = s++;
        if (*s == '+' || *s == '-') ++s;
        if (!digits()) s = mark;
    }
    end = s;
    return std::strtof(std::string(text, s).c_str(), nullptr);
}

// A length ("12", "-3.5e1px", "2in"). Every unit scales by a positive factor, so only the
// number's sign and whether it is zero matter here; a percentage counts as 0, as the rasteriser
// has nothing to take it from at the document's root.
float lengthValue(const char* text) {
    const char* end = text;
    const float value = leadingNumber(text, end);
    return *end == '%' ? 0 : value;
}

// A length in pixels as the rasteriser takes it at 96 dots per inch; a percentage is 0.
float lengthPixels(const char* text) {
    const char* end = text;
    const float value = leadingNumber(text, end);
    const std::string_view unit(end, std::strlen(end) < 2 ? std::strlen(end) : 2);
    if (unit.starts_with("%")) return 0;
    if (unit == "pt") return value * 96 / 72;
    if (unit == "pc") return value * 16;
    if (unit == "mm") return value * 96 / 25.4f;
    if (unit == "cm") return value * 96 / 2.54f;
    if (unit == "in") return value * 96;
    if (unit == "em") return value * 16;
    if (unit == "ex") return value * 8;
    return value;
}

// Up to four numbers separated by spaces or commas: min-x, min-y, width, height.
int viewBoxNumbers(const char* text, float (&out)[4]) {
    int n = 0;
    const char* s = text;
    while (n < 4) {
        while (*s && (std::isspace(static_cast<unsigned char>(*s)) || *s == ',' || *s == '%')) ++s;
        const char* end = s;
        const float v = leadingNumber(s, end);
        if (end == s) break;
        out[n++] = v;
        s = end;
    }
    return n;
}

struct SvgElements : pugi::xml_tree_walker {
    float width = 0, height = 0, viewWidth = 0, viewHeight = 0;
    float widthPx = 0, heightPx = 0;
    int count = 0;
    bool for_each(pugi::xml_node& node) override {
        if (node.type() != pugi::node_element || std::string_view(node.name()) != "svg") return true;
        ++count;
        if (auto a = node.attribute("width")) width = lengthValue(a.value()), widthPx = lengthPixels(a.value());
        if (auto a = node.attribute("height")) height = lengthValue(a.value()), heightPx = lengthPixels(a.value());
        if (auto a = node.attribute("viewBox")) {
            float v[4] = {};
            const int n = viewBoxNumbers(a.value(), v);
            if (n >= 3) viewWidth = v[2];
            if (n >= 4) viewHeight = v[3];
        }
        return true;
    }
};

}  // namespace

bool svgDeclaresSize(std::string_view document, std::string& why) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(document.data(), document.size());
    if (!parsed) {
        why = std::string("not a readable SVG document (") + parsed.description() + " at byte " +
              std::to_string(parsed.offset) + ")";
        return false;
    }
    SvgElements svg;
    doc.traverse(svg);
    if (svg.count == 0) {
        why = "not an SVG document (no <svg> element)";
        return false;
    }
    // A zero width or height takes the viewBox's; a negative one stays negative.
    const float width = svg.width != 0 ? svg.width : svg.viewWidth;
    const float height = svg.height != 0 ? svg.height : svg.viewHeight;
    if (!(width > 0) || !(height > 0)) {
        why = "the SVG document has no size (it needs a positive width and height, or a viewBox)";
        return false;
    }
    return true;
}

bool svgNaturalSize(std::string_view document, float& width, float& height) {
    std::string why;
    if (!svgDeclaresSize(document, why)) return false;
    pugi::xml_document doc;
    doc.load_buffer(document.data(), document.size());
    SvgElements svg;
    doc.traverse(svg);
    width = svg.width != 0 ? svg.widthPx : svg.viewWidth;
    height = svg.height != 0 ? svg.heightPx : svg.viewHeight;
    return width > 0 && height > 0;
}

}  // namespace engine
