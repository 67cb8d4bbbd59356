#pragma once
// A file written once, at the end of a long job (a recording's metadata),
// whose room on disk is taken when the job starts: a disk that fills up
// meanwhile still leaves room to write it. The file is made at once like
// every file of a recording (mode 0600, refusing a link at its name), empty,
// with blocks kept past its end; write() fills it in one go and gives back
// what it did not need. Where the file system keeps no blocks past a file's
// end, write() writes as a plain file would.
//
// Not thread-safe: one thread at a time.

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

namespace ostrel::media {

class ReservedPrivateFile {
public:
    // Makes the file and keeps `bytes` for it; nullptr with error filled
    // when the file cannot be made. A reservation that cannot be had (a full
    // disk) leaves the file without one.
    static std::unique_ptr<ReservedPrivateFile> create(const QString& path, int64_t bytes, QString* error);
    ~ReservedPrivateFile();  // an unwritten file stays, empty
    ReservedPrivateFile(const ReservedPrivateFile&) = delete;
    ReservedPrivateFile& operator=(const ReservedPrivateFile&) = delete;

    // Keeps room for `bytes` in all; false when the disk has no more.
    bool reserve(int64_t bytes);
    int64_t reserved() const { return reserved_; }
    // Writes bytes as the whole file and closes it. Returns the system's
    // description of what failed, empty on success; a file not written
    // whole is removed (it would read as corrupt). Once only.
    QString write(const std::string& bytes);
    // Removes the file and closes it.
    void remove();

private:
    ReservedPrivateFile(QString path, int fd);
    void close();

    QString path_;
    int fd_ = -1;
    int64_t reserved_ = 0;
};

} // namespace ostrel::media
