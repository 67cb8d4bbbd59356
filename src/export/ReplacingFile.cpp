/*
 * Lists a temporary path with ExportTemporaries, then either renames the file over its destination
 * or deletes it when the owner goes. commit() belongs after the last write.
 */
#include "export/ReplacingFile.h"

#include "export/ExportError.h"
#include "export/ExportTemporaries.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace ostrel {

QString ReplacingFile::besideDestination(const QString& destination, const QString& suffix)
{
    return ExportTemporaries::create(destination, suffix);
}

ReplacingFile::ReplacingFile(const QString& destination)
    : destination_(destination), temporary_(besideDestination(destination, QFileInfo(destination).suffix()))
{
}

ReplacingFile::~ReplacingFile()
{
    // A commit() that threw leaves committed_ false, so its file is removed here too.
    if (!committed_)
        QFile::remove(temporary_);
    // Released last, so the path stays listed for as long as the file may exist.
    ExportTemporaries::release(temporary_);
}

void ReplacingFile::commit()
{
    // rename(2) replaces the destination in one step.
    if (std::rename(QFile::encodeName(temporary_).constData(), QFile::encodeName(destination_).constData()) != 0)
        throw ExportFailure(ExportError(ExportError::Code::WriterFailed));
    committed_ = true;
}

WorkFile::~WorkFile()
{
    QFile::remove(path_);
    ExportTemporaries::release(path_);
}

} // namespace ostrel
