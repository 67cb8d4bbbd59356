#pragma once
// The background pictures of presets as files: a preset file carries its
// picture as bytes, and the look needs a path, so the bytes are written to
// the assets folder and settings.bgImagePath points at that copy.
//
// An asset is "<preset id>.<extension>" (the extension "png" when the
// preset has none). An asset file is never overwritten: saved projects may
// point at it and must keep their picture. When a preset's picture changed,
// the new bytes go to "<preset id>-<content hash>.<extension>" instead, so
// the look gets a new path and nothing keeps showing the old picture.
//
// Write failures are ignored: the path is set all the same. Main thread.

#include "model/Preset.h"

#include <QString>

namespace ostrel {

class PresetAssets {
public:
    PresetAssets() = delete;

    // Points settings.bgImagePath at the asset in folder that holds the
    // preset's imageData, writing it when no such file exists yet. Does
    // nothing for a preset without image bytes.
    static void materialise(Preset& preset, const QString& folder);

    // Takes the picture of the look into the preset: when settings.bgImagePath
    // names a readable file (through links, at their target), imageData
    // becomes its bytes, imageExt the path's extension, and the image is
    // materialised. When it cannot be read the
    // preset carries no image and the path is left as it is.
    static void readImage(Preset& preset, const QString& folder);
};

} // namespace ostrel
