/*
 * Shows a dark popup of choices and embedded controls beside the button that opens it. The owner
 * fills it with addRow(), addWidget() and the like, then calls popup(). Mouse and keyboard meet in
 * setCurrent(), which marks a row, and choose(), which runs its action and then closes the menu or
 * refreshes its rows. stops_ holds the keyboard's order through rows and controls together. The
 * menu deletes itself when closed, so a pointer kept to it must be guarded.
 */
#include "captureflow/DeviceMenu.h"

#include "captureflow/PhoneOutlineIcon.h"
#include "uikit/IconSet.h"
#include "uikit/TextLook.h"
#include "uikit/Theme.h"
#include "uikit/TranslucencyFallback.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace ostrel {

namespace {

constexpr int menuCornerRadius = 10;
constexpr int rowCornerRadius = 8;
constexpr int rowSpacing = 2;
constexpr int glyphSpacing = 9;
constexpr int labelMinimumGap = 4;
constexpr int glyphPoints = 13;
constexpr int checkPoints = 11;
constexpr int phonePoints = 14;
// The symbols are set as text: the row's glyph at 12 points medium, the
// check mark at 10 points semibold. Their lines are as thick as its stems.
const qreal glyphStroke = IconSet::strokeFor(12, QFont::Medium);
const qreal checkStroke = IconSet::strokeFor(10, QFont::DemiBold);
constexpr int gapToAnchor = 6;

// The menu is dark in both appearances: its text takes the dark colours.
const QColor primaryText = Theme::white(0.92);
const QColor secondaryText = Theme::white(0.52);
const QColor menuFill(38, 38, 41);

class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent)
    {
        // One line with 5 above and below it, 11 in all; paintEvent() draws the line at 5.
        setFixedHeight(1 + 2 * 5);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 5, width(), 1), Theme::white(0.12));
    }
};

} // namespace

// One row, painted from the menu's description of it.
class DeviceMenuRowView : public QWidget {
public:
    DeviceMenuRowView(DeviceMenu* menu, int index)
        : QWidget(menu)
        , menu_(menu)
        , index_(index)
    {
        setFixedHeight(DeviceMenu::rowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Looked up by index at each paint: addRow() can reallocate rows_, so a kept reference
        // would dangle, while rows are only appended and the index holds.
        const DeviceMenu::Row& row = menu_->rows_[std::size_t(index_)];
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!row.enabled)
            painter.setOpacity(0.5);
        // The accent fill wins over the current-row tint, so a filled row looks the same whether
        // or not it is current.
        const bool filled = row.selected && row.highlight;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), rowCornerRadius, rowCornerRadius);
        if (filled)
            painter.fillPath(shape, Theme::accent());
        else if (menu_->current_ == index_)
            painter.fillPath(shape, Theme::white(0.07));
        const QColor ink = filled ? QColor(Qt::white) : primaryText;
        int x = DeviceMenu::rowPadding;
        const int checkLeft = width() - DeviceMenu::rowPadding - DeviceMenu::checkFrame;
        if (!row.glyph.isEmpty()) {
            const QRectF frame(x + (DeviceMenu::glyphFrame - glyphPoints) / 2.0, (height() - glyphPoints) / 2.0,
                               glyphPoints, glyphPoints);
            // A device is the bar's own phone outline, as on its picker.
            if (row.glyph == QLatin1String("iphone"))
                PhoneOutlineIcon::paint(painter, frame.center(), phonePoints, ink);
            else
                IconSet::paint(painter, frame, row.glyph, ink, glyphStroke);
            x += DeviceMenu::glyphFrame + glyphSpacing;
        }
        // The label gives way to the check mark's place, never the reverse.
        const int labelRight = checkLeft - glyphSpacing - labelMinimumGap - glyphSpacing;
        painter.setFont(Theme::label());
        painter.setPen(ink);
        const QString text =
            painter.fontMetrics().elidedText(row.label, Qt::ElideRight, std::max(0, labelRight - x));
        painter.drawText(QRect(x, 0, std::max(0, labelRight - x), height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        if (row.selected) {
            const QRectF check(checkLeft + (DeviceMenu::checkFrame - checkPoints) / 2.0,
                               (height() - checkPoints) / 2.0, checkPoints, checkPoints);
            IconSet::paint(painter, check, QStringLiteral("checkmark"), ink, checkStroke);
        }
    }

    void enterEvent(QEnterEvent*) override { menu_->setCurrent(index_); }

    void leaveEvent(QEvent*) override
    {
        // Clears the mark only if it is still this row's; the keyboard may have moved it elsewhere
        // while the pointer rested here.
        if (menu_->current_ == index_)
            menu_->setCurrent(-1);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The row that took the press also gets the release, so letting go outside it cancels the
        // choice. choose() may close the menu, so nothing follows it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            menu_->choose(index_);
    }

private:
    DeviceMenu* menu_;
    int index_;
};

