#include "app/AboutWindow.h"

#include "app/AccentCapsuleStyle.h"
#include "app/AppServices.h"
#include "app/ShellButtons.h"
#include "app/ShellColors.h"
#include "app/WindowFrame.h"
#include "uikit/FButton.h"
#include "uikit/QuestionBox.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSvgRenderer>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

#ifndef OSTREL_VERSION
#define OSTREL_VERSION ""
#endif
#ifndef OSTREL_BUILD_NUMBER
#define OSTREL_BUILD_NUMBER ""
#endif
#define OSTREL_COPYRIGHT "Copyright \u00A9 2026 the Ostrel developers"

namespace ostrel {
namespace {

// The QPointer turns null when the window is destroyed, so the next show builds a new one instead
// of using a dangling pointer.
QPointer<HidingWindow>& storedAboutWindow()
{
    static QPointer<HidingWindow> window;
    return window;
}

std::optional<QString> nonEmpty(const char* text)
{
    const QString value = QString::fromUtf8(text);
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

// The size is in logical pixels: 72 at a ratio of 2 gives a pixmap of 144 by 144. The ratio is set
// before the painter starts, so the drawing below still uses logical coordinates.
QPixmap appLogo(int size, qreal ratio)
{
    // The renderer reads the logo from the Qt resources, so they must be registered first.
    shell::ensureResources();
    QSvgRenderer renderer(QStringLiteral(":/ostrel/ostrel.svg"));
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap holds undefined pixels; without this they would show around the logo.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, size, size));
    return pixmap;
}

QWidget* aboutView(QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName("aboutView");
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    column->addStretch(1);
    auto* logo = new QLabel(view);
    logo->setPixmap(appLogo(72, view->devicePixelRatioF()));
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* name = new QLabel(QStringLiteral("Ostrel"), view);
    name->setStyleSheet(
        QStringLiteral("color: %1; font-size: 20px; font-weight: 600;").arg(shell::css(shell::primaryText())));
    column->addWidget(name, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    auto* version = new QLabel(AboutWindow::version(), view);
    version->setObjectName("aboutVersion");
    version->setStyleSheet(QStringLiteral("color: %1;").arg(shell::css(shell::secondaryText())));
    column->addWidget(version, 0, Qt::AlignHCenter);
    column->addSpacing(18);
    auto* update = new FButton(std::make_unique<AccentCapsuleStyle>(shell::accent(), 34, 18),
                               QStringLiteral("Check for Updates"), view);
    update->setObjectName("aboutCheckForUpdates");
    update->setCursor(Qt::PointingHandCursor);
    // The view is the connection's context, so the connection ends with it. Its window is looked
    // up at the click, which gives the question its parent.
    QObject::connect(update, &QPushButton::clicked, view, [view] { AboutWindow::checkForUpdates(view->window()); });
    column->addWidget(update, 0, Qt::AlignHCenter);
    column->addStretch(1);
    if (const std::optional<QString> line = AboutWindow::copyright()) {
        auto* copyright = new QLabel(*line, view);
        copyright->setObjectName("aboutCopyright");
        copyright->setStyleSheet(
            QStringLiteral("color: %1; font-size: 11px;").arg(shell::css(shell::secondaryText())));
        column->addWidget(copyright, 0, Qt::AlignHCenter);
    }
    return view;
}

} // namespace

QString AboutWindow::versionText(const std::optional<QString>& shortVersion, const std::optional<QString>& build)
{
    // A build number alone is not shown: without a version the whole line is empty.
    if (!shortVersion)
        return {};
    QString text = QStringLiteral("Version ") + *shortVersion;
    if (build)
        text += QStringLiteral(" (") + *build + QLatin1Char(')');
    return text;
}

QString AboutWindow::version()
{
    return versionText(nonEmpty(OSTREL_VERSION), nonEmpty(OSTREL_BUILD_NUMBER));
}

std::optional<QString> AboutWindow::copyright()
{
    return nonEmpty(OSTREL_COPYRIGHT);
}

QString AboutWindow::updatesMessage()
{
    return QStringLiteral("Ostrel is updated by your system's package manager. Use it to check for a newer "
                          "version of Ostrel.");
}

void AboutWindow::checkForUpdates(QWidget* parent)
{
    QuestionBox box(parent, updatesMessage(), {}, QStringLiteral("Check for Updates"), QMessageBox::Information);
    box.addAnswer(QStringLiteral("OK"), QuestionBox::Answer::Default);
    // There is just one answer, so the result is not looked at.
    box.ask();
}

QWidget* AboutWindow::window()
{
    return storedAboutWindow();
}

void AboutWindow::show()
{
    if (!storedAboutWindow()) {
        auto* window = new HidingWindow;
        window->setObjectName("aboutWindow");
        // A title and a close button: nothing to minimize or enlarge.
        window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                               | Qt::WindowCloseButtonHint);
        window->setWindowTitle(QStringLiteral("About Ostrel"));
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, shell::windowBackground());
        window->setPalette(palette);
        window->setCentralWidget(aboutView(window));
        // Stored before the signal, so that a listener calling window() already gets this window.
        storedAboutWindow() = window;
        if (AppServices* services = AppServices::shared())
            emit services->windowCreated(window);
        // Read after the signal, since a listener may have installed a menu bar by now. Its height
        // is added so the content keeps 320 by 320: a bar of 24 makes the window 344 high.
        const int menu = window->menuWidget() ? window->menuWidget()->sizeHint().height() : 0;
        window->setFixedSize(320, 320 + menu);
    }
    HidingWindow* window = storedAboutWindow();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Called with the size including the frame, it returns the top left corner that centres
        // it. In an area of 1920 by 1040 at the origin, a framed size of 320 by 360 goes to (800,
        // 340).
        placeFramed(window, [area](QSize framed) {
            QRect frame(QPoint(0, 0), framed);
            frame.moveCenter(area.center());
            return frame.topLeft();
        });
    }
    bringForward(window);
}

} // namespace ostrel
