/*
 * Keeps a tray icon and its menu in step with the capture flow through two signals of the
 * services. One reports the recording's state and elapsed time and leads to showRecording(); the
 * other decides whether the icon is visible at all. Menu commands and clicks call the services and
 * the delegate through plain pointers, so both must outlive the tray.
 */
#include "app/AppTray.h"

#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "storage/RecordingStore.h"
#include "platform/desktop/AppSettings.h"
#include "uikit/IconSet.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace ostrel {

// The idle icon is copied from the application's window icon here, so that must be set before the
// tray is made.
AppTray::AppTray(AppServices& services, AppDelegate& delegate, QObject* parent)
    : QObject(parent)
    , menu_(new QMenu)
    , idleIcon_(QApplication::windowIcon())
{
    AppServices* s = &services;
    AppDelegate* d = &delegate;
    menu_->addAction(QStringLiteral("New recording"), this, [s] { s->flow().begin(); });
    // The entry stays in the menu and is only hidden, so showRecording() can switch it without
    // rebuilding the menu.
    stop_ = menu_->addAction(QStringLiteral("Stop recording"), this, [s] { s->flow().stopRecording(); });
    stop_->setVisible(false);
    QAction* latest = menu_->addAction(QStringLiteral("Open latest project"), this, [s] { s->openLatestProject(); });
    // Offered only while there is a project to open, read as the menu opens.
    auto followStore = [s, latest] {
        s->store().refresh();
        latest->setEnabled(!s->store().recordings().isEmpty());
    };
    // Run once now, so the entry is right even before the menu first opens.
    followStore();
    connect(menu_, &QMenu::aboutToShow, this, followStore);
    menu_->addAction(QStringLiteral("Open project\u2026"), this, [s] { s->openProjectPanel(); });
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Quit Ostrel"), this, [d] { d->requestQuit(); });
    icon_ = new QSystemTrayIcon(idleIcon_, this);
    icon_->setToolTip(QStringLiteral("Ostrel"));
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this, s, d](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click counts; the request for the context menu, a double click and a middle
        // click also arrive here.
        if (reason != QSystemTrayIcon::Trigger)
            return;
        // The icon is the stop button while recording.
        if (recording_)
            s->flow().stopRecording();
        else
            d->reopen();
    });
    icon_->show();
    connect(&services, &AppServices::recordingStatusChanged, this, &AppTray::showRecording);
    // "Hide Ostrel in the tray while recording": out of the picture from
    // before the first frame until the recording has ended or failed.
    connect(&services, &AppServices::capturingChanged, this, [this](bool capturing) {
        // The setting is read at each change. With it on, a starting capture hides the icon; with
        // it off, the icon stays. The end of a capture shows it in both cases.
        icon_->setVisible(!capturing || !AppSettings::boolValue(QStringLiteral("hideSelfWhileRecording")));
    });
}

AppTray::~AppTray()
{
    // The menu has no parent, and setContextMenu() does not take ownership of it.
    delete menu_;
}

QIcon AppTray::stopIcon()
{
    // The capture bar's recording red.
    const QColor red(229, 72, 77);
    QIcon icon;
    // Drawn once per common tray size, so the desktop need not scale one picture.
    for (int side : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(IconSet::pixmap(QStringLiteral("stop.circle.fill"), QSize(side, side), red));
    return icon;
}

void AppTray::showRecording(bool recording, const QString& elapsed)
{
    // Ticks arrive throughout a recording, so the icon is replaced only when the state flips,
    // while the texts below change each time: an elapsed "0:12" gives "Stop recording (0:12)".
    if (recording != recording_) {
        recording_ = recording;
        icon_->setIcon(recording ? stopIcon() : idleIcon_);
    }
    stop_->setVisible(recording);
    stop_->setText(recording ? QStringLiteral("Stop recording (%1)").arg(elapsed) : QStringLiteral("Stop recording"));
    icon_->setToolTip(recording ? QStringLiteral("Ostrel \u2014 recording %1. Click to stop.").arg(elapsed)
                                : QStringLiteral("Ostrel"));
}

} // namespace ostrel

#include "moc_AppTray.cpp"
