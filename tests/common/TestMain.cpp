// Shared test main. Before Qt starts, HOME and the XDG folders point into a
// fresh private folder, so settings, data and caches never touch the user's
// own and every test process starts from nothing. The C library's allocator
// is set up as the application's main sets it up, so what a test sees of
// memory and redraws is what the application does.

#include "common/HangLimit.h"
#include "platform/memory/FreedMemory.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    ostrel::FreedMemory::setUpAllocator();
    QTemporaryDir home(QDir::tempPath() + "/ostrel-test-XXXXXX");
    const QByteArray root = home.path().toUtf8();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        QByteArray folder = root + "/" + name;
        QDir().mkpath(QString::fromUtf8(folder));
        ::setenv(name, folder.constData(), 1);
    }
    ::setenv("HOME", root.constData(), 1);
    QDir().mkpath(QString::fromUtf8(root + "/tmp"));
    ::setenv("TMPDIR", (root + "/tmp").constData(), 1);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("Ostrel");
    // A run meant for a decimal-comma locale (Qt has now taken the process's
    // locale from the environment) that would otherwise pass in C unseen.
    if (!qEnvironmentVariableIsEmpty("OSTREL_TEST_DECIMAL_COMMA")
        && std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
        std::fprintf(stderr, "The locale %s has no decimal comma here: is it generated (scripts/setup.sh)?\n",
                     qgetenv("LC_ALL").constData());
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    ostrel::test::watchForHang();
    ostrel::test::printStacksOnCrash();
    return RUN_ALL_TESTS();
}
