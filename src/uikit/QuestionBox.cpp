#include "uikit/QuestionBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace ostrel {
namespace {

// The widest line of a text in a font, unwrapped.
int widestLine(const QFont& font, const QString& text)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The column span a widget takes in the grid; none when it is not there.
std::optional<std::pair<int, int>> columnsOf(QGridLayout* grid, QWidget* widget)
{
    const int index = widget ? grid->indexOf(widget) : -1;
    if (index < 0)
        return std::nullopt;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return std::make_pair(column, columnSpan);
}

// What a label takes around its text: its margins and indent, and a pixel
// for the fractions its line layout adds up to over whole-pixel advances.
// Without them a line exactly as wide as the floor wraps its last word.
int aroundText(const QLabel* label)
{
    const QMargins margins = label->contentsMargins();
    return margins.left() + margins.right() + 2 * label->margin() + std::max(0, label->indent()) + 1;
}

} // namespace

QuestionBox::QuestionBox(QWidget* parent, const QString& message, const QString& informative, const QString& title,
                         Icon icon)
    : QMessageBox(icon, title.isEmpty() ? QStringLiteral("Ostrel") : title, message, NoButton, parent)
{
    setTextFormat(Qt::PlainText);
    if (!informative.isEmpty())
        setInformativeText(informative);
    // Sent once the box has gone, however it ended.
    connect(this, &QDialog::finished, this, &QuestionBox::giveKeyboardBack);
}

QuestionBox::~QuestionBox() = default;

QPushButton* QuestionBox::addAnswer(const QString& text, Answer answer)
{
    // Roles only place the buttons; the answer is read by position.
    const ButtonRole role = answer == Answer::Cancel ? RejectRole
        : answer == Answer::Destructive              ? DestructiveRole
                                                     : AcceptRole;
    QPushButton* button = addButton(text, role);
    answers_.append(button);
    if (answer == Answer::Cancel) {
        setEscapeButton(button);
        if (!defaultButton())
            setDefaultButton(button);
    }
    if (answer == Answer::Default)
        setDefaultButton(button);
    return button;
}

int QuestionBox::ask()
{
    exec();
    return static_cast<int>(answers_.indexOf(qobject_cast<QPushButton*>(clickedButton())));
}

void QuestionBox::showEvent(QShowEvent* event)
{
    QWidget* active = QApplication::activeWindow();
    if (active && active != this) {
        returnWindow_ = active;
        returnFocus_ = active->focusWidget();
    }
    floorWidth();
    QMessageBox::showEvent(event);
    // Laid out now, and not yet on screen.
    if (clearOf_)
        placeClear();
}

void QuestionBox::keepClearOf(const QRect& area)
{
    clearOf_ = area;
    if (isVisible())
        placeClear();
}

void QuestionBox::moveEvent(QMoveEvent* event)
{
    QMessageBox::moveEvent(event);
    // The window manager has framed the box: placed with a guess at its
    // frame, it moves again should the real one reach over the window.
    if (clearOf_ && isVisible() && frameGeometry().intersects(*clearOf_))
        placeClear();
}

void QuestionBox::placeClear()
{
    const QRect clear = *clearOf_;
    QScreen* on = QGuiApplication::screenAt(clear.center());
    if (!on)
        on = screen();
    if (!on)
        return;
    const QRect room = on->availableGeometry();
    // The frame is known once the window manager has put one round the box.
    const QSize framed = frameGeometry().size();
    const QSize outer = framed != size() ? framed : size() + QSize(0, kFrameHeightAllowance);
    const auto within = [](int start, int length, int low, int high) {
        return std::clamp(start, low, std::max(low, high - length));
    };
    const int centredX = within(clear.center().x() + 1 - outer.width() / 2, outer.width(), room.left(), room.right() + 1);
    const int centredY = within(clear.center().y() + 1 - outer.height() / 2, outer.height(), room.top(), room.bottom() + 1);
    QPoint place;
    if (clear.top() - kClearGap - outer.height() >= room.top())
        place = {centredX, clear.top() - kClearGap - outer.height()};
    else if (clear.bottom() + 1 + kClearGap + outer.height() <= room.bottom() + 1)
        place = {centredX, clear.bottom() + 1 + kClearGap};
    else if (clear.right() + 1 + kClearGap + outer.width() <= room.right() + 1)
        place = {clear.right() + 1 + kClearGap, centredY};
    else if (clear.left() - kClearGap - outer.width() >= room.left())
        place = {clear.left() - kClearGap - outer.width(), centredY};
    else
        return;
    // A window's move() places its frame.
    if (place != frameGeometry().topLeft())
        move(place);
}

void QuestionBox::keyPressEvent(QKeyEvent* event)
{
    // A box of several answers none of which cancels still ends on Escape,
    // with no answer.
    if (event->matches(QKeySequence::Cancel) && !escapeButton() && answers_.size() > 1) {
        reject();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void QuestionBox::closeEvent(QCloseEvent* event)
{
    if (!escapeButton() && answers_.size() > 1) {
        QDialog::closeEvent(event);
        return;
    }
    QMessageBox::closeEvent(event);
}

// The box lays itself out from its grid's smallest width: spacers in the
// grid hold that width at what the title and the texts need.
void QuestionBox::floorWidth()
{
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (!grid)
        return;
    if (grid != flooredLayout_) {
        // The box rebuilds its grid when its parts change; the old spacers
        // went with the old grid.
        flooredLayout_ = grid;
        titleFloor_ = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        grid->addItem(titleFloor_, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        const auto columns = columnsOf(grid, label);
        textFloor_ = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        if (columns)
            grid->addItem(textFloor_, grid->rowCount(), columns->first, 1, columns->second);
        else
            grid->addItem(textFloor_, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
    }

    const QMargins margins = grid->contentsMargins();
    const int screenWidth = screen() ? screen()->availableGeometry().width() : 1280;
    const int widest = std::max(200, screenWidth - 80);

    QFont titleFont = font();
    titleFont.setBold(true);
    const int titleNeed = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + kTitleBarAllowance;
    const int titleWidth = std::min(widest, titleNeed) - margins.left() - margins.right();

    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* informative = findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    int textNeed = label ? std::min(kTextWidth, widestLine(label->font(), text())) + aroundText(label) : 0;
    if (informative && !informativeText().isEmpty())
        textNeed = std::max(textNeed, std::min(kTextWidth, widestLine(informative->font(), informativeText()))
                                          + aroundText(informative));
    const int textWidth = std::min(textNeed, widest);

    titleFloor_->changeSize(std::max(0, titleWidth), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    textFloor_->changeSize(std::max(0, textWidth), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    grid->invalidate();
}

// Closing hands the keyboard to the box's owner window, which may be one
// that the window the user was in blocks: hand it back, now and once more
// after the window manager's own choice of the next window has arrived.
void QuestionBox::giveKeyboardBack()
{
    QPointer<QWidget> window = returnWindow_;
    QPointer<QWidget> focus = returnFocus_;
    if (!window || window == this)
        return;
    auto give = [window, focus] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!window || !window->isVisible() || (modal && modal != window))
            return;
        window->activateWindow();
        if (focus && focus->window() == window && focus->isVisible())
            focus->setFocus(Qt::ActiveWindowFocusReason);
    };
    give();
    QTimer::singleShot(0, window, give);
}

} // namespace ostrel

#include "moc_QuestionBox.cpp"
