#pragma once
// What the road tests of a whole editor tab share: the settings' defaults as
// the application registers them at start, no export delivery left behind,
// and an export started the way a user starts one, through the tab's sheet.

#include "EditorViewFixture.h"
#include "chrome/ChromeTestSupport.h"

#include "chrome/EditorToolbar.h"
#include "chrome/ExportPanel.h"
#include "chrome/ExportRun.h"
#include "chrome/ToolbarButton.h"
#include "common/HangLimit.h"

#include <QString>
#include <QTest>

#include <gtest/gtest.h>

namespace ostrel::test {

class ExportRoadFixture : public EditorViewFixture {
protected:
    void SetUp() override
    {
        // The settings' defaults, as the application registers them at start.
        AppSettings::registerDefaults();
        EditorViewFixture::SetUp();
    }
    void TearDown() override
    {
        EditorView::installExportDelivery(nullptr);
        EditorViewFixture::TearDown();
    }

    // Opens the tab's export sheet from the toolbar and presses its primary
    // button for an MP4 at `fps`, 720p, low quality, without sound.
    static void exportThroughSheet(EditorView& view, int fps)
    {
        QTest::mouseClick(view.toolbar()->exportButton(), Qt::LeftButton);
        ExportPanel* sheet = view.exportSheet();
        ASSERT_TRUE(sheet);
        sheet->chooseContainer(ExportContainer::Mp4);
        sheet->chooseFps(fps);
        sheet->chooseResolution(720);
        sheet->chooseQuality(ExportQuality::Low);
        sheet->chooseIncludeAudio(false);
        sheet->pressPrimary();
    }

    // Waits for the export to end with its sheet gone, without an error, and
    // for the file to be revealed at `target`.
    static void waitForExportRevealed(EditorView& view, const FakeExportDelivery& delivery, const QString& target)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.exportRun().busy() && !view.exportSheet(); },
            test::hangLimitMs()));
        ASSERT_FALSE(view.exportRun().errorMessage()) << view.exportRun().errorMessage()->toStdString();
        ASSERT_EQ(delivery.revealed.back(), target);
    }
};

} // namespace ostrel::test
