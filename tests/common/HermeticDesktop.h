#pragma once
// What a test needs so that no desktop program installed on the machine
// answers in its place: a session bus of its own that activates nothing,
// and a search path without the desktop's openers.

#include "common/TempDir.h"

#include <QByteArray>
#include <QProcess>

namespace ostrel::test {

// A D-Bus session bus started for the test, named in DBUS_SESSION_BUS_ADDRESS
// while it lives. Its configuration has no service folders, so an installed
// file manager, portal or notification daemon is never activated on it:
// only the services the test registers itself answer.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool ok() const { return !address_.isEmpty(); }
    QByteArray address() const { return address_; }

private:
    TempDir dir_;
    QProcess daemon_;
    QByteArray address_;
    QByteArray previous_;
};

// While it lives, PATH names only an empty folder: no xdg-open or other
// opener of the desktop is found.
class NoDesktopPrograms {
public:
    NoDesktopPrograms();
    ~NoDesktopPrograms();
    NoDesktopPrograms(const NoDesktopPrograms&) = delete;
    NoDesktopPrograms& operator=(const NoDesktopPrograms&) = delete;

private:
    TempDir dir_;
    QByteArray previous_;
};

} // namespace ostrel::test
