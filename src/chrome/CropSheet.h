#pragma once
// The crop sheet: a still frame of the video at the playhead with the crop
// rectangle over it, dragged on the canvas or typed as size and position, an
// optional locked aspect ratio, Reset, Cancel and Confirm. Works in video
// pixels; nothing leaves the sheet until Confirm hands the rectangle to
// onConfirm. Return in a field commits that field only; Return elsewhere
// confirms and Escape cancels.
//
// The still frame is decoded on a worker thread; a frame that arrives after
// the sheet was closed is dropped. Main thread only.

#include "chrome/CropGeometry.h"

#include <QDialog>
#include <QRectF>
#include <QSizeF>

#include <functional>

class QLabel;
class QToolButton;

namespace ostrel {

class CropCanvas;
class CropField;
class FButton;

class CropSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr QSize sheetSize{820, 620};

    CropSheet(const QString& videoPath, QSizeF videoSize, QRectF cropBounds, double frameTime, QRectF initialCrop,
              std::function<void(const QRectF&)> onConfirm, QWidget* parent = nullptr);
    ~CropSheet() override;

    QRectF crop() const { return crop_; }
    const CropGeometry& geometry() const { return geometry_; }
    CropCanvas* canvas() const { return canvas_; }
    CropField* widthField() const { return width_; }
    CropField* heightField() const { return height_; }
    CropField* xField() const { return x_; }
    CropField* yField() const { return y_; }
    QString aspectTitle() const;
    CropGeometry::FieldTexts fieldTexts() const;

    // The toolbar's and the button row's actions.
    void chooseAspect(std::optional<double> aspect);
    void reset();
    void confirm();

    // The still frame, as the worker delivers it.
    void frameArrived(const QImage& frame);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setCrop(const QRectF& crop);
    void syncFields();
    void loadFrame(const QString& videoPath, double frameTime);

    CropGeometry geometry_;
    QRectF crop_;
    std::function<void(const QRectF&)> onConfirm_;
    CropCanvas* canvas_ = nullptr;
    CropField* width_ = nullptr;
    CropField* height_ = nullptr;
    CropField* x_ = nullptr;
    CropField* y_ = nullptr;
    QToolButton* aspectMenu_ = nullptr;
    FButton* confirm_ = nullptr;
};

} // namespace ostrel
