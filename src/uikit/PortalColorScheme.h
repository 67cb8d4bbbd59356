#pragma once
// Reads the desktop's preferred colour scheme from the XDG desktop portal
// ("org.freedesktop.appearance" "color-scheme") over the session bus, once,
// and keeps it current through the portal's SettingChanged signal, so asking
// costs no bus round trip. Main thread only.

#include <QObject>
#include <QDBusVariant>
#include <QVariant>

#include <optional>

namespace ostrel {

class PortalColorScheme : public QObject {
    Q_OBJECT
public:
    static PortalColorScheme& instance();

    // true = prefers dark, false = prefers light or no preference,
    // nullopt = no portal (or no session bus) answered.
    std::optional<bool> prefersDark() const { return prefersDark_; }

    // The portal's value: 0 no preference, 1 prefer dark, 2 prefer light.
    static std::optional<bool> fromPortalValue(const QVariant& value);

Q_SIGNALS:
    // prefersDark() changed.
    void changed();

private:
    PortalColorScheme();
    Q_SLOT void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

    std::optional<bool> prefersDark_;
};

} // namespace ostrel
