/*
 * Shows the selection model's area as four pixel fields, an aspect dropdown and a start button,
 * and passes the user's input to the controller. A typed value runs through commit, which parses
 * it, hands it to updateField and then calls syncFields to show what the model now holds. The
 * model's changed signal leads to syncFields too, so the widgets also follow changes made
 * elsewhere. The panel keeps no copy of the area: the fields' text is the only state of its own,
 * with each line edit's modified flag marking what is not applied yet.
 */
#include "captureflow/RegionPanel.h"

#include "captureflow/CaptureSelectionController.h"
#include "captureflow/RegionField.h"
#include "captureflow/SelectionModel.h"
#include "captureflow/SelectionView.h"
#include "uikit/FButton.h"
#include "uikit/DisabledDimming.h"
#include "uikit/FButtonStyle.h"
#include "uikit/FDropdown.h"
#include "uikit/SectionHeader.h"
#include "uikit/TextLook.h"
#include "uikit/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace ostrel {

namespace {

QString labelFor(AspectRatio ratio)
{
    switch (ratio) {
    case AspectRatio::Free: return QStringLiteral("Free");
    case AspectRatio::R16_9: return QStringLiteral("16:9");
    case AspectRatio::R4_3: return QStringLiteral("4:3");
    case AspectRatio::R3_2: return QStringLiteral("3:2");
    case AspectRatio::R1_1: return QStringLiteral("1:1");
    case AspectRatio::R9_16: return QStringLiteral("9:16");
    }
    return {};
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    setTextLook(*label, Theme::fieldLabel(), Theme::secondaryText());
    return label;
}

} // namespace

std::optional<double> RegionPanel::parsePixels(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[ \\t]*([+]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+))[ \\t]*$"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    // The pattern sets no limit on length, so a run of digits too large for a double still has to
    // be turned away here.
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

RegionPanel::RegionPanel(SelectionModel& model, CaptureSelectionController& controller, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , controller_(controller)
{
    setObjectName(QStringLiteral("RegionPanel"));
    setFixedWidth(220);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(new SectionHeader(QStringLiteral("Area"), this));

    // A title and what it names sit closer together than the groups do.
    auto titled = [&](const QString& title) {
        // The column is returned so that the caller can put its controls under the caption. Groups
        // stand in the panel in the order of these calls.
        auto* column = new QVBoxLayout;
        column->setSpacing(8);
        column->addWidget(caption(title, this));
        layout->addLayout(column);
        return column;
    };
    auto group = [&](const QString& title, selection::RectField first, selection::RectField second) {
        QVBoxLayout* column = titled(title);
        auto* row = new QHBoxLayout;
        row->setSpacing(1);
        for (selection::RectField which : {first, second}) {
            const bool leading = which == first;
            // Each pair runs across then down: width and height, x and y.
            auto* box = new RegionField(leading ? QStringLiteral("arrow.left.and.right") : QStringLiteral("arrow.up.and.down"),
                                        leading ? FFieldJoin::Leading : FFieldJoin::Trailing, this);
            QLineEdit* edit = box->edit();
            edit->setAccessibleName(title + (leading ? QStringLiteral(" 1") : QStringLiteral(" 2")));
            // Indexed by the enum's value: syncFields fills the same array as x, y, width, height,
            // so RectField has to number them 0 to 3 in that order.
            fields_[int(which)] = edit;
            // RegionField swallows a plain Return before the line edit sees it, so editingFinished
            // does not come for that key and this signal has to commit instead.
            connect(box, &RegionField::submitted, this, [this, which] { commit(which); });
            // A field that loses the keyboard once its overlay has closed (the
            // overlay waits to be deleted) has no selection left to commit to.
            connect(edit, &QLineEdit::editingFinished, this, [this, which] {
                if (isVisible())
                    commit(which);
            });
            row->addWidget(box);
        }
        column->addLayout(row);
    };
    group(QStringLiteral("Size"), selection::RectField::Width, selection::RectField::Height);
    group(QStringLiteral("Position"), selection::RectField::X, selection::RectField::Y);

    QVBoxLayout* aspectColumn = titled(QStringLiteral("Aspect ratio"));
    FDropdown::Section locks;
    // The first string is the entry's value, which aspectRatioFromString reads back when it is
    // chosen; the second is only the text shown.
    for (AspectRatio ratio : allAspectRatios)
        locks.emplace_back(QString::fromLatin1(toString(ratio).data(), qsizetype(toString(ratio).size())), labelFor(ratio));
    aspect_ = new FDropdown({locks}, QStringLiteral("free"), {}, QSizeF(16, 13), this);
    connect(aspect_, &FDropdown::selectionChanged, this, [this](const QVariant& value) {
        const std::optional<AspectRatio> ratio = aspectRatioFromString(value.toString().toStdString());
        if (ratio)
            controller_.setAspect(*ratio);
    });
    aspectColumn->addWidget(aspect_);

    start_ = new FButton(std::make_unique<FPrimaryButtonStyle>(Theme::accent()), QStringLiteral("Start recording"), this);
    connect(start_, &QAbstractButton::clicked, this, [this] { controller_.confirm(); });
    layout->addWidget(start_);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 89));
    setGraphicsEffect(shadow);

    connect(&model_, &SelectionModel::changed, this, [this] { syncFields(); });
    // The first fill has to wait until here, as it reaches through the fields, the dropdown and
    // the button.
    syncFields();
    adjustSize();
}

