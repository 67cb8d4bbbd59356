#include "captureflow/RegionField.h"

#include "uikit/IconSet.h"
#include "uikit/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace ostrel {

namespace {

constexpr int padding = 8;
constexpr int spacing = 5;
// The glyph is set as a 9-point medium symbol: a 9-point box, its lines as
// thick as that text's stems.
constexpr int iconSize = 9;
const qreal iconStroke = IconSet::strokeFor(iconSize, QFont::Medium);

} // namespace

RegionField::RegionField(const QString& icon, FFieldJoin join, QWidget* parent)
    : FieldBox(join, parent)
    , icon_(icon)
    , edit_(new QLineEdit(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(padding + iconSize + spacing, 0, padding, 0);
    layout->setSpacing(0);
    edit_->setFont(Theme::mono());
    edit_->setFrame(false);
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; border: none; padding: 0; }")
                             .arg(Theme::primaryText().name(QColor::HexArgb)));
    layout->addWidget(edit_);
    setFocusProxy(edit_);
    edit_->installEventFilter(this);
}

bool RegionField::eventFilter(QObject* watched, QEvent* event)
{
    // The line edit would pass Return on to its parents once it has
    // finished; the overlay behind would take it as the confirmation of
    // the area. Return here only applies the field.
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & ~Qt::KeypadModifier)) {
            emit submitted();
            return true;
        }
    }
    return FieldBox::eventFilter(watched, event);
}

void RegionField::paintEvent(QPaintEvent* event)
{
    FieldBox::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // On whole pixels: the arrows' shafts run through the box's middle,
    // which then falls on a pixel's centre and draws them sharp.
    IconSet::paint(painter, QRectF(padding, (height() - iconSize) / 2, iconSize, iconSize), icon_,
                   Theme::secondaryText(), iconStroke);
}

} // namespace ostrel

#include "moc_RegionField.cpp"
