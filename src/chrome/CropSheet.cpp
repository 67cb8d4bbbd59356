/*
 * Runs the crop dialog: number fields and a ratio menu above, the canvas in the middle, the
 * buttons below. Typed values, ratio choices and the reset ask the geometry for a new crop and
 * pass it to setCrop(), which updates canvas and fields together. Drags come the other way, from
 * the canvas through cropDragged. The sheet and the canvas work on the same geometry object, so a
 * ratio chosen in the menu also governs drags. The still frame is decoded on a worker thread and
 * handed to the canvas when it arrives.
 */
#include "chrome/CropSheet.h"

#include "chrome/ChromeRule.h"
#include "chrome/CropCanvas.h"
#include "chrome/CropField.h"
#include "chrome/SheetSetup.h"
#include "compose/compositor/FrameSnapshot.h"
#include "uikit/FButton.h"
#include "uikit/FButtonStyle.h"
#include "uikit/FieldCaption.h"
#include "uikit/Theme.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace ostrel {
namespace {

// A caption in the toolbar row, beside its fields: it takes the width its
// text needs (a caption above a column leaves the width to the column).
QLabel* makeToolbarCaption(const QString& text, QWidget* parent)
{
    QLabel* caption = makeFieldCaption(text, parent);
    caption->setFont(Theme::label());
    caption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return caption;
}

} // namespace

CropSheet::CropSheet(const QString& videoPath, QSizeF videoSize, QRectF cropBounds, double frameTime,
                     QRectF initialCrop, std::function<void(const QRectF&)> onConfirm, QWidget* parent)
    : QDialog(parent)
    , geometry_(videoSize, cropBounds)
    , onConfirm_(std::move(onConfirm))
{
    setUpSheet(this, QStringLiteral("Crop video"), Theme::windowBackground());
    setFixedSize(sheetSize);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(12, 12, 12, 12);
    toolbar->setSpacing(10);
    toolbar->addWidget(makeToolbarCaption(QStringLiteral("Size"), this));
    // The result is written back into the fields: with bounds 1920 wide and no ratio, a typed 5000
    // is clamped and the field then reads 1920. Width and height go through the same path, so with
    // a locked ratio either one changes the other.
    width_ = new CropField(QStringLiteral("W"), [this](double w) { setCrop(geometry_.withSize(crop_, w, {})); }, this);
    height_ = new CropField(QStringLiteral("H"), [this](double h) { setCrop(geometry_.withSize(crop_, {}, h)); }, this);
    toolbar->addWidget(width_);
    toolbar->addWidget(height_);
    toolbar->addWidget(makeVerticalRule(this, 18));

    aspectMenu_ = new QToolButton(this);
    aspectMenu_->setPopupMode(QToolButton::InstantPopup);
    aspectMenu_->setAutoRaise(true);
    aspectMenu_->setFont(Theme::labelMedium());
    // A borderless title in the primary text colour, without the arrow.
    aspectMenu_->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; background: transparent; }"
                                              "QToolButton::menu-indicator { image: none; width: 0; }")
                                   .arg(Theme::primaryText().name(QColor::HexArgb)));
    auto* menu = new QMenu(aspectMenu_);
    menu->addAction(QStringLiteral("Free"), this, [this] { chooseAspect(std::nullopt); });
    menu->addSeparator();
    // The label shown after a choice comes from the geometry's own preset list, so a ratio added
    // here but not there would read "Custom".
    const std::pair<const char*, double> ratios[] = {
        {"16:9", 16.0 / 9.0}, {"4:3", 4.0 / 3.0}, {"1:1", 1.0}, {"3:4", 0.75}, {"9:16", 0.5625}};
    for (const auto& [label, ratio] : ratios) {
        const double value = ratio;
        menu->addAction(QString::fromLatin1(label), this, [this, value] { chooseAspect(value); });
    }
    aspectMenu_->setMenu(menu);
    toolbar->addWidget(aspectMenu_);
    toolbar->addWidget(makeVerticalRule(this, 18));

    toolbar->addWidget(makeToolbarCaption(QStringLiteral("Position"), this));
    x_ = new CropField(QStringLiteral("Horizontal"),
                       [this](double x) { setCrop(geometry_.withPosition(crop_, x, {})); }, this);
    y_ = new CropField(QStringLiteral("Vertical"), [this](double y) { setCrop(geometry_.withPosition(crop_, {}, y)); },
                       this);
    toolbar->addWidget(x_);
    toolbar->addWidget(y_);
    toolbar->addStretch(1);
    auto* resetButton = new FButton(std::make_unique<FSecondaryButtonStyle>(), QStringLiteral("Reset"), this);
    connect(resetButton, &FButton::clicked, this, &CropSheet::reset);
    toolbar->addWidget(resetButton);
    column->addLayout(toolbar);
    column->addWidget(makeHorizontalRule(this));

    auto* canvasHolder = new QVBoxLayout;
    canvasHolder->setContentsMargins(0, 0, 0, 0); // the canvas keeps its own margin
    canvas_ = new CropCanvas(geometry_, this);
    // The canvas already holds this crop. syncFields() hands it back through setCrop(), which
    // emits nothing, so the exchange ends there.
    connect(canvas_, &CropCanvas::cropDragged, this, [this](const QRectF& crop) {
        crop_ = crop;
        syncFields();
    });
    canvasHolder->addWidget(canvas_);
    // The stretch gives the canvas the height that the toolbar, rules and buttons leave over.
    column->addLayout(canvasHolder, 1);
    column->addWidget(makeHorizontalRule(this));

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 12, 12, 12);
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* cancel = new FButton(std::make_unique<FSecondaryButtonStyle>(), QStringLiteral("Cancel"), this);
    connect(cancel, &FButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    confirm_ = new FButton(std::make_unique<FPrimaryButtonStyle>(Theme::accent()), QStringLiteral("Confirm"), this);
    confirm_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(confirm_, &FButton::clicked, this, &CropSheet::confirm);
    buttons->addWidget(confirm_);
    column->addLayout(buttons);

    // Needs the fields, the menu and the canvas, all of which syncFields() uses, so it comes after
    // they are built. No ratio is locked yet: the initial crop keeps its proportions unless
    // minSide or the bounds change them, and the menu starts at "Free".
    setCrop(geometry_.clampRect(initialCrop));
    loadFrame(videoPath, frameTime);
}

