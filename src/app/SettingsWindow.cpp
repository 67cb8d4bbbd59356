/*
 * Keeps one settings window and fills it afresh each time it is asked for. SettingsWindow::show()
 * creates the window if there is none, replaces its content with a new SettingsView for the wanted
 * category and, unless it is already on screen, centres it over another window of the application
 * or on the screen. Inside the view, sidebar rows and stacked pages are paired by index, and
 * select() moves both together. The toggles read their stored values when built and write each
 * flip straight back.
 */
#include "app/SettingsWindow.h"

#include "app/AppServices.h"
#include "app/PermissionsList.h"
#include "app/PermissionsModel.h"
#include "app/SettingsSidebarRow.h"
#include "app/ShellColors.h"
#include "app/WindowFrame.h"
#include "platform/desktop/AppSettings.h"
#include "uikit/FToggleRow.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ostrel {
namespace {

// A QPointer reads null once the window has been deleted, and the next show() then makes a new
// one.
QPointer<HidingWindow>& storedSettingsWindow()
{
    static QPointer<HidingWindow> window;
    return window;
}

// A row bound to a settings key: it shows the stored value and stores every
// flip at once, so the next reader sees it.
FToggleRow* toggleRow(const char* key, const char* label, QWidget* parent)
{
    const QString name = QString::fromUtf8(key);
    // The stored value is read once, here; a change made elsewhere appears when show() next
    // rebuilds the view.
    auto* row = new FToggleRow(QString::fromUtf8(label), AppSettings::boolValue(name), std::nullopt, parent);
    row->setObjectName(name);
    QObject::connect(row, &FToggleRow::toggled, row, [name](bool on) { AppSettings::setValue(name, on); });
    return row;
}

QWidget* rule(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // Without auto-fill a plain child widget would not paint its palette colour, and the line
    // would be invisible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, shell::separator());
    line->setPalette(palette);
    return line;
}

} // namespace

// The order matters: the constructor puts the first four above the divider and the last two below
// it, with fixed loop bounds. A new entry needs the array size and those bounds changed as well.
const SettingsView::Toggle SettingsView::generalToggles[6] = {
    {"autoZoomDefault", "Auto-zoom on for new recordings"},
    {"keystrokesDefault", "Show keyboard shortcuts for new recordings"},
    {"continuousCornersDefault", "Continuous corners"},
    {"motionBlurDefault", "Motion blur on animations"},
    {"hideDesktopItems", "Hide desktop items while recording"},
    {"hideSelfWhileRecording", "Hide Ostrel in the tray while recording"},
};

SettingsView::SettingsView(Category initial, QWidget* parent)
    : QWidget(parent)
    , category_(initial)
{
    setObjectName("settingsView");
    setFixedSize(560, 320);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, shell::windowBackground());
    setPalette(palette);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* sidebar = new QWidget(this);
    sidebar->setFixedWidth(160);
    sidebar->setAutoFillBackground(true);
    QPalette sidebarPalette = sidebar->palette();
    sidebarPalette.setColor(QPalette::Window, shell::panelSurface());
    sidebar->setPalette(sidebarPalette);
    auto* sideColumn = new QVBoxLayout(sidebar);
    sideColumn->setContentsMargins(10, 10, 10, 10);
    sideColumn->setSpacing(2);
    const struct {
        Category category;
        QString title;
        QString symbol;
    } categories[] = {{Category::General, QStringLiteral("General"), QStringLiteral("gearshape.fill")},
                      {Category::Permissions, QStringLiteral("Permissions"), QStringLiteral("lock.shield.fill")}};
    // The order must follow the numeric values of Category, because select() compares a row's
    // position with that number.
    for (const auto& [category, title, symbol] : categories) {
        auto* button = new SettingsSidebarRow(title, symbol, sidebar);
        button->setObjectName(QStringLiteral("category") + title);
        // The capture makes a plain copy, since a structured binding cannot be captured directly
        // before C++20; the copy also outlives the local array.
        connect(button, &QAbstractButton::clicked, this, [this, category = category] { select(category); });
        sideColumn->addWidget(button);
        sidebarRows_.append(button);
    }
    sideColumn->addStretch(1);
    row->addWidget(sidebar);
    row->addWidget(rule(this)); // a 1-pixel divider, made vertical below
    // Item 1 is the divider only because the sidebar was added just before it. The fixed size
    // replaces the height of 1 that rule() set.
    static_cast<QWidget*>(row->itemAt(1)->widget())->setFixedSize(1, 320);

    pages_ = new QStackedWidget(this);
    auto* general = new QWidget(pages_);
    auto* generalColumn = new QVBoxLayout(general);
    generalColumn->setContentsMargins(18, 18, 18, 18);
    generalColumn->setSpacing(16);
    auto* note = new QLabel(QStringLiteral("Applies when a recording is opened for the first time. Saved projects "
                                           "keep their own settings."),
                            general);
    note->setWordWrap(true);
    note->setFont(Theme::label());
    note->setStyleSheet(QStringLiteral("color: %1;").arg(shell::css(Theme::secondaryText())));
    generalColumn->addWidget(note);
    // The toggles that the note above speaks of; the two below the divider concern what is hidden
    // during recording.
    for (int i = 0; i < 4; ++i)
        generalColumn->addWidget(toggleRow(generalToggles[i].key, generalToggles[i].label, general));
    generalColumn->addWidget(rule(general));
    for (int i = 4; i < 6; ++i)
        generalColumn->addWidget(toggleRow(generalToggles[i].key, generalToggles[i].label, general));
    generalColumn->addStretch(1);
    pages_->addWidget(general);

    auto* permissions = new QWidget(pages_);
    auto* permissionsColumn = new QVBoxLayout(permissions);
    permissionsColumn->setContentsMargins(18, 18, 18, 18);
    // Owned by the page, so it goes away with the view when show() replaces it.
    auto* model = new PermissionsModel({}, permissions, PermissionsModel::Probing::InBackground);
    permissionsColumn->addWidget(new PermissionsList(*model, permissions));
    permissionsColumn->addStretch(1);
    pages_->addWidget(permissions);
    row->addWidget(pages_, 1);

    // Comes last, because select() needs the rows and both pages in place.
    select(initial);
}

