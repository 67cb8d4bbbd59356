#include "chrome/TabSheetBinding.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>

namespace ostrel {

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::Enter:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

TabSheetBinding* TabSheetBinding::bind(QDialog* sheet, QWidget* tab, std::function<void()> place)
{
    auto* binding = new TabSheetBinding(sheet, tab, std::move(place));
    // Modal to no window: the binding keeps its tab apart instead. (A sheet
    // modal to the window held up every tab, and the window's other work,
    // until it closed.)
    sheet->setModal(false);
    sheet->setWindowModality(Qt::NonModal);
    if (binding->place_)
        binding->place_();
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
    return binding;
}

TabSheetBinding::TabSheetBinding(QDialog* sheet, QWidget* tab, std::function<void()> place)
    : QObject(sheet)
    , sheet_(sheet)
    , tab_(tab)
    , place_(std::move(place))
{
    // Sees the tab's own hide and show too.
    qApp->installEventFilter(this);
}

TabSheetBinding::~TabSheetBinding()
{
    qApp->removeEventFilter(this);
}

bool TabSheetBinding::aimedAtTab(QObject* receiver) const
{
    if (!receiver->isWidgetType() || !tab_)
        return false;
    auto* widget = static_cast<QWidget*>(receiver);
    // isAncestorOf stays inside one window: the sheet, a window of its own,
    // is never part of its tab.
    return widget == tab_ || tab_->isAncestorOf(widget);
}

void TabSheetBinding::bringSheetForward()
{
    sheet_->raise();
    sheet_->activateWindow();
}

bool TabSheetBinding::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tab_) {
        if (event->type() == QEvent::Hide && sheet_->isVisible()) {
            hiddenWithTab_ = true;
            sheet_->hide();
        } else if (event->type() == QEvent::Show && hiddenWithTab_) {
            hiddenWithTab_ = false;
            if (place_)
                place_();
            sheet_->show();
            bringSheetForward();
        }
    }
    if (!isInput(event->type()) || !sheet_->isVisible() || !aimedAtTab(watched))
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        bringSheetForward();
    return true;
}

} // namespace ostrel

#include "moc_TabSheetBinding.cpp"
