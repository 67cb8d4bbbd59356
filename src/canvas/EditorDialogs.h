#pragma once
// The editor tab's sheets and its "Save preset" alert. The export and crop
// sheets are the least that their full views' interfaces ask for: the export
// sheet shows the tab's exporter, the crop sheet confirms or cancels a crop
// rectangle kept inside its bounds. Main thread only.

#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace ostrel {

class VideoExporter;

class ExportSheetStandIn {
public:
    // Opens the sheet over `parent`; `closed` runs when it is dismissed.
    static void open(QWidget* parent, VideoExporter& exporter, std::function<void()> closed);
};

class CropSheetStandIn {
public:
    static constexpr double minSide = 100;
    // The rectangle brought inside the bounds (the whole of `bounds` when it
    // has no width), with sides of at least minSide where the bounds allow.
    static QRectF limited(QRectF rect, QRectF bounds);
    static void open(QWidget* parent, QRectF bounds, QRectF initialCrop, std::function<void(QRectF)> confirmed,
                     std::function<void()> closed);
};

class PresetPrompt {
public:
    static inline const QString title = QStringLiteral("Save preset");
    static inline const QString message =
        QStringLiteral("Saves the look: background, frame, shadow, webcam, cursor and animation. Not the format, "
                       "and not the clip's content.");
    // The name typed when "Save" was chosen, none for "Cancel".
    static std::optional<QString> ask(QWidget* parent, const QString& name);
    // Tests answer the prompt without a window.
    static void setAnswerForTesting(std::function<std::optional<QString>(const QString& name)> answer);
};

} // namespace ostrel
