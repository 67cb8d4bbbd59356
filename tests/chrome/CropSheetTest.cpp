/*
 * Drives the crop sheet as a user would, by typing in its fields, pressing Return and dragging on
 * its canvas, and checks that the crop, the field texts and the ratio title stay in step. The
 * fixture opens a sheet and collects the rectangles it hands back, so a test can tell confirming
 * from cancelling. Field edits take effect on Return, while drags change the crop directly. The
 * still picture comes separately and later, so the tests that need one wait for it.
 */
#include "ChromeTestSupport.h"
#include "chrome/CropCanvas.h"
#include "chrome/CropField.h"
#include "chrome/CropSheet.h"
#include "common/TempDir.h"
#include "export/MediaFixtures.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

class CropSheetTest : public ::testing::Test {
protected:
    // The default path names no real movie, so most tests run on the placeholder instead of a
    // picture. The bounds are worked out from the video size and the device flag, as in the
    // geometry tests.
    std::unique_ptr<CropSheet> open(QSizeF video, bool device, QRectF initial, const QString& path = "/missing.mov")
    {
        // The callback writes into the fixture, so the sheet must not outlive it; the tests keep
        // it in a local pointer, which goes first.
        auto sheet = std::make_unique<CropSheet>(path, video, CropGeometry::boundsFor(video, device), 0.5, initial,
                                                 [this](const QRectF& r) { confirmed.push_back(r); });
        sheet->show();
        return sheet;
    }

    std::vector<QRectF> confirmed;
};

TEST_F(CropSheetTest, OpensOnTheEditorsCropInsideTheBounds)
{
    auto sheet = open({1920, 1080}, false, {0, 0, 1920, 1080});
    EXPECT_EQ(sheet->fieldTexts(), (CropGeometry::FieldTexts{"1920", "1080", "0", "0"}));
    EXPECT_EQ(sheet->aspectTitle(), "Free");
    EXPECT_FALSE(sheet->canvas()->hasFrame());
    test::saveChromeScreenshot(sheet.get(), "crop-sheet-placeholder");
    // Its surface is the inspector's: the edge keeps it apart from it.
    test::expectSheetEdge(sheet.get(), Theme::windowBackground());

    auto device = open({1170, 2532}, true, {0, 0, 1170, 2532});
    // Positions are shown relative to the bounds: the crop starts at 4, 4 in the video, yet the
    // fields read 0. The size is 1170 - 8 = 1162 by 2532 - 8 = 2524.
    EXPECT_EQ(device->fieldTexts(), (CropGeometry::FieldTexts{"1162", "2524", "0", "0"}));
    device->confirm();
    ASSERT_EQ(confirmed.size(), 1u);
    // The confirmed rectangle is in video coordinates, so the 4 pixel offset the fields hide has
    // to be in it.
    const auto f = CropGeometry::fractionsFromRect({1170, 2532}, confirmed[0]);
    EXPECT_DOUBLE_EQ(f.left, 4.0 / 1170);
    EXPECT_DOUBLE_EQ(f.top, 4.0 / 2532);
}

// The toolbar reads "Size" before W and H and "Position" before Horizontal
// and Vertical, each caption whole, all of the row inside the sheet.
TEST_F(CropSheetTest, TheToolbarShowsItsCaptionsBeforeTheirFields)
{
    auto sheet = open({1920, 1080}, false, {0, 0, 1920, 1080});
    // Visibility and positions mean something only once the sheet is on the screen and laid out.
    ASSERT_TRUE(test::waitUntil([&] { return sheet->widthField()->isVisible(); }));
    const std::pair<const char*, QWidget*> captions[] = {{"Size", sheet->widthField()},
                                                         {"Position", sheet->xField()}};
    for (const auto& [text, field] : captions) {
        QLabel* caption = nullptr;
        for (QLabel* label : sheet->findChildren<QLabel*>())
            if (label->text() == QString::fromLatin1(text))
                caption = label;
        // The test stops here if no label has that text, since the following checks read through
        // the pointer.
        ASSERT_NE(caption, nullptr) << text;
        EXPECT_TRUE(caption->isVisible()) << text;
        // A label narrower than its text would be cut off, so its width is compared with what the
        // font needs.
        EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text())) << text;
        // The caption and the field may have different parents, so both are mapped to the sheet
        // before their positions are compared.
        const QRect shown(caption->mapTo(sheet.get(), QPoint(0, 0)), caption->size());
        EXPECT_LE(shown.right(), field->mapTo(sheet.get(), QPoint(0, 0)).x()) << text << " stands before its field";
    }
    const QRect vertical(sheet->yField()->mapTo(sheet.get(), QPoint(0, 0)), sheet->yField()->size());
    EXPECT_TRUE(sheet->rect().contains(vertical)) << "the row fits the sheet";
    test::saveChromeScreenshot(sheet.get(), "crop-sheet-toolbar");
}

