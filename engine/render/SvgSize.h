// Whether an SVG document declares a size, read the way the rasteriser (SDL2_image's SVG loader)
// reads it: the width and height of the <svg> element in any unit, a percentage or a missing
// value falling back to its viewBox. A nested <svg> element overrides what came before, as the
// rasteriser does.
//
// A document with no positive size is refused here, before it reaches the rasteriser: SDL2_image
// fails on it but keeps the document it parsed (a leak on every load). A document whose size
// would only come from the bounds of its shapes is refused too: our art states its size.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// True when the document declares a positive width and height; false with the reason in `why`
// (not XML, no <svg> element, no size).
bool svgDeclaresSize(std::string_view document, std::string& why);

// The size in pixels the rasteriser gives a document of its own accord (units at 96 per inch, a
// font size of 16 pixels); false when it declares none (as svgDeclaresSize).
bool svgNaturalSize(std::string_view document, float& width, float& height);

}  // namespace engine
