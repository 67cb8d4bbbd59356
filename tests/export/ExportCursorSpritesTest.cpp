// Cursor sprites from the recording's shapes: one entry per shape at its own
// index, absent where the image cannot be used, sizes from the record.

#include "export/ExportCursorSprites.h"

#include "model/RecordingMetadata.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

std::string pngBase64(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64().toStdString();
}

TEST(ExportCursorSpritesTest, OneEntryPerShapeAtItsIndex)
{
    if (QGuiApplication::platformName() == "offscreen")
        GTEST_SKIP() << "no X display for GL";
    std::shared_ptr<GpuDevice> device = GpuDevice::createOffscreen();
    ASSERT_TRUE(device);

    const CursorSpriteSet none = cursorSpriteSet(std::vector<CursorShape>{}, false, *device);
    EXPECT_TRUE(none.arrow);
    EXPECT_TRUE(none.shapes.empty());

    const std::vector<CursorShape> shapes{
        {pngBase64({64, 64}), 32, 32, 4, 5},
        {"not base64 !", 16, 16, 0, 0},
        {QByteArray("not a png").toBase64().toStdString(), 16, 16, 0, 0},
        {pngBase64({20, 40}), 10, 20, 1.5, 2.5},
    };
    const CursorSpriteSet set = cursorSpriteSet(shapes, true, *device);
    ASSERT_EQ(set.shapes.size(), 4u);
    EXPECT_TRUE(set.alwaysPointer);
    ASSERT_TRUE(set.shapes[0]);
    EXPECT_FALSE(set.shapes[1]);
    EXPECT_FALSE(set.shapes[2]);
    ASSERT_TRUE(set.shapes[3]);
    // Points as recorded, not the image's pixels.
    EXPECT_EQ(set.shapes[0]->pointSize, QSizeF(32, 32));
    EXPECT_EQ(set.shapes[0]->texture->size(), QSize(64, 64));
    EXPECT_EQ(set.shapes[3]->hotspot, QPointF(1.5, 2.5));
}

} // namespace
} // namespace ostrel
