#pragma once
// HEIC and HEIF pictures for QImage and QImageReader, decoded with libheif:
// Qt ships no reader for them. Once registered, every image read in the
// process (background pictures, their thumbnails, the compositor's copy)
// reads these files like any other format. Only the primary image is read,
// as 8-bit RGBA. Thread-safe; registering again does nothing.

namespace ostrel {

void registerHeifImageFormat();

} // namespace ostrel
