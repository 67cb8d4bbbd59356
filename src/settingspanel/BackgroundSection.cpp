/*
 * Ties the background rows to the editor model in both directions. An edit in a row calls a model
 * setter; the model's changed signal runs sync, which writes the stored values back into the rows
 * and shows those of the chosen kind. The rows are built once in the constructor and afterwards
 * only shown or hidden. Images come in through the drop zone or the file picker, and both ways end
 * in BackgroundImageChoice::apply.
 */
#include "settingspanel/BackgroundSection.h"

#include "editor/EditorModel.h"
#include "settingspanel/BackgroundDropZone.h"
#include "settingspanel/BackgroundImageCard.h"
#include "settingspanel/BackgroundImageChoice.h"
#include "settingspanel/GradientAngle.h"
#include "settingspanel/PanelLook.h"
#include "settingspanel/StoredRange.h"
#include "platform/desktop/PanelFolders.h"
#include "uikit/ColorRow.h"
#include "uikit/FButton.h"
#include "uikit/FButtonStyle.h"
#include "uikit/FSegmented.h"
#include "uikit/FSliderRow.h"
#include "uikit/FieldCaption.h"
#include "uikit/Tooltip.h"

#include <QFileDialog>
#include <QStandardPaths>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ostrel {

namespace {

// Blocks until the dialog is answered. Each extension is listed in lower and upper case, as in
// "*.png *.PNG", because some platforms match name filters by case.
std::optional<QString> askForImage(QWidget* parent)
{
    QStringList patterns;
    for (const QString& extension : BackgroundImageChoice::imageExtensions())
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    // Where the user keeps pictures, or where they last picked one.
    const QString key = QStringLiteral("backgroundImageDirectory");
    const QString path = QFileDialog::getOpenFileName(
        parent, QStringLiteral("Choose a background image"),
        PanelFolders::start(key, QStandardPaths::PicturesLocation),
        QStringLiteral("Images (%1)").arg(patterns.join(u' ')));
    // An empty path means the dialog was cancelled; leaving here keeps that from being passed on
    // as the last used folder.
    if (path.isEmpty())
        return std::nullopt;
    PanelFolders::remember(key, path);
    return path;
}

} // namespace

