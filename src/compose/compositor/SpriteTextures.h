#pragma once
// The compositor's own sprites as textures: our arrow pointer and text
// chips (keystroke captions, annotations).
// Thread: the thread that owns the device's context; text needs the GUI
// thread too (fonts). Failure: nothing when the image or the texture cannot
// be made.

#include "compose/composer/CursorSprite.h"
#include "compose/gpu/GpuDevice.h"

#include <QSize>
#include <QString>

#include <optional>

namespace ostrel {

// A text sprite and its size in pixels (the texture's own size).
struct KeystrokeSprite {
    GpuTextureRef texture;
    QSize size;
};

// Our own arrow pointer as a sprite (point size and hot spot in points).
std::optional<CursorSprite> makeCursorSprite(GpuDevice& device);

// A line (or lines) of text as a premultiplied sprite: 30 px medium system
// font, 22 px margins left and right and 12 above and below; dark glyphs
// when light, else light glyphs. alignment is Qt::AlignLeft,
// Qt::AlignHCenter or Qt::AlignRight within the measured block.
std::optional<KeystrokeSprite> makeKeystrokeSprite(const QString& text, Qt::Alignment alignment, bool light,
                                                   GpuDevice& device);

} // namespace ostrel