void SettingsView::select(Category category)
{
    category_ = category;
    pages_->setCurrentIndex(static_cast<int>(category));
    // Qt ignores unchecking the checked button of an exclusive group. Going from row 0 to row 1,
    // the first call therefore does nothing, and checking row 1 is what clears row 0.
    for (int i = 0; i < sidebarRows_.size(); ++i)
        static_cast<SettingsSidebarRow*>(sidebarRows_.at(i))->setChecked(i == static_cast<int>(category));
}

QWidget* SettingsWindow::window()
{
    return storedSettingsWindow();
}

SettingsView* SettingsWindow::view()
{
    // Null until the window has first been shown, and again after it has been deleted.
    return storedSettingsWindow() ? qobject_cast<SettingsView*>(storedSettingsWindow()->centralWidget()) : nullptr;
}

QPoint SettingsWindow::placement(const QRect& anchor, const QSize& size, const std::optional<QRect>& available)
{
    // Centres the window on the anchor: 560 × 320 over a 1000 × 800 window at (100, 100) gives
    // (320, 340).
    QPoint origin = anchor.topLeft() + QPoint((anchor.width() - size.width()) / 2, (anchor.height() - size.height()) / 2);
    if (available) {
        // On an area from 0 to 1919, x is held between 0 and 1920 - 560 = 1360. The upper bound is
        // applied last, so in an area smaller than the window the right and bottom edges are the
        // ones kept inside.
        origin.setX(std::min(std::max(origin.x(), available->left()), available->right() + 1 - size.width()));
        origin.setY(std::min(std::max(origin.y(), available->top()), available->bottom() + 1 - size.height()));
    }
    return origin;
}

void SettingsWindow::show(SettingsView::Category category)
{
    if (!storedSettingsWindow()) {
        auto* window = new HidingWindow;
        window->setObjectName("settingsWindow");
        window->setWindowTitle(QStringLiteral("Ostrel Settings"));
        // Escape closes it, as it closes the app's other small windows.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
        QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
        storedSettingsWindow() = window;
        // Announced only when the window is made, not each time it is shown.
        if (AppServices* services = AppServices::shared())
            emit services->windowCreated(window);
    }
    HidingWindow* window = storedSettingsWindow();
    // A new window has no central widget yet, and deleting null does nothing. An old view is
    // deleted at once, so show() must not be called from a signal of one of that view's own
    // widgets.
    delete window->takeCentralWidget();
    auto* view = new SettingsView(category, window);
    window->setCentralWidget(view);
    view->show(); // at once, also in a window that is already on screen
    // The view takes 320; a menu bar, when there is one, adds its height, so a bar of 22 makes the
    // window 342 high.
    const int menu = window->menuWidget() ? window->menuWidget()->sizeHint().height() : 0;
    window->setFixedSize(560, 320 + menu);
    // A window already on screen stays where the user has put it; only its content changes.
    if (!window->isVisible()) {
        QWidget* anchor = nullptr;
        for (QWidget* candidate : {QApplication::activeWindow()}) {
            if (candidate && candidate != window && candidate->isVisible() && !candidate->isMinimized())
                anchor = candidate;
        }
        // With no usable active window, the first visible HidingWindow that is not minimized
        // serves as the anchor; other kinds of top-level widgets are passed over.
        if (!anchor) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top != window && top->isVisible() && !top->isMinimized() && qobject_cast<HidingWindow*>(top)) {
                    anchor = top;
                    break;
                }
            }
        }
        QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
        const std::optional<QRect> available =
            screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt;
        // Without an anchor the screen's available area takes its place, so the window lands in
        // the middle of the screen.
        const QRect around = anchor ? anchor->frameGeometry() : available.value_or(QRect(0, 0, 0, 0));
        // The size handed in includes the frame, so the title bar counts in the centring and the
        // clamping. The rectangles are captured by value, so the function does not depend on these
        // locals.
        placeFramed(window, [around, available](QSize framed) { return placement(around, framed, available); });
    }
    bringForward(window);
}

} // namespace ostrel

#include "moc_SettingsWindow.cpp"
