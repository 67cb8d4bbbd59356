#pragma once
// The application-wide notification hub: one signal per notification name.
// Post from the main thread; receivers run on the main thread.

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace ostrel {

class AppNotifications : public QObject {
    Q_OBJECT
public:
    static AppNotifications& instance();

signals:
    // "ostrelSaveProject", "ostrelSaveProjectAs", "ostrelExport": the File
    // menu's commands for the active editor tab.
    void ostrelSaveProject();
    void ostrelSaveProjectAs();
    void ostrelExport();
    // "ostrelCropVideo": the active editor tab opens its crop sheet.
    void ostrelCropVideo();
    // "ostrelImportPreset": every open editor tab imports the preset file.
    void ostrelImportPreset(const QString& presetPath);
    // "ostrelProjectCreated": a recording known as oldID (its project package
    // path if it had one, else its screen movie's path) is now the package at
    // projectPath.
    void ostrelProjectCreated(const QString& oldID, const QString& projectPath);

    // "ostrelToast": user info "message" (String, required) and "icon" (a
    // symbol name, optional). Shown by every live toast host.
    void ostrelToast(const QVariantMap& userInfo);

private:
    AppNotifications() = default;
};

} // namespace ostrel
