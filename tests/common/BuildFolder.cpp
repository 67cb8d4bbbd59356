/*
 * Works out the build's paths from the running program's own location, and the source tree from
 * the CMake cache found there. Folder lookups are done once and kept.
 */
#include "common/BuildFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace ostrel::test {

QString buildFolder()
{
    // The program's name counts as one path step, so <build>/tests/program/../.. is shortened as
    // text to <build>.
    static const QString folder =
        QDir::cleanPath(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath() + QStringLiteral("/../.."));
    return folder;
}

QString screenshotPath(const QString& relative)
{
    return QDir::cleanPath(buildFolder() + QStringLiteral("/screenshots/") + relative);
}

QString sourceFolder()
{
    static const QString folder = [] {
        QFile cache(buildFolder() + QStringLiteral("/CMakeCache.txt"));
        // Without a readable cache the result is an empty string, which is then kept too.
        if (!cache.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
        while (!cache.atEnd()) {
            const QByteArray line = cache.readLine().trimmed();
            if (line.startsWith(key))
                return QString::fromUtf8(line.mid(key.size()));
        }
        return QString();
    }();
    return folder;
}

QString builtOstrel()
{
    return buildFolder() + QStringLiteral("/src/ostrel");
}

bool addressSanitizerLinked()
{
    static const bool linked = dlsym(RTLD_DEFAULT, "__asan_init") != nullptr;
    return linked;
}

} // namespace ostrel::test
