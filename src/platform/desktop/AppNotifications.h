#pragma once
// The application-wide notification hub: one signal per notification name.
// Post from the main thread; receivers run on the main thread.

#include <QObject>
#include <QString>

namespace ostrel {

class AppNotifications : public QObject {
    Q_OBJECT
public:
    static AppNotifications& instance();

signals:
    // "ostrelProjectCreated": a recording known as oldID (its project package
    // path if it had one, else its screen movie's path) is now the package at
    // projectPath.
    void ostrelProjectCreated(const QString& oldID, const QString& projectPath);

private:
    AppNotifications() = default;
};

} // namespace ostrel
