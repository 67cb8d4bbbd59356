#pragma once
// A small tmpfs mounted over a folder for the length of a test, to fill a
// disk for real. Needs root (CAP_SYS_ADMIN); ok() is false elsewhere.

#include <QDir>
#include <QString>

#include <QFile>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <vector>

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
    bool fill() const
    {
        const QByteArray path = QFile::encodeName(QDir(folder_).filePath(QStringLiteral("filler")));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const std::vector<char> block(64 * 1024, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, block.data(), 1) > 0) {
        }
        ::close(fd);
        return true;
    }

private:
    QString folder_;
    bool mounted_ = false;
};

} // namespace ostrel::test
