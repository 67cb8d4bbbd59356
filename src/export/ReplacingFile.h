#pragma once
// A file written under a temporary name beside its destination and renamed
// over it only when complete, so a failed or cancelled export leaves the
// user's existing file as it was and no partial file behind.
//
// Thread: one owner. Failure: commit() throws ExportFailure(writerFailed)
// when the rename fails; the destructor removes an uncommitted temporary
// file, ignoring failures.

#include <QString>

namespace ostrel {

class ReplacingFile {
public:
    // The temporary name is a new UUID with the destination's extension.
    explicit ReplacingFile(const QString& destination);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    const QString& destination() const { return destination_; }
    const QString& temporaryPath() const { return temporary_; }
    void commit();

    // A fresh "<uuid>.<suffix>" path in the destination's folder, listed
    // until its owner releases it (ExportTemporaries).
    static QString besideDestination(const QString& destination, const QString& suffix);

private:
    QString destination_;
    QString temporary_;
    bool committed_ = false;
};

// A work file beside an export, removed (ignoring failures) however the
// work that made it ends.
class WorkFile {
public:
    explicit WorkFile(QString path) : path_(std::move(path)) {}
    ~WorkFile();
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;
    const QString& path() const { return path_; }

private:
    QString path_;
};

} // namespace ostrel
