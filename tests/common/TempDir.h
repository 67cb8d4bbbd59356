#pragma once
// A fresh folder for one test, removed when the test ends.

#include <QString>
#include <QTemporaryDir>

namespace ostrel::test {

class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    // Writes bytes to a file in the folder and returns its path.
    QString write(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
};

QByteArray readAll(const QString& path);

// The permission bits of what is at path (a link's own, not its target's).
unsigned fileModeOf(const QString& path);

} // namespace ostrel::test