CropSheet::~CropSheet() = default;

QString CropSheet::aspectTitle() const
{
    return aspectMenu_->text();
}

CropGeometry::FieldTexts CropSheet::fieldTexts() const
{
    return {width_->text(), height_->text(), x_->text(), y_->text()};
}

// Stores the crop as given, without clamping, so callers pass rectangles that the geometry has
// already limited.
void CropSheet::setCrop(const QRectF& crop)
{
    crop_ = crop;
    canvas_->setCrop(crop_);
    syncFields();
}

void CropSheet::syncFields()
{
    // The fields show whole numbers while crop_ keeps its fractions; typing one value therefore
    // does not round the others.
    const CropGeometry::FieldTexts texts = geometry_.fieldTexts(crop_);
    width_->setText(texts.width);
    height_->setText(texts.height);
    x_->setText(texts.x);
    y_->setText(texts.y);
    aspectMenu_->setText(geometry_.aspectLabel());
    canvas_->setCrop(crop_);
}

void CropSheet::chooseAspect(std::optional<double> aspect)
{
    // applyAspect() locks the ratio before it returns the crop, so the title that setCrop()
    // refreshes already shows the new choice.
    setCrop(geometry_.applyAspect(crop_, aspect));
}

void CropSheet::reset()
{
    // Freed before setCrop(), which reads the ratio for the menu title. The full bounds need no
    // clamp, and with a ratio still locked they might not match it.
    geometry_.setAspect(std::nullopt);
    setCrop(geometry_.bounds());
}

void CropSheet::confirm()
{
    // Hands over the crop in video pixels, with its fractions, before the dialog closes. Cancel
    // goes to reject() and never calls this.
    if (onConfirm_)
        onConfirm_(crop_);
    accept();
}

void CropSheet::keyPressEvent(QKeyEvent* event)
{
    // Return confirms, as the sheet's default action; a field takes its own.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        confirm();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CropSheet::frameArrived(const QImage& frame)
{
    // A frame that comes after the sheet was closed has nowhere to go.
    if (!isVisible() || frame.isNull())
        return;
    // A null image was turned away above, so after a failed decode the placeholder and its spinner
    // stay and the crop can still be edited.
    canvas_->setFrame(frame);
}

void CropSheet::loadFrame(const QString& videoPath, double frameTime)
{
    // As a child of the sheet the watcher goes with it, so a decode that outlasts the sheet finds
    // no receiver.
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
        // Deletion waits for the event loop, so reading the result on the next line is still
        // valid.
        watcher->deleteLater();
        frameArrived(watcher->result());
    });
    // The worker captures copies of the path and time and nothing of the sheet, which may be
    // closed or destroyed while it runs. The finished signal brings the result back to the sheet's
    // thread.
    watcher->setFuture(
        QtConcurrent::run([videoPath, frameTime] { return FrameSnapshot::decodeFrame(videoPath, frameTime); }));
}

} // namespace ostrel

#include "moc_CropSheet.cpp"
