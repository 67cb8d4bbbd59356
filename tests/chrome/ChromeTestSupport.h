#pragma once
// Fakes and helpers for the chrome tests: a scripted exporter, a scripted
// save panel / file manager / clipboard, and saving screenshots under
// build/screenshots/chrome/.

#include "chrome/ExportBackend.h"
#include "chrome/ExportDelivery.h"
#include "common/BuildFolder.h"
#include "common/EventLoopWait.h"
#include "platform/desktop/AppSettings.h"
#include "uikit/Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace ostrel::test {

class FakeExportBackend : public ExportBackend {
public:
    bool isExporting() const override { return exporting; }
    double progress() const override { return progressValue; }
    std::optional<QString> errorMessage() const override { return error; }
    void exportMovie(const QString& input, const QString& output, const ExportSettings& settings) override
    {
        begin(input, output, settings, false);
    }
    void exportGif(const QString& input, const QString& output, const ExportSettings& settings) override
    {
        begin(input, output, settings, true);
    }
    // As the real exporter: the cancelled export answers a moment later.
    void cancel() override
    {
        ++cancels;
        if (exporting)
            QTimer::singleShot(0, this, [this] { finish(false); });
    }

    void setProgress(double value)
    {
        progressValue = value;
        emit stateChanged();
    }
    // Ends the export; a written one leaves a file at the output.
    void finish(bool written, std::optional<QString> message = std::nullopt)
    {
        if (!exporting)
            return;
        if (written) {
            QFile file(lastOutput);
            if (file.open(QIODevice::WriteOnly))
                file.write("exported");
        }
        exporting = false;
        error = message;
        emit stateChanged();
        emit finished(written);
    }

    bool exporting = false;
    double progressValue = 0;
    std::optional<QString> error;
    int starts = 0;
    int cancels = 0;
    bool lastWasGif = false;
    QString lastInput;
    QString lastOutput;
    ExportSettings lastSettings;

private:
    void begin(const QString& input, const QString& output, const ExportSettings& settings, bool gif)
    {
        ++starts;
        exporting = true;
        progressValue = 0;
        error.reset();
        lastInput = input;
        lastOutput = output;
        lastSettings = settings;
        lastWasGif = gif;
        emit stateChanged();
    }
};

class FakeExportDelivery : public ExportDelivery {
public:
    std::optional<QString> chooseTarget(QWidget*, const QString& suggestedName, const QString& folder,
                                        ExportContainer) override
    {
        askedName = suggestedName;
        askedFolder = folder;
        ++panels;
        return target;
    }
    void reveal(const QString& path) override { revealed.push_back(path); }
    bool copyFile(const QString& path) override
    {
        copied.push_back(path);
        return copySucceeds;
    }

    std::optional<QString> target;
    bool copySucceeds = true;
    int panels = 0;
    QString askedName;
    QString askedFolder;
    std::vector<QString> revealed;
    std::vector<QString> copied;
};

// Forgets the export choices and folder a test before may have stored, so
// each test starts from what a new user sees.
inline void forgetStoredExportChoices()
{
    for (const char* key : {"exportContainer", "exportFps", "exportResolution", "exportQuality", "exportDestination",
                            "exportIncludeAudio", "exportDirectory"})
        AppSettings::remove(QString::fromLatin1(key));
}

// A sheet's outermost pixels on every side are its edge: the separator
// colour over the sheet's surface, with no control drawn over it.
inline void expectSheetEdge(QWidget* sheet, const QColor& surface)
{
    const QImage image = sheet->grab().toImage();
    const QColor line = Theme::separator();
    const double a = line.alphaF();
    const auto blend = [&](double over, double under) { return int(std::lround(over * a + under * (1 - a))); };
    const QColor expected(blend(line.red(), surface.red()), blend(line.green(), surface.green()),
                          blend(line.blue(), surface.blue()));
    const int w = image.width() - 1;
    const int h = image.height() - 1;
    for (const QPoint p : {QPoint(0, h / 2), QPoint(w, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h), QPoint(0, 0)}) {
        const QColor seen = image.pixelColor(p);
        EXPECT_LE(std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green())
                      + std::abs(seen.blue() - expected.blue()),
                  6)
            << "at " << p.x() << "," << p.y() << ": " << seen.name().toStdString() << " for "
            << expected.name().toStdString();
    }
}

// Renders the widget at twice its size on its own background and saves it.
inline bool saveChromeScreenshot(QWidget* widget, const QString& name)
{
    const QString folder = ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER));
    QDir().mkpath(folder);
    widget->adjustSize();
    const qreal ratio = 2.0;
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(widget->palette().color(QPalette::Window));
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace ostrel::test
