/*
 * Keeps the newer fields and their older forms in step: the setters write both, and the resolvers
 * prefer the newer one.
 */
#include "model/EditorSettings.h"

namespace ostrel {

void EditorSettings::setCornerRadiusPx(double pixels)
{
    cornerRadiusPx = pixels;
    cornerFraction = pixels / legacyFractionReferencePx;
}

void EditorSettings::setInsetPx(double pixels)
{
    insetPx = pixels;
    insetFraction = pixels / legacyFractionReferencePx;
}

void EditorSettings::setShadowOffset(double x, double y)
{
    shadowOffsetX = x;
    shadowOffsetY = y;
    shadowOffsetFraction = y;
}

double EditorSettings::resolvedCornerRadiusPx() const
{
    // Without the pixel field, a cornerFraction of 0.024 gives 48 px.
    return cornerRadiusPx.value_or(cornerFraction * legacyFractionReferencePx);
}

double EditorSettings::resolvedInsetPx() const
{
    if (insetPx)
        return *insetPx;
    return insetFraction.value_or(0) * legacyFractionReferencePx;
}

} // namespace ostrel
