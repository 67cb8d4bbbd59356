#pragma once
// A 2-D GL texture owned by one GpuDevice, shared by reference (a video frame,
// a cursor or text sprite, a background image, a camera frame). Pixels are
// plain unsigned-normalised colour, never an sRGB format: the shaders convert.
// Sprites and images hold premultiplied colour (QImage's *_Premultiplied),
// row 0 at the top of the picture.
//
// Thread: create, update and use it only on the thread that owns the device's
// context, with that context current. It may be released anywhere: when the
// context is not current then, the name is handed back to the device and
// deleted the next time the device is used.

#include <QSize>

#include <memory>

class QImage;

namespace ostrel {

class GpuDeviceBin;

class GpuTexture {
public:
    enum class Format { Rgba8, Rgba16Float };

    GpuTexture(const GpuTexture&) = delete;
    GpuTexture& operator=(const GpuTexture&) = delete;
    ~GpuTexture();

    unsigned id() const { return id_; }
    int width() const { return size_.width(); }
    int height() const { return size_.height(); }
    QSize size() const { return size_; }
    Format format() const { return format_; }

    // Replaces the pixels with an image of the same size (any QImage format;
    // it is converted to premultiplied RGBA). False when the sizes differ.
    bool upload(const QImage& image);
    // Counts the uploads, so that what was made from the pixels can tell
    // that they changed.
    unsigned revision() const { return revision_; }

private:
    friend class GpuDevice;
    GpuTexture(unsigned id, QSize size, Format format, std::shared_ptr<GpuDeviceBin> bin);

    unsigned id_ = 0;
    QSize size_;
    Format format_;
    unsigned revision_ = 0;
    std::weak_ptr<GpuDeviceBin> bin_;
};

using GpuTextureRef = std::shared_ptr<GpuTexture>;

} // namespace ostrel
