/*
 * Pairs a small fixed-size icon with a label that wraps, and sets symbol, wording and tint in one
 * call.
 */
#include "chrome/ExportNote.h"

#include "uikit/IconSet.h"
#include "uikit/Theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace ostrel {

ExportNote::ExportNote(QWidget* parent)
    : QWidget(parent)
    , icon_(new QLabel(this))
    , text_(new QLabel(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    icon_->setFixedSize(14, 14);
    text_->setWordWrap(true);
    text_->setFont(Theme::label());
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addWidget(text_, 1);
}

void ExportNote::setNote(const QString& symbol, const QString& text)
{
    // Kept for symbol(), as the icon label holds only the drawn pixmap.
    symbol_ = symbol;
    const QColor colour = Theme::secondaryText();
    // Colour and pixel ratio are read at this moment, so a later change of either shows only after
    // the next call.
    icon_->setPixmap(IconSet::pixmap(symbol, QSize(12, 12), colour, devicePixelRatioF()));
    QPalette palette = text_->palette();
    palette.setColor(QPalette::WindowText, colour);
    text_->setPalette(palette);
    text_->setText(text);
}

QString ExportNote::text() const
{
    return text_->text();
}

} // namespace ostrel

#include "moc_ExportNote.cpp"
