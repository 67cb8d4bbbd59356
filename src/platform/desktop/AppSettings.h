#pragma once
// The user's settings, kept by QSettings, with the registered defaults that
// QSettings itself lacks: a key never set reads as its registered default.
// A change is saved soon after it is made (with the event loop running);
// a save that fails leaves the settings file as it was, keeps the change in
// memory and is tried again at the next save. Main thread only.

#include <QString>
#include <QVariant>

namespace ostrel {

class AppSettings {
public:
    // Registers the defaults of every key the application reads. Called once
    // at launch; calling it again changes nothing.
    static void registerDefaults();
    static void registerDefault(const QString& key, const QVariant& value);

    // The stored value, else the registered default, else an invalid QVariant.
    static QVariant value(const QString& key);
    static bool boolValue(const QString& key);
    static double doubleValue(const QString& key);
    static QString stringValue(const QString& key);
    static bool contains(const QString& key);

    static void setValue(const QString& key, const QVariant& value);
    static void remove(const QString& key);

    // Saves what changed now (QSettings otherwise does it from the event
    // loop). Returns why the changes are still not saved; empty when they
    // are.
    static QString sync();
};

} // namespace ostrel
