#include "app/AppTray.h"

#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "platform/desktop/AppSettings.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace ostrel {

AppTray::AppTray(AppServices& services, AppDelegate& delegate, QObject* parent)
    : QObject(parent)
    , menu_(new QMenu)
{
    AppServices* s = &services;
    AppDelegate* d = &delegate;
    menu_->addAction(QStringLiteral("New recording"), this, [s] { s->flow().begin(); });
    // While recording: the elapsed time in the tooltip and a way to stop.
    QAction* stop = menu_->addAction(QStringLiteral("Stop recording"), this, [s] { s->flow().stopRecording(); });
    stop->setVisible(false);
    menu_->addAction(QStringLiteral("Open latest project"), this, [s] { s->openLatestProject(); });
    menu_->addAction(QStringLiteral("Open project\u2026"), this, [s] { s->openProjectPanel(); });
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Quit Ostrel"), this, [d] { d->requestQuit(); });
    icon_ = new QSystemTrayIcon(QApplication::windowIcon(), this);
    icon_->setToolTip(QStringLiteral("Ostrel"));
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [d](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            d->reopen();
    });
    icon_->show();
    QSystemTrayIcon* icon = icon_;
    connect(&services, &AppServices::recordingStatusChanged, this,
            [icon, stop](bool recording, const QString& elapsed) {
                stop->setVisible(recording);
                icon->setToolTip(recording ? QStringLiteral("Ostrel \u2014 recording %1").arg(elapsed)
                                           : QStringLiteral("Ostrel"));
            });
    // "Hide Ostrel in the tray while recording": out of the picture from
    // before the first frame until the recording has ended or failed.
    connect(&services, &AppServices::capturingChanged, this, [icon](bool capturing) {
        icon->setVisible(!capturing || !AppSettings::boolValue(QStringLiteral("hideSelfWhileRecording")));
    });
}

AppTray::~AppTray()
{
    delete menu_;
}

} // namespace ostrel
