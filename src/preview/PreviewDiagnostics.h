#pragma once
// The lines the preview writes to the diagnostics log (when it is on): the
// first overlay's place, one summary of the redraw, a text sprite made, and
// a redraw without a keystroke caption. Vectors are written "(x, y)".
#include "compose/composer/OverlayDraw.h"
#include "compose/composer/Uniforms.h"
#include "compose/compositor/SpriteTextures.h"

#include <QSize>
#include <QString>

#include <optional>

namespace ostrel {

struct PreviewDiagnostics {
    struct DrawSummary {
        long long frameCount = 0;
        double t = 0;
        QSize canvas;
        bool hasVideoTexture = false;
        QSizeF videoSize;
        int itemStatus = -1;
        std::size_t overlayCount = 0;
        Uniforms uniforms;
    };

    // The redraws that log: the first and every 60th after.
    static bool logsOn(long long frameCount) { return frameCount % 60 == 1; }
    static QString overlayLine(const OverlayDraw& first);
    static QString drawLine(const DrawSummary& summary);
    static QString keystrokeSpriteLine(const QString& text, const std::optional<KeystrokeSprite>& sprite);
    static QString keystrokeNilLine(bool showKeystrokes, int keyPressCount, double t);
};

} // namespace ostrel
