// The UI gallery: a developer scene showing the toolkit and the UI kit at work — a label
// counting digit by digit, a radial ring and a progress bar filling, a button that opens and
// closes a card through its "open" and "close" named animations, and a grid of tiles in a
// clipping panel that scrolls by dragging.
//
//   beat-kitchen --scene ui-gallery
//   beat-kitchen --headless --scene ui-gallery --screenshot 1.5=gallery.png --seconds 2
#pragma once

#include "engine/core/Scene.h"

namespace scenes::gallery {

inline constexpr const char* kUiGalleryScene = "ui-gallery";

// Registers the scene "ui-gallery" (no build index: it is opened by name).
void registerUiGallery();
// Builds its objects into the scene being loaded.
void buildUiGallery(engine::Scene& scene);

}  // namespace scenes::gallery