TEST_F(CropSheetTest, ReturnInAFieldCommitsOnlyThatField)
{
    auto sheet = open({1920, 1080}, false, {0, 0, 1920, 1080});
    sheet->chooseAspect(16.0 / 9.0);
    QLineEdit* width = sheet->widthField()->edit();
    width->setText("800");
    QTest::keyClick(width, Qt::Key_Return);
    // The 16:9 lock turns the typed 800 into a height of 450. The next two checks show that Return
    // was used up by the field and did not also confirm the sheet.
    EXPECT_EQ(sheet->crop(), QRectF(0, 0, 800, 450));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(confirmed.empty());

    // Text that is no number stays as typed and changes nothing.
    width->setText("wide");
    QTest::keyClick(width, Qt::Key_Return);
    EXPECT_EQ(width->text(), "wide");
    EXPECT_EQ(sheet->crop(), QRectF(0, 0, 800, 450));

    // Typing in H without Return, then committing Horizontal, rewrites H.
    sheet->heightField()->edit()->setText("300");
    sheet->xField()->edit()->setText("5000");
    QTest::keyClick(sheet->xField()->edit(), Qt::Key_Return);
    // The uncommitted 300 is discarded and not applied: the height is still 450, and x stops at
    // 1920 - 800 = 1120.
    EXPECT_EQ(sheet->crop(), QRectF(1120, 0, 800, 450));
    EXPECT_EQ(sheet->fieldTexts(), (CropGeometry::FieldTexts{"800", "450", "1120", "0"}));

    sheet->chooseAspect(0.5625);
    EXPECT_EQ(sheet->aspectTitle(), "9:16");
    // A reset clears the ratio as well as the crop; otherwise the full 1920 by 1080 could not be
    // reached under 9:16.
    sheet->reset();
    EXPECT_EQ(sheet->aspectTitle(), "Free");
    EXPECT_EQ(sheet->crop(), QRectF(0, 0, 1920, 1080));

    // Return outside the fields confirms.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_EQ(confirmed.size(), 1u);
}

TEST_F(CropSheetTest, DraggingAHandleResizesAndTheFieldsFollow)
{
    auto sheet = open({1920, 1080}, false, {0, 0, 1920, 1080});
    CropCanvas* canvas = sheet->canvas();
    const QPoint margin(CropCanvas::margin, CropCanvas::margin);
    // Handle points are given without the canvas margin, which mouse positions include. The first
    // handle is the top left one, and 2 pixels further in is still within its grip.
    const QPoint corner = canvas->handlePoints()[0].toPoint() + margin + QPoint(2, 2);
    QTest::mousePress(canvas, Qt::LeftButton, {}, corner);
    ASSERT_TRUE(canvas->drag());
    QTest::mouseMove(canvas, corner + QPoint(80, 60));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, corner + QPoint(80, 60));
    EXPECT_FALSE(canvas->drag());
    // The exact crop depends on how large the canvas shows the video, so the checks use what holds
    // at any scale: the left edge moved in, and the right and bottom edges stayed.
    const QRectF crop = sheet->crop();
    EXPECT_GT(crop.x(), 0);
    EXPECT_DOUBLE_EQ(crop.right(), 1920);
    EXPECT_DOUBLE_EQ(crop.bottom(), 1080);
    EXPECT_EQ(sheet->fieldTexts(), sheet->geometry().fieldTexts(crop));

    EXPECT_EQ(CropCanvas::cursorFor(std::nullopt), Qt::ArrowCursor);
    EXPECT_EQ(CropCanvas::cursorFor(CropZone{0, 0, true}), Qt::OpenHandCursor);
    EXPECT_EQ(CropCanvas::cursorFor(CropZone{1, -1, false}), Qt::SizeBDiagCursor);
    EXPECT_EQ(CropCanvas::cursorFor(CropZone{0, 1, false}), Qt::SizeVerCursor);

    // Cancel hands nothing back.
    sheet->reject();
    EXPECT_TRUE(confirmed.empty());
}

TEST_F(CropSheetTest, TheStillFrameArrivesAndALateOneIsDropped)
{
    test::TempDir dir;
    const QString movie = dir.file("clip.mp4");
    // The movie has the same 320 by 180 size that the sheet is told, so the picture and the crop
    // share coordinates.
    ASSERT_TRUE(test::makeColourMovie(movie, {"red", "blue"}, 320, 180, 30, 2.0));
    auto sheet = open({320, 180}, false, {40, 20, 200, 120}, movie);
    // The picture is loaded while the event loop runs, so it cannot be expected straight after
    // opening.
    ASSERT_TRUE(test::waitUntil([&] { return sheet->canvas()->hasFrame(); }));
    test::saveChromeScreenshot(sheet.get(), "crop-sheet");

    auto closed = open({320, 180}, false, {0, 0, 320, 180});
    closed->reject();
    QImage frame(320, 180, QImage::Format_RGBA8888);
    frame.fill(Qt::green);
    // Handing the picture over directly stands for a load that ends after the sheet was closed,
    // without depending on timing.
    closed->frameArrived(frame);
    EXPECT_FALSE(closed->canvas()->hasFrame());
}

} // namespace
} // namespace ostrel
