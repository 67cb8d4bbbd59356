/*
 * Builds log lines as text made of name=value fields and returns them; writing them is left to the
 * caller. Pairs and booleans pass through the small helpers at the top, so they look the same in
 * each line.
 */
#include "preview/PreviewDiagnostics.h"

namespace ostrel {

namespace {

QString vector(double x, double y)
{
    return QStringLiteral("(%1, %2)").arg(x).arg(y);
}

QString vector(Float2 v)
{
    return vector(v.x, v.y);
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString PreviewDiagnostics::overlayLine(const OverlayDraw& first)
{
    return QStringLiteral("overlay0 origin=") + vector(first.uniforms.origin) + QStringLiteral(" size=")
           + vector(first.uniforms.size);
}

QString PreviewDiagnostics::drawLine(const DrawSummary& s)
{
    const Float4& top = s.uniforms.bgTop;
    // Each arg() chain fills its own literal before + joins the pieces, so the numbering restarts
    // at %1 in each of them. Redraw 61 at 1.5 s on a 1920 × 1080 canvas starts "draw#61 t=1.5
    // canvas=(1920, 1080)".
    return QStringLiteral("draw#%1 t=%2 canvas=").arg(s.frameCount).arg(s.t) + vector(s.canvas.width(), s.canvas.height())
           + QStringLiteral(" videoTex=") + flag(s.hasVideoTexture) + QStringLiteral(" videoSize=")
           + vector(s.videoSize.width(), s.videoSize.height()) + QStringLiteral(" itemStatus=%1").arg(s.itemStatus)
           + QStringLiteral(" overlays=%1 zoom=%2 center=").arg(s.overlayCount).arg(s.uniforms.zoom)
           + vector(s.uniforms.frameCenter) + QStringLiteral(" half=") + vector(s.uniforms.frameHalfSize)
           + QStringLiteral(" bgTop=(%1, %2, %3, %4)").arg(top.x).arg(top.y).arg(top.z).arg(top.w);
}

QString PreviewDiagnostics::keystrokeSpriteLine(const QString& text,
                                                const std::optional<KeystrokeSprite>& sprite)
{
    const QString result = sprite ? QStringLiteral("ok ") + vector(sprite->size.width(), sprite->size.height())
                                  : QStringLiteral("FAILED");
    // The text is joined with + rather than filled in by arg(), so a caption that itself contains
    // "%1" is logged unchanged.
    return QStringLiteral("keystrokeSprite '") + text + QStringLiteral("': ") + result;
}

QString PreviewDiagnostics::keystrokeNilLine(bool showKeystrokes, int keyPressCount, double t)
{
    return QStringLiteral("keystroke nil: show=") + flag(showKeystrokes) + QStringLiteral(" keys=%1 t=%2")
                                                                                .arg(keyPressCount)
                                                                                .arg(t);
}

} // namespace ostrel
