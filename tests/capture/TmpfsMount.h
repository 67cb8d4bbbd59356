#pragma once
// A small tmpfs mounted over a folder for the length of a test, to fill a
// disk for real. Needs root (CAP_SYS_ADMIN); ok() is false elsewhere.

#include "common/SmallFilesystem.h"

#include <QDir>
#include <QString>

#include <sys/mount.h>

namespace ostrel::test {

class TmpfsMount {
public:
    TmpfsMount(const QString& folder, int kilobytes)
        : folder_(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        mounted_ = ::mount("tmpfs", folder.toUtf8().constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~TmpfsMount()
    {
        if (mounted_)
            ::umount2(folder_.toUtf8().constData(), MNT_DETACH);
    }
    bool ok() const { return mounted_; }

    // Takes every byte left with a file of its own ("filler"), as a disk
    // that filled up; false when the file cannot be made.
    bool fill() const { return fillWithFile(QDir(folder_).filePath(QStringLiteral("filler"))); }

private:
    QString folder_;
    bool mounted_ = false;
};

} // namespace ostrel::test
