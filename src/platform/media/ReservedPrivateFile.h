#pragma once
// A file written once, at the end of a long job (a recording's metadata),
// whose room on disk is taken when the job starts: a disk that fills up
// meanwhile still leaves room to write it. Until it is written the file has
// no name (an unnamed file in its folder's file system, which goes by itself
// if the process dies); write() fills it, gives back the room it did not
// need and names it, mode 0600, never through a link and never over a file
// that is there. Where the file system has no unnamed files, or keeps no
// room, write() writes as writePrivateFile() does.
//
// Not thread-safe: one thread at a time.

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

namespace ostrel::media {

class ReservedPrivateFile {
public:
    // Keeps room for `bytes` at path, or for what a disk with less room can
    // spare (an eighth of it, at least 64 KiB, when there is that much).
    static std::unique_ptr<ReservedPrivateFile> create(const QString& path, int64_t bytes);
    ~ReservedPrivateFile();  // an unwritten file goes, with its room
    ReservedPrivateFile(const ReservedPrivateFile&) = delete;
    ReservedPrivateFile& operator=(const ReservedPrivateFile&) = delete;

    // Keeps room for `bytes` in all; false when the disk has no more (then
    // as much of it as the disk has is kept, halving down to 64 KiB).
    bool reserve(int64_t bytes);
    int64_t reserved() const { return reserved_; }
    // Writes bytes as the whole file at its path. Returns the system's
    // description of what failed, empty on success; nothing is left at the
    // path then. Once only.
    QString write(const std::string& bytes);

private:
    ReservedPrivateFile(QString path, int fd);
    void close();

    QString path_;
    int fd_ = -1;  // the unnamed file; -1 without one
    int64_t reserved_ = 0;
};

} // namespace ostrel::media