RegionPanel::~RegionPanel()
{
    // QWidget's destructor takes the focus from a field that still has it,
    // which finishes its editing; by then this is no longer a RegionPanel and
    // the selection it would commit to may be gone, so nothing is committed.
    for (QLineEdit* edit : fields_)
        disconnect(edit, nullptr, this, nullptr);
}

QLineEdit* RegionPanel::field(selection::RectField which) const
{
    return fields_[int(which)];
}

void RegionPanel::commitTyped()
{
    for (selection::RectField which :
         {selection::RectField::X, selection::RectField::Y, selection::RectField::Width, selection::RectField::Height}) {
        // Typing sets the modified flag and setText clears it, so a field last written by
        // syncFields is skipped.
        if (field(which)->isModified())
            commit(which);
    }
}

void RegionPanel::commit(selection::RectField which)
{
    // Cleared by hand because syncFields leaves a field alone when its text already matches; the
    // flag would otherwise survive and commitTyped would apply the value again.
    field(which)->setModified(false);
    const std::optional<double> pixels = parsePixels(field(which)->text());
    // Text that is no number is dropped, and the field goes back to the model's value.
    if (!pixels) {
        syncFields();
        return;
    }
    controller_.updateField(which, *pixels);
    // Called directly, so that typed text such as "0100" gives way to the model's number whether
    // or not the model signals a change.
    syncFields();
}

void RegionPanel::syncFields()
{
    // The model's values times its scale give pixels, rounded to whole ones: 100.5 at a scale of 2
    // shows as 201, and 33.3 at 1.5 as 50.
    const auto text = [this](double points) {
        return QString::number(std::llround(points * model_.scale));
    };
    const std::optional<QRectF>& rect = model_.rect;
    // Without an area all four fields are empty, and committing an empty field changes nothing
    // since it does not parse.
    const QString values[4] = {
        rect ? text(rect->x()) : QString(), rect ? text(rect->y()) : QString(),
        rect ? text(rect->width()) : QString(), rect ? text(rect->height()) : QString()};
    for (int i = 0; i < 4; ++i) {
        // setText moves the cursor to the end and clears the undo history, so a field that already
        // shows the right number is left untouched.
        if (fields_[i]->text() != values[i])
            fields_[i]->setText(values[i]);
    }
    const QString aspect = QString::fromLatin1(toString(model_.aspect).data(), qsizetype(toString(model_.aspect).size()));
    if (aspect_->selection().toString() != aspect)
        aspect_->setSelection(aspect);
    // The dimming is touched only when the state flips. A new button is enabled, so the first sync
    // fades it if there is nothing to confirm.
    if (start_->isEnabled() != model_.canConfirm) {
        start_->setEnabled(model_.canConfirm);
        // Without an area to record it shows as unavailable, faded whole.
        applyDisabledDimming(start_, 0.4);
    }
}

void RegionPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The pen is 1 wide and centred on the path, so the path runs half a unit inside: at a width
    // of 220 it goes from 0.5 to 219.5 and the border fills the outermost unit without being cut
    // off.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(card, Theme::pick(0xFFFFFF, 0x151515));
    painter.setPen(QPen(Theme::pick(0xE8E8E8, 0x282828), 1));
    painter.drawPath(card);
}

} // namespace ostrel

#include "moc_RegionPanel.cpp"
