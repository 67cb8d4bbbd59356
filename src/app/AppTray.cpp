#include "app/AppTray.h"

#include "app/AppDelegate.h"
#include "app/AppServices.h"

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
}

AppTray::~AppTray()
{
    delete menu_;
}

} // namespace ostrel
