#pragma once
// A folder on a file system of a few megabytes that a test can fill, to see
// what a full disk does to a save.
//
// It is a tmpfs mounted in a mount namespace of the test process's own, so
// nothing outside the process sees it. A process can take every one of its
// threads into a namespace of its own only while it has a single thread, so
// the test program calls enterOwnMountNamespace() from a static initialiser,
// before main. Where mounting is not allowed, the folder is on the ordinary
// disk and "full" is a file-size limit of zero for the process
// (RLIMIT_FSIZE, with SIGXFSZ ignored): writes then fail with "File too
// large" where a full disk says "No space left on device".

#include <QString>
#include <QTemporaryDir>

namespace ostrel::test {

// Takes every byte left on the file system that holds fillerPath with one
// file there, as a disk that filled up; false when the file cannot be made.
bool fillWithFile(const QString& fillerPath);

class SmallFilesystem {
public:
    // True when the process now has a mount namespace of its own.
    static bool enterOwnMountNamespace();

    explicit SmallFilesystem(qint64 bytes = 16 * 1024 * 1024);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    QString path() const { return mountPoint_.path(); }
    // A real small file system; else the file-size limit stands in.
    bool isMounted() const { return mounted_; }
    // What a write into the full folder fails with.
    QString fullMessage() const;

    // Takes up the rest of its room.
    void fill();
    // Gives that room back.
    void empty();

private:
    QTemporaryDir mountPoint_;
    bool mounted_ = false;
    bool full_ = false;
};

} // namespace ostrel::test
