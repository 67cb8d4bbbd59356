// HEIC pictures read through QImage once the format is registered: a
// picture encoded here with libheif comes back with its size and colours;
// a damaged file reads as no image.

#include "platform/heif/HeifImageFormat.h"

#include "common/TempDir.h"

#include <QImage>
#include <QImageReader>

#include <libheif/heif.h>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// Writes a width × height picture of one colour as HEIC; false when this
// libheif has no HEVC encoder.
bool writeHeic(const QString& path, int width, int height, QColor colour)
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        heif_context_free(context);
        return false;
    }
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_image* image = nullptr;
    heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
    int stride = 0;
    std::uint8_t* pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = pixels + y * stride + x * 3;
            pixel[0] = std::uint8_t(colour.red());
            pixel[1] = std::uint8_t(colour.green());
            pixel[2] = std::uint8_t(colour.blue());
        }
    }
    const bool encoded = heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok;
    const bool written = encoded && heif_context_write_to_file(context, path.toUtf8().constData()).code == heif_error_Ok;
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return written;
}

TEST(HeifImageFormat, ReadsHeicThroughQImage)
{
    test::TempDir folder;
    const QString path = folder.path() + QStringLiteral("/Photo.HEIC");
    if (!writeHeic(path, 64, 48, QColor(200, 60, 30)))
        GTEST_SKIP() << "libheif has no HEVC encoder here";

    registerHeifImageFormat();
    registerHeifImageFormat(); // a second call changes nothing
    QImageReader reader(path);
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), QSize(64, 48));
    const QColor centre = image.pixelColor(32, 24);
    EXPECT_NEAR(centre.red(), 200, 12);
    EXPECT_NEAR(centre.green(), 60, 12);
    EXPECT_NEAR(centre.blue(), 30, 12);
    EXPECT_FALSE(QImage(path).isNull()); // the compositor's way of reading it

    const QString damaged = folder.write(QStringLiteral("damaged.heic"), QByteArray("\0\0\0\x18" "ftypheic", 12) +
                                                                             QByteArray(40, 'x'));
    EXPECT_TRUE(QImage(damaged).isNull());
}

} // namespace
} // namespace ostrel
