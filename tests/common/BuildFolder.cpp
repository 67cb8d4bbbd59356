#include "common/BuildFolder.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace ostrel::test {

QString buildFolder()
{
    static const QString folder =
        QDir::cleanPath(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath() + QStringLiteral("/../.."));
    return folder;
}

QString screenshotPath(const QString& relative)
{
    return QDir::cleanPath(buildFolder() + QStringLiteral("/screenshots/") + relative);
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