BackgroundSection::BackgroundSection(EditorModel* editor, QWidget* parent)
    : PanelSection(QStringLiteral("Background"), std::nullopt, false, parent)
    , editor_(editor)
    , picker_(askForImage)
{
    // Each item's id is the enum value as an int, which the handler casts back, so the order of
    // the items affects only how they are displayed.
    kind_ = new FSegmented({{int(BackgroundType::Color), QStringLiteral("Color")},
                            {int(BackgroundType::Gradient), QStringLiteral("Gradient")},
                            {int(BackgroundType::Image), QStringLiteral("Image")},
                            {int(BackgroundType::None), QStringLiteral("None")}},
                           int(editor->bgType()), {}, false, this);
    addRow(kind_);
    connect(kind_, &FSegmented::selectionChanged, this,
            [this](const QVariant& value) { editor_->setBgType(BackgroundType(value.toInt())); });

    color_ = new ColorRow(QStringLiteral("Color"), editor->bgColor(), false, FFieldJoin::None, this);
    addRow(color_);
    connect(color_, &ColorRow::colorChanged, this, [this](const QColor& c) { editor_->setBgColor(c); });

    // Holds the colour pair, the swap button and the angle in one widget, so that sync can show or
    // hide them together.
    gradient_ = new QWidget(this);
    auto* gradientRows = new QVBoxLayout(gradient_);
    gradientRows->setContentsMargins(0, 0, 0, 0);
    gradientRows->setSpacing(12);
    auto* colors = new QVBoxLayout;
    colors->setSpacing(8);
    auto* captionRow = new QHBoxLayout;
    captionRow->addWidget(makeFieldCaption(QStringLiteral("Colors"), gradient_), 1);
    swap_ = new FButton(std::make_unique<FAccessoryButtonStyle>(), QString(), gradient_);
    swap_->setSymbol(QStringLiteral("arrow.left.arrow.right"));
    swap_->setAccessibleName(QStringLiteral("Swap colors"));
    tooltip(swap_, QStringLiteral("Swap colors"), std::nullopt, 0, 0.5);
    captionRow->addWidget(swap_);
    colors->addLayout(captionRow);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(1);
    top_ = new ColorRow(QString(), editor->bgTop(), false, FFieldJoin::Leading, gradient_);
    bottom_ = new ColorRow(QString(), editor->bgBottom(), false, FFieldJoin::Trailing, gradient_);
    pair->addWidget(top_, 1, Qt::AlignTop);
    pair->addWidget(bottom_, 1, Qt::AlignTop);
    colors->addLayout(pair);
    gradientRows->addLayout(colors);
    angle_ = new FSliderRow({QStringLiteral("Angle"), -180, 180, QStringLiteral("°"), 0, std::nullopt, std::nullopt, true},
                            gradient_);
    gradientRows->addWidget(angle_);
    addRow(gradient_);
    connect(top_, &ColorRow::colorChanged, this, [this](const QColor& c) { editor_->setBgTop(c); });
    connect(bottom_, &ColorRow::colorChanged, this, [this](const QColor& c) { editor_->setBgBottom(c); });
    connect(swap_, &QAbstractButton::clicked, this, [this] {
        // Both colours are read before either is written. Writing the top first and then reading
        // it for the bottom would leave the same colour at both ends.
        const QColor top = editor_->bgTop();
        const QColor bottom = editor_->bgBottom();
        editor_->setBgTop(bottom);
        editor_->setBgBottom(top);
    });
    connect(angle_, &FSliderRow::valueEdited, this, [this](double value) {
        // The model is written only when storedWithin returns a value; otherwise the edit is
        // dropped and the stored angle stays.
        if (const auto stored = storedWithin(value, -180, 180))
            editor_->setBgAngle(*stored);
    });

    dropZone_ = new BackgroundDropZone(this);
    addRow(dropZone_);
    connect(dropZone_, &BackgroundDropZone::picked, this, &BackgroundSection::pickBackgroundImage);
    // A drop already names its file, so it skips the picker and goes straight to the check.
    connect(dropZone_, &BackgroundDropZone::imageDropped, this,
            [this](const QString& path) { BackgroundImageChoice::apply(*editor_, path); });
    card_ = new BackgroundImageCard(editor->bgImagePath(), this);
    addRow(card_);
    // An empty path clears the image. The sync that follows the model's change then puts the drop
    // zone back in place of the card.
    connect(card_, &BackgroundImageCard::removeRequested, this, [this] { editor_->setBackgroundImage(QString()); });
    // The row's range ends at 100, while the handler stores values up to 300, the same 300.0 that
    // is passed to the row here. Change the two together.
    blur_ = new FSliderRow({QStringLiteral("Blur"), 0, 100, QStringLiteral("px"), 0, 300.0, std::nullopt, false}, this);
    addRow(blur_);
    connect(blur_, &FSliderRow::valueEdited, this, [this](double value) {
        if (const auto stored = storedWithin(value, 0, 300))
            editor_->setBgImageBlurPx(*stored);
    });

    note_ = makePanelNote(QStringLiteral("Transparent background. Export as MOV (ProRes 4444 with alpha) to keep the "
                                         "alpha channel."),
                          this);
    addRow(note_);

    // Connected once all rows exist, because sync touches every one of them. The direct call sets
    // the first visibility without waiting for a change.
    connect(editor_, &EditorModel::changed, this, &BackgroundSection::sync);
    sync();
}

void BackgroundSection::pickBackgroundImage()
{
    // setFilePicker may have stored an empty function, and calling one would throw.
    if (!picker_)
        return;
    // The top-level window is handed over as the parent, so the dialog belongs to the window and
    // not to this section. A cancelled pick changes nothing.
    if (const auto path = picker_(window()))
        BackgroundImageChoice::apply(*editor_, *path);
}

void BackgroundSection::sync()
{
    const BackgroundType kind = editor_->bgType();
    kind_->setSelection(int(kind));
    color_->setVisible(kind == BackgroundType::Color);
    color_->setColor(editor_->bgColor());
    gradient_->setVisible(kind == BackgroundType::Gradient);
    top_->setColor(editor_->bgTop());
    bottom_->setColor(editor_->bgBottom());
    // The slider covers only -180 to 180, so a stored 270 has to be passed on as -90.
    angle_->setValue(foldedGradientAngle(editor_->bgAngle()));
    const bool image = kind == BackgroundType::Image;
    const bool hasImage = !editor_->bgImagePath().isEmpty();
    // With the Image kind chosen, exactly one of drop zone and card is visible, depending on
    // whether a path is set; with another kind both are hidden.
    dropZone_->setVisible(image && !hasImage);
    card_->setVisible(image && hasImage);
    // setPath decodes the file, and sync runs at every model change. Without the comparison each
    // step of a slider drag would read the picture again.
    if (hasImage && card_->path() != editor_->bgImagePath())
        card_->setPath(editor_->bgImagePath());
    blur_->setVisible(image && hasImage);
    blur_->setValue(editor_->bgImageBlurPx());
    note_->setVisible(kind == BackgroundType::None);
}

} // namespace ostrel

#include "moc_BackgroundSection.cpp"
