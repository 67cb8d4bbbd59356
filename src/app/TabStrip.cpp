#include "app/TabStrip.h"

#include "app/EditorTabsModel.h"
#include "app/ShellColors.h"
#include "app/TabItem.h"
#include "uikit/Tooltip.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWindow>

namespace ostrel {

TabStrip::TabStrip(EditorTabsModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName("tabStrip");
    setFixedHeight(barHeight);
    row_ = new QHBoxLayout(this);
    // The leading space, then the row's own 6 px: the first tab begins 16 px
    // from the strip's edge.
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(6);
    auto* plus = new QToolButton(this);
    plus->setObjectName("newRecordingTab");
    plus->setText(QStringLiteral("+"));
    plus->setFixedSize(30, 30);
    plus->setAutoRaise(true);
    tooltip(plus, QStringLiteral("New recording"), QKeySequence(QKeySequence::New).toString(QKeySequence::NativeText),
            0, 0.5);
    plus->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 15px; border: none; }")
                            .arg(shell::css(shell::secondaryText())));
    connect(plus, &QToolButton::clicked, this, [this] {
        if (onNewRecording)
            onNewRecording();
    });
    plus_ = plus;
    connect(&model_, &EditorTabsModel::tabsChanged, this, &TabStrip::rebuild);
    connect(&model_, &EditorTabsModel::selectionChanged, this, &TabStrip::rebuild);
    rebuild();
}

void TabStrip::rebuild()
{
    // An item may be what asked for this (a click on it), so it goes
    // later; it leaves the strip now, as a question's loop may run before
    // it goes and the strip must not show the old tabs under the new.
    for (TabItem* item : std::as_const(items_)) {
        item->hide();
        item->deleteLater();
    }
    items_.clear();
    while (QLayoutItem* item = row_->takeAt(0))
        delete item;
    row_->addSpacing(leadingSpace + row_->spacing());
    for (const EditorTabsModel::Tab& tab : model_.tabs()) {
        auto* item = new TabItem(tab.title(), tab.recording, model_.selectedID() == tab.id, this);
        const QUuid id = tab.id;
        connect(item, &TabItem::selectRequested, this, [this, id] { model_.select(id); });
        connect(item, &TabItem::closeRequested, this, [this, id] {
            if (onCloseTab)
                onCloseTab(id);
        });
        row_->addWidget(item, 0, Qt::AlignVCenter);
        items_.append(item);
    }
    row_->addWidget(plus_, 0, Qt::AlignVCenter);
    row_->addStretch(1);
}

void TabStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), shell::panelSurface());
    painter.fillRect(QRect(0, height() - 1, width(), 1), shell::separator());
}

void TabStrip::mousePressEvent(QMouseEvent* event)
{
    // Empty parts of the strip move the window, as a title bar would.
    if (event->button() == Qt::LeftButton && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
}

} // namespace ostrel

#include "moc_TabStrip.cpp"
