/*
 * Reduces a record and the variant's flags to preprocessor lines with small whole numbers. Records
 * that differ only in values that don't cross a threshold give the same text, and ShaderLibrary,
 * which keys programs by that text, can then reuse one program.
 */
#include "compose/compositor/SceneVariant.h"

#include "compose/compositor/MaskAreas.h"

#include <algorithm>

namespace ostrel {

namespace {

// A background image counts as possibly transparent, whatever it holds; only a gradient with both
// ends at full alpha passes.
bool opaqueOutput(const Uniforms& u)
{
    return u.bgNone < 0.5f && u.hasBgImage < 0.5f && u.bgTop.w >= 1 && u.bgBottom.w >= 1;
}

} // namespace

QByteArray SceneVariant::definitions(const Uniforms& u) const
{
    const int backgroundMode = u.bgNone >= 0.5f ? 0 : u.hasBgImage >= 0.5f ? 2 : 1;
    int maskCount = maskSlotCount(u);
    unsigned slotBits = maskSlots;
    if (farFromMasks) {
        // Away from the masks they only dim, and only when a highlight is on.
        float farDim = 0;
        // Highlights (z = 0) count by their opacity w and blur masks (z = 1) count as 0, so with
        // blur masks alone the mask code is left out.
        for (int slot = 0; slot < maskCount; ++slot)
            farDim = std::max(farDim, u.maskParams[slot].w * (1 - u.maskParams[slot].z));
        if (!(u.maskDim * farDim > 0))
            maskCount = 0;
        slotBits = 0xf;
    }
    // Drops bits of slots not in use: with two masks, 0b1010 & 0b11 leaves 0b10.
    slotBits &= (1u << maskCount) - 1;
    bool blurMask = false;
    for (int slot = 0; slot < maskCount; ++slot)
        blurMask = blurMask || ((slotBits >> slot & 1) && u.maskParams[slot].z >= 0.5f);
    QByteArray text;
    auto define = [&](const char* name, int value) {
        text += "#define " + QByteArray(name) + ' ' + QByteArray::number(value) + '\n';
    };
    define("BG_MODE", backgroundMode);
    define("CONTINUOUS", u.cornerStyle >= 0.5f);
    define("INSET", u.contentInset > 0);
    define("MASK_COUNT", maskCount);
    define("MASK_SLOTS", int(slotBits));
    // Needs both a blur mask among the kept slots and a blurred copy to read.
    define("BLUR", blurMask && blurredVideo);
    define("TILT", u.tiltOn >= 0.5f);
    define("GLARE", u.glareAmount > 0);
    define("SHADOW", u.shadowOpacity > 0);
    define("LINEAR", u.linearBlend >= 0.5f);
    define("P3", u.videoP3ToSrgb >= 0.5f);
    define("WRITE_OUTPUT", writesOutput);
    define("INTERIOR", interior);
    define("MASKS_FAR", farFromMasks && maskCount > 0);
    define("OUTSIDE", outside);
    // Only the output is made opaque; the half-float scene keeps its alpha.
    define("OPAQUE", writesOutput && opaqueOutput(u));
    return text;
}

QByteArray resolveDefinitions(const Uniforms& u)
{
    return QByteArray("#define LINEAR ") + (u.linearBlend >= 0.5f ? "1" : "0") + "\n#define OPAQUE "
        + (opaqueOutput(u) ? "1" : "0") + "\n";
}

} // namespace ostrel
