/*
 * Appends diagnostic lines to a private log file. Each log() call reads the launch arguments
 * again, checks the folder, opens the file relative to that folder's descriptor and writes the
 * line; a failure at any step ends the call silently. A test override, kept in a function-local
 * static, replaces both the path and the arguments.
 */
#include "platform/desktop/DebugDiag.h"

#include "platform/desktop/PrivateFolder.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace ostrel {
namespace {

std::optional<DebugDiag::TestOverride>& testOverride()
{
    static std::optional<DebugDiag::TestOverride> value;
    return value;
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // The moved-from object is left with -1, so the descriptor is closed once, by its new owner.
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// Asks about the open descriptor, not a path, so a later rename cannot change which object was
// checked.
bool ownedBySelf(int fd, mode_t type)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && (info.st_mode & S_IFMT) == type && info.st_uid == ::geteuid();
}

// Opens the folder itself without following a link and checks it once more
// through the open descriptor, so the file is created in the very folder
// that was checked.
FileDescriptor openPrivateFolder(const QString& folder)
{
    if (!PrivateFolder::ensure(folder))
        return FileDescriptor(-1);
    FileDescriptor dir(::open(QFile::encodeName(folder).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    // Any group or other permission bit rejects the folder: 0700 passes, 0750 does not.
    if (!dir.valid() || !ownedBySelf(dir.get(), S_IFDIR) || ::fstat(dir.get(), &info) != 0
        || (info.st_mode & 0077) != 0)
        return FileDescriptor(-1);
    return dir;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    // write() may take part of the bytes, so the loop resumes after those written. An interrupted
    // call is retried; a result of 0 counts as failure, which keeps the loop from spinning.
    while (written < bytes.size()) {
        const ssize_t result = ::write(fd, bytes.constData() + written,
                                       static_cast<size_t>(bytes.size() - written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        written += result;
    }
    return true;
}

QStringList launchArguments()
{
    if (testOverride())
        return testOverride()->arguments;
    // The arguments need an application object; until one exists the list is empty and the log is
    // off.
    return QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
}

} // namespace

QString DebugDiag::logPath()
{
    if (testOverride())
        return testOverride()->logPath;
    return QStringLiteral("/tmp/ostrel-diag/diag.log");
}

bool DebugDiag::enabledBy(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--diag"), Qt::CaseSensitive))
            return true;
    }
    return false;
}

bool DebugDiag::isEnabled()
{
    return enabledBy(launchArguments());
}

void DebugDiag::log(const QString& message)
{
    if (!isEnabled())
        return;
    const QFileInfo file(logPath());
    const FileDescriptor dir = openPrivateFolder(file.path());
    if (!dir.valid())
        return;
    // O_APPEND puts the line after what the file already holds; mode 0600 matters just when the
    // file is created.
    const FileDescriptor out(::openat(dir.get(), QFile::encodeName(file.fileName()).constData(),
                                      O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.valid() || !ownedBySelf(out.get(), S_IFREG))
        return;
    writeAll(out.get(), message.toUtf8() + '\n');
}

void DebugDiag::setTestOverride(std::optional<TestOverride> override)
{
    testOverride() = std::move(override);
}

} // namespace ostrel