DeviceMenu::DeviceMenu(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , layout_(new QVBoxLayout(this))
    , translucency_(new TranslucencyFallback(this, [this] { return outline(); }))
{
    setObjectName(QStringLiteral("DeviceMenu"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setSpacing(rowSpacing);
    // Ties the menu's size to its content, so it follows what is added.
    layout_->setSizeConstraint(QLayout::SetFixedSize);
    setFixedWidth(menuWidth);
    setFont(Theme::label());
}

int DeviceMenu::addRow(Row row)
{
    // The same index addresses rows_ and rowViews_, so both must grow together.
    const int index = int(rows_.size());
    rows_.push_back(std::move(row));
    auto* view = new DeviceMenuRowView(this, index);
    view->setFixedWidth(menuWidth - 2 * padding);
    // Read from rows_, because the parameter has been moved from.
    view->setAccessibleName(rows_.back().label);
    rowViews_.push_back(view);
    layout_->addWidget(view);
    // A disabled row gets its stop too; moveCurrent() passes over it for as long as it is
    // disabled. Dividers and section labels get none.
    stops_.push_back(index);
    return index;
}

void DeviceMenu::addDivider()
{
    auto* divider = new Divider(this);
    divider->setFixedWidth(menuWidth - 2 * padding);
    layout_->addWidget(divider);
}

QLabel* DeviceMenu::sectionLabel(const QString& title, QWidget* parent)
{
    auto* label = new QLabel(title, parent);
    setTextLook(*label, Theme::fieldLabel(), secondaryText);
    label->setContentsMargins(rowPadding, 4, 0, 2);
    return label;
}

void DeviceMenu::addSectionLabel(const QString& title)
{
    layout_->addWidget(sectionLabel(title, this));
}

// The menu takes over the widget as its child. Its controls are collected here once, so one added
// to the widget later is not reached by the menu's keys.
void DeviceMenu::addWidget(QWidget* widget)
{
    widget->setParent(this);
    widget->setFixedWidth(menuWidth - 2 * padding);
    layout_->addWidget(widget);
    // Its controls that take the focus, in the order Tab would walk them.
    QList<QWidget*> focusable;
    if (widget->focusPolicy() & Qt::TabFocus)
        focusable << widget;
    for (QWidget* child : widget->findChildren<QWidget*>())
        if (child->focusPolicy() & Qt::TabFocus)
            focusable << child;
    for (QWidget* control : focusable) {
        // Controls are stored as negative stops to keep them apart from rows: the first is -1, the
        // second -2, and -1 - stop gives back 0 and 1.
        stops_.push_back(-1 - int(controls_.size()));
        controls_.push_back(control);
        control->installEventFilter(this);
    }
}

bool DeviceMenu::eventFilter(QObject* watched, QEvent* event)
{
    // Up/Down move on through the menu from a control as from a row; a
    // segmented control would take them as another choice of its own.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Up || key == Qt::Key_Down)
            && std::find(controls_.begin(), controls_.end(), watched) != controls_.end()) {
            moveCurrent(key == Qt::Key_Down ? 1 : -1, false);
            // Swallows the key, so the control does not act on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

const DeviceMenu::Row& DeviceMenu::row(int index) const
{
    return rows_.at(std::size_t(index));
}

QRect DeviceMenu::rowRect(int index) const
{
    QWidget* view = rowViews_.at(std::size_t(index));
    return QRect(view->mapTo(this, QPoint(0, 0)), view->size());
}

void DeviceMenu::popup(QWidget* anchor, const QRect& keepClear)
{
    anchor_ = anchor;
    // Lays the rows out before the size is used for placing.
    adjustSize();
    const QRect button(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(button.center(), QSize(1, 1));
    const QSize size = sizeHint();
    // The + 1 makes up for QRect's inclusive edges: a button at 100, 40 wide, has center 119, and
    // a menu 200 wide starts at 120 - 100 = 20, centred on it.
    int x = button.center().x() + 1 - size.width() / 2;
    // The inner max keeps the upper bound from falling below the lower one when the menu is wider
    // than the screen, which std::clamp does not allow.
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    // Below the button, where its arrow would point up at it; above it when
    // the screen ends first (the bar sits near the bottom).
    int y = button.bottom() + 1 + gapToAnchor;
    // Touching the screen's end still counts as fitting: with area.bottom() at 1079, a menu 300
    // high at y 780 ends at 1080 and stays below.
    const bool above = y + size.height() > area.bottom() + 1;
    if (above)
        y = button.top() - gapToAnchor - size.height();
    // Nor over what stays in use beside the button: it keeps that far off.
    if (keepClear.isValid() && QRect(QPoint(x, y), size).intersects(keepClear))
        y = above ? keepClear.top() - gapToAnchor - size.height() : keepClear.bottom() + 1 + gapToAnchor;
    // A menu too high for the room above starts at the screen's top edge, even if it then reaches
    // over the button.
    if (above)
        y = std::max(area.top(), y);
    move(x, y);
    show();
    setFocus(Qt::PopupFocusReason);
}

void DeviceMenu::setCurrent(int index)
{
    // Pointing at a disabled row clears the mark instead of leaving it on the row before.
    if (index >= 0 && !rows_[std::size_t(index)].enabled)
        index = -1;
    if (index == current_)
        return;
    const int before = current_;
    current_ = index;
    if (before >= 0)
        rowViews_[std::size_t(before)]->update();
    // With -1 the focus stays where it is; moveCurrent() relies on that when it goes on to a
    // control.
    if (index >= 0) {
        rowViews_[std::size_t(index)]->update();
        // The keyboard now walks from this row, not from a control.
        if (QWidget* focus = focusWidget(); focus && focus != this)
            setFocus(Qt::OtherFocusReason);
    }
}

void DeviceMenu::moveCurrent(int step, bool toEnd)
{
    // Gathered afresh at each move, since rows and controls can be enabled, disabled or hidden
    // while the menu is up.
    std::vector<int> stops;
    for (int stop : stops_) {
        if (stop >= 0 ? rows_[std::size_t(stop)].enabled
                      : controls_[std::size_t(-1 - stop)]->isEnabled() && controls_[std::size_t(-1 - stop)]->isVisible())
            stops.push_back(stop);
    }
    if (stops.empty())
        return;
    // Where the keyboard is now: the current row, or the focused control.
    int at = -1;
    for (int i = 0; i < int(stops.size()); ++i) {
        const int stop = stops[std::size_t(i)];
        if ((stop >= 0 && stop == current_) || (stop < 0 && controls_[std::size_t(-1 - stop)]->hasFocus()))
            at = i;
    }
    const int count = int(stops.size());
    // From nowhere, down enters at the first stop and up at the last. Otherwise it wraps; count is
    // added because % keeps a negative sign: with 3 stops, up from 0 gives (0 - 1 + 3) % 3 = 2.
    int next;
    if (toEnd)
        next = step > 0 ? count - 1 : 0;
    else if (at < 0)
        next = step > 0 ? 0 : count - 1;
    else
        next = (at + step + count) % count;
    const int stop = stops[std::size_t(next)];
    if (stop >= 0) {
        setCurrent(stop);
    } else {
        // Unmarks the row first, so only the control shows where the keyboard is.
        setCurrent(-1);
        controls_[std::size_t(-1 - stop)]->setFocus(Qt::TabFocusReason);
    }
}

void DeviceMenu::choose(int index)
{
    // Return with no current row arrives here as -1 and does nothing.
    if (index < 0 || index >= rowCount() || !rows_[std::size_t(index)].enabled)
        return;
    const Row& row = rows_[std::size_t(index)];
    // Copied before the action runs: the action may delete the menu, and row would then refer to
    // freed memory. The guarded pointer tells afterwards whether the menu is still there.
    const bool keepsOpen = row.keepsOpen;
    QPointer<DeviceMenu> self(this);
    if (row.action)
        row.action();
    if (!self)
        return;
    if (!keepsOpen) {
        close();
        return;
    }
    // Every row is asked again, as choosing one may deselect another. A row without selectedNow
    // keeps the flag it has.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].selectedNow)
            rows_[i].selected = rows_[i].selectedNow();
        rowViews_[i]->update();
    }
}

void DeviceMenu::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down:
        moveCurrent(1, false);
        return;
    case Qt::Key_Up:
        moveCurrent(-1, false);
        return;
    // With toEnd only the sign of the step counts: negative goes to the first stop, positive to
    // the last.
    case Qt::Key_Home:
        moveCurrent(-1, true);
        return;
    case Qt::Key_End:
        moveCurrent(1, true);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        choose(current_);
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// Qt passes Tab from a child control up to its window through this call, so controls and rows
// share one path. Returning true keeps Qt's own focus order out of it.
bool DeviceMenu::focusNextPrevChild(bool next)
{
    // Tab walks the menu as the arrow keys do.
    moveCurrent(next ? 1 : -1, false);
    return true;
}

void DeviceMenu::mousePressEvent(QMouseEvent* event)
{
    // A press outside closes the menu. On the button that opened it, it is
    // not handed on: the button's click would open the menu again.
    const QPoint global = event->globalPosition().toPoint();
    if (!rect().contains(event->position().toPoint()) && anchor_
        && QRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size()).contains(global))
        setAttribute(Qt::WA_NoMouseReplay);
    // The base class closes a popup on an outside press, so the attribute has to be set before
    // this call.
    QWidget::mousePressEvent(event);
}

void DeviceMenu::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // closed() is emitted once, even if close() is called again before the deferred deletion.
    if (event->isAccepted() && !closedOnce_) {
        closedOnce_ = true;
        emit closed();
    }
}

// The menu's shape as a region for the translucency fallback, with the same corner radius as
// paintEvent() uses.
QRegion DeviceMenu::outline() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), menuCornerRadius, menuCornerRadius);
    return QRegion(path.toFillPolygon().toPolygon());
}

void DeviceMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Moved in by half a pixel, so the border one pixel wide falls on whole pixels and is not cut
    // at the edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), menuCornerRadius, menuCornerRadius);
    painter.fillPath(path, menuFill);
    painter.setPen(QPen(Theme::white(0.1), 1));
    painter.drawPath(path);
}

} // namespace ostrel

#include "moc_DeviceMenu.cpp"
