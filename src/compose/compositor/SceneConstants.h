#pragma once
// Per-frame values the scene pass derives from the scene record: colours in
// the working space, the screen-to-card mapping, the card's, content's and
// shadow's shapes with their effective corner radii, the gradient's line and
// the glare's fixed vectors and the masks' dimming. Worked out once on the CPU and uploaded beside
// the record (the "SceneDerived" block, binding 3) so that the fragment
// shader does not repeat them for each of two million pixels. Pure value
// code, any thread.

#include "compose/composer/GpuVector.h"
#include "compose/composer/Uniforms.h"

namespace ostrel {

struct alignas(16) SceneConstants {
    Float4 bgTop;        // premultiplied, working space
    Float4 bgBottom;
    Float4 band;         // the card's frame colour, premultiplied, working space
    Float4 shadow;       // rgb: tint in the working space; a: opacity × card alpha
    Float4 gradient;     // gradient position t = dot(p, xy) + z
    Float4 screenToCard; // offset from the card centre before tilt = p * xy + zw
    Float4 cardShape;    // half size, effective radius, coverage scale (zoom)
    Float4 contentShape; // half size, effective radius, unused
    Float4 shadowShape;  // half size with spread, effective radius, 1 / (2 softness)
    Float4 shadowPlace;  // xy: shadow offset
    Float4 contentMap;   // video UV = q * xy + zw for a card offset q
    Float4 glareNormal;  // the card's normal after tilt
    Float4 glareLight;   // the normalised light direction, w gloss
    Float4 glareTerms;   // x: normal · light; y: normal · eye (the same for every card point)
    Float4 maskTerms;    // x: the video's factor away from every mask; y: maskDim; z: the strongest
                         // highlight's opacity (outside it the video dims by y × (z − highlight))

    static SceneConstants from(const Uniforms& uniforms);
    // The corner radius the shaders use: 1.6 × for continuous corners,
    // never more than half the shorter side.
    static float effectiveRadius(float radius, Float2 halfSize, bool continuous);
    friend bool operator==(const SceneConstants&, const SceneConstants&) = default;
};

static_assert(sizeof(SceneConstants) == 15 * 16);

} // namespace ostrel
