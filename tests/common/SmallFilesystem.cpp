#include "common/SmallFilesystem.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace ostrel::test {
namespace {

bool& ownNamespace()
{
    static bool entered = false;
    return entered;
}

QString fillerPath(const QString& folder)
{
    return folder + QStringLiteral("/.filler");
}

// A root folder that is no mount of its own (a chroot) cannot be made
// private: a namespace entered there would pass its mounts on to the one it
// came from, and would show this program's own path (/proc/self/exe) as the
// path outside the chroot, so none is entered.
bool rootIsItsOwnMount()
{
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    while (!mounts.atEnd()) {
        // The fifth field is where the mount is seen.
        const QList<QByteArray> fields = mounts.readLine().split(' ');
        if (fields.size() > 4 && fields[4] == "/")
            return true;
    }
    return false;
}

rlimit& savedLimit()
{
    static rlimit limit{};
    return limit;
}

} // namespace

bool fillWithFile(const QString& fillerPath)
{
    const QByteArray name = QFile::encodeName(fillerPath);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const QByteArray block(64 * 1024, 'x');
    // Whole blocks, then single bytes into the last page the disk has.
    for (qsizetype size : {block.size(), qsizetype(1)}) {
        while (::write(fd, block.constData(), static_cast<size_t>(size)) > 0) {
        }
    }
    ::fsync(fd);
    ::close(fd);
    return true;
}

bool SmallFilesystem::enterOwnMountNamespace()
{
    if (ownNamespace())
        return true;
    // With a second thread running, only the calling thread would move.
    if (QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() != 1)
        return false;
    if (!rootIsItsOwnMount())
        return false;
    // Private, so that nothing mounted here reaches the namespace it came from.
    ownNamespace() = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return ownNamespace();
}

SmallFilesystem::SmallFilesystem(qint64 bytes)
{
    if (!ownNamespace() || !mountPoint_.isValid())
        return;
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    mounted_ = ::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       options.constData())
        == 0;
}

SmallFilesystem::~SmallFilesystem()
{
    empty();
    if (mounted_)
        ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
}

QString SmallFilesystem::fullMessage() const
{
    return QString::fromLocal8Bit(std::strerror(mounted_ ? ENOSPC : EFBIG));
}

void SmallFilesystem::fill()
{
    if (full_)
        return;
    full_ = true;
    if (!mounted_) {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &savedLimit());
        rlimit none = savedLimit();
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
        return;
    }
    fillWithFile(fillerPath(path()));
}

void SmallFilesystem::empty()
{
    if (!full_)
        return;
    full_ = false;
    if (!mounted_) {
        ::setrlimit(RLIMIT_FSIZE, &savedLimit());
        return;
    }
    QFile::remove(fillerPath(path()));
}

} // namespace ostrel::test
