/*
 * Builds the export and crop sheets and the preset name prompt. The two sheets share one setup:
 * they are window-modal, live on the heap, delete themselves when closed and report through
 * callbacks after open() has returned. The prompt instead blocks its caller in exec() and returns
 * the answer directly, unless a test has installed one.
 */
#include "canvas/EditorDialogs.h"

#include "export/VideoExporter.h"
#include "uikit/FButton.h"
#include "uikit/FButtonStyle.h"
#include "uikit/Theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace ostrel {
namespace {

// An empty function means that no answer is installed and the prompt shows its window.
std::function<std::optional<QString>(const QString&)>& presetAnswer()
{
    static std::function<std::optional<QString>(const QString&)> answer;
    return answer;
}

QDialog* sheet(QWidget* parent, const QString& title, std::function<void()> closed)
{
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setWindowModality(Qt::WindowModal);
    // finished follows accept, reject and closing the window alike, so `closed` runs on each of
    // these ways out. It is called unchecked and must not be empty.
    QObject::connect(dialog, &QDialog::finished, dialog, [closed = std::move(closed)] { closed(); });
    return dialog;
}

FButton* addButton(QBoxLayout* row, QWidget* parent, const QString& text, bool primary)
{
    auto* button = primary ? new FButton(std::make_unique<FPrimaryButtonStyle>(Theme::accent()), text, parent)
                           : new FButton(std::make_unique<FSecondaryButtonStyle>(), text, parent);
    row->addWidget(button);
    return button;
}

} // namespace

void ExportSheetStandIn::open(QWidget* parent, VideoExporter& exporter, std::function<void()> closed)
{
    QDialog* dialog = sheet(parent, QStringLiteral("Export"), std::move(closed));
    auto* column = new QVBoxLayout(dialog);
    auto* status = new QLabel(dialog);
    // Read once on opening; the label does not follow the exporter afterwards.
    status->setText(exporter.isExporting() ? QStringLiteral("Exporting…") : QStringLiteral("Ready to export"));
    column->addWidget(status);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QObject::connect(addButton(row, dialog, QStringLiteral("Close"), false), &QAbstractButton::clicked, dialog,
                     &QDialog::reject);
    column->addLayout(row);
    dialog->open();
}

// Sizes are settled before the position, because the furthest allowed x and y depend on them. In
// bounds of 1920 × 1080 at 0, 0, a rectangle of 50 × 300 at 1900, -20 becomes 100 × 300 at 1820,
// 0. Taking the smaller of minSide and the area's side keeps the lower limit of clamp from passing
// the upper one when the area is narrower than minSide.
QRectF CropSheetStandIn::limited(QRectF rect, QRectF bounds)
{
    const QRectF area = bounds.width() > 0 ? bounds : rect;
    const double width = std::clamp(rect.width(), std::min(minSide, area.width()), area.width());
    const double height = std::clamp(rect.height(), std::min(minSide, area.height()), area.height());
    const double x = std::clamp(rect.x(), area.left(), area.right() - width);
    const double y = std::clamp(rect.y(), area.top(), area.bottom() - height);
    return {x, y, width, height};
}

void CropSheetStandIn::open(QWidget* parent, QRectF bounds, QRectF initialCrop,
                            std::function<void(QRectF)> confirmed, std::function<void()> closed)
{
    QDialog* dialog = sheet(parent, QStringLiteral("Crop"), std::move(closed));
    // Fixed here for the life of the sheet: the label shows this limited rectangle and Confirm
    // hands back the same one, not `initialCrop`.
    const QRectF crop = limited(initialCrop, bounds);
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(new QLabel(QStringLiteral("%1 × %2 at %3, %4")
                                     .arg(crop.width())
                                     .arg(crop.height())
                                     .arg(crop.x())
                                     .arg(crop.y()),
                                 dialog));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QObject::connect(addButton(row, dialog, QStringLiteral("Cancel"), false), &QAbstractButton::clicked, dialog,
                     &QDialog::reject);
    QObject::connect(addButton(row, dialog, QStringLiteral("Confirm"), true), &QAbstractButton::clicked, dialog,
                     [dialog, crop, confirmed = std::move(confirmed)] {
                         // The crop is delivered before accept() emits finished, so the caller
                         // gets `confirmed` first and `closed` second. Cancel leads to `closed`
                         // alone.
                         confirmed(crop);
                         dialog->accept();
                     });
    column->addLayout(row);
    dialog->open();
}

std::optional<QString> PresetPrompt::ask(QWidget* parent, const QString& name)
{
    // An installed answer is returned as it is, so a test can also play "Cancel" by returning
    // none.
    if (presetAnswer())
        return presetAnswer()(name);
    // On the stack, since exec() returns only once the dialog is done; the field must still exist
    // when its text is read below.
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* column = new QVBoxLayout(&dialog);
    auto* heading = new QLabel(title, &dialog);
    heading->setFont(Theme::header());
    column->addWidget(heading);
    auto* text = new QLabel(message, &dialog);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* field = new QLineEdit(name, &dialog);
    field->setPlaceholderText(QStringLiteral("Name"));
    column->addWidget(field);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QObject::connect(addButton(row, &dialog, QStringLiteral("Cancel"), false), &QAbstractButton::clicked, &dialog,
                     &QDialog::reject);
    QObject::connect(addButton(row, &dialog, QStringLiteral("Save"), true), &QAbstractButton::clicked, &dialog,
                     &QDialog::accept);
    column->addLayout(row);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The text goes back as typed, neither trimmed nor checked, so it can be empty.
    return field->text();
}

void PresetPrompt::setAnswerForTesting(std::function<std::optional<QString>(const QString&)> answer)
{
    presetAnswer() = std::move(answer);
}

} // namespace ostrel
