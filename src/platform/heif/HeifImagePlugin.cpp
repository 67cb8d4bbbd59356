/*
 * Lets Qt's image classes read HEIF through libheif. Qt asks the plugin's capabilities() first, by
 * format name or by content, then has create() make a handler for the device. The handler decodes
 * the whole remaining device in one read() and hands back a QImage with its own pixels.
 */
#include "platform/heif/HeifImagePlugin.h"

#include <QImage>
#include <QIODevice>

#include <libheif/heif.h>

#include <memory>

namespace ostrel {

namespace {

// These deleters let unique_ptr call libheif's C release functions, so the early returns in read()
// leak nothing.
struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};

} // namespace

bool HeifImageHandler::canRead(QIODevice* device)
{
    if (!device)
        return false;
    // peek leaves the device's position alone, so read() still starts at the first byte. Fewer
    // than 12 bytes are refused before libheif looks at them.
    const QByteArray head = device->peek(12);
    if (head.size() < 12)
        return false;
    const heif_filetype_result type =
        heif_check_filetype(reinterpret_cast<const std::uint8_t*>(head.constData()), int(head.size()));
    // A file libheif recognises but cannot decode, or is unsure of, is turned down too.
    return type == heif_filetype_yes_supported;
}

bool HeifImageHandler::canRead() const
{
    if (!canRead(device()))
        return false;
    setFormat("heif");
    return true;
}

bool HeifImageHandler::read(QImage* image)
{
    const QByteArray bytes = device()->readAll();
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context)
        return false;
    // libheif keeps pointing into bytes instead of copying them. They are declared before context,
    // so they are destroyed after it.
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), std::size_t(bytes.size()),
                                                   nullptr)
            .code != heif_error_Ok)
        return false;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return false;
    std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok)
        return false;
    std::unique_ptr<heif_image, ImageRelease> decoded(rawImage);
    const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    // Rows may be padded: a width of 3 needs 12 bytes, but the stride can be larger, so QImage is
    // given the stride.
    int stride = 0;
    const std::uint8_t* pixels = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    if (!pixels || width <= 0 || height <= 0)
        return false;
    // Copied out, since the decoded image is released here.
    *image = QImage(pixels, width, height, stride, QImage::Format_RGBA8888).copy();
    return !image->isNull();
}

QImageIOPlugin::Capabilities HeifImagePlugin::capabilities(QIODevice* device, const QByteArray& format) const
{
    if (format == "heic" || format == "heif")
        return CanRead;
    // An empty name means Qt wants the content examined, which needs an open device. Another
    // format's name is declined without touching the device.
    if (!format.isEmpty() || !device || !device->isOpen())
        return {};
    return HeifImageHandler::canRead(device) ? CanRead : Capabilities();
}

QImageIOHandler* HeifImagePlugin::create(QIODevice* device, const QByteArray& format) const
{
    auto* handler = new HeifImageHandler;
    handler->setDevice(device);
    handler->setFormat(format);
    return handler;
}

} // namespace ostrel

#include "moc_HeifImagePlugin.cpp"
