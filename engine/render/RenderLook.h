// What the renderer does with the material properties it knows.
//
// The look of a draw: a blend colour and a gamma ("_Blend", "_Gamma"; a pressed button
// brightens by them). For each pixel, with c its colour (texture × vertex colour, rgb in 0..1):
//   gamma    c' = c ^ (1 / gamma)                    (gamma above 1 brightens, 1 changes nothing;
//                                                     gamma is taken in steps of 0.01)
//   blend    out = c' × (1 − blend.a) + blend.rgb × blend.a
//   alpha    unchanged: the pixel covers what it covered.
// SDL2's renderers have no shaders, so the batcher draws such a run in two passes that give
// exactly this on both the GPU and the software renderer: the run itself with its vertex
// colours raised to the power and scaled by (1 − blend.a), sampling a copy of the used part of
// the texture with the power applied; then the same triangles added on top (additive blending)
// in blend.rgb × blend.a, sampling the texture's alpha alone. Copies are made once per gamma
// step and region and reused while the texture's pixels stay the same.
//
// Clipping by material ("_Clip" with the clip range and arguments that the UI's draw calls
// hand to engine renderers placed inside the UI):
//   _Clip = 1   a rectangle: clip range (−cx/ex, −cy/ey, 1/ex, 1/ey) in world units, so
//               points with |x·zw + xy| ≤ 1 are inside; up to three nested ranges
//               ("_ClipRange0".."_ClipRange2"), all applied;
//   _Clip = 2   a rotated rectangle given by corner A and edges AB, AD ("_v2_ABAD",
//               "_v2_A_f_ABAB_ADAD"): drawn clipped to its bounding box;
//   _Clip = −1  a clip texture ("_ClipTex") over the clip range: drawn clipped to the range's
//               rectangle (the texture's own shape is not drawn).
// Soft edges ("_ClipArgs" sharpness) are drawn hard.
#pragma once

#include "engine/core/Math.h"
#include "engine/render/Material.h"

namespace engine {

struct CameraView;
struct ClipRect;

struct RenderLook {
    Color blend{1, 1, 1, 0};
    float gamma = 1;

    bool neutral() const { return blend.a <= 0 && gamma == 1; }
    bool operator==(const RenderLook&) const = default;

    // The look a material asks for ("_Blend", "_Gamma"); neutral for none.
    static RenderLook from(const Material* material);
    // Gamma in the steps the renderer works in.
    static float quantizeGamma(float gamma);
    // The formula above for one colour (tests and the vertex colours of a run).
    static Color apply(Color c, const RenderLook& look);
};

// Property ids the renderer and the UI share.
struct MaterialIds {
    static int blend();      // "_Blend"
    static int gamma();      // "_Gamma"
    static int clip();       // "_Clip"
    static int clipRange(int level);  // "_ClipRange0".."_ClipRange2"
    static int clipArgs(int level);   // "_ClipArgs0".."_ClipArgs2"
    static int abad();       // "_v2_ABAD"
    static int aAbAd();      // "_v2_A_f_ABAB_ADAD"
    static int clipTex();    // "_ClipTex"
    static int tintColor();  // "_TintColor"
    static int tint();       // "_Tint"
    static int color();      // "_Color"
};

// The screen rectangle a material's clipping keeps (see above), intersected with `within`;
// false when the material does not clip.
bool materialClipRect(const Material& material, const CameraView& view, const Rect& within, Rect& out);

}  // namespace engine
