/*
 * Turns an editor state into JSON text and back, with StoredFile doing the disk work. Encoding and
 * disk failures on writing come out as ProjectPackageError, while reading folds a missing,
 * unreadable or undecodable file into one empty result, so the caller cannot tell these apart.
 */
#include "storage/ProjectStateFile.h"

#include "storage/ProjectPackageError.h"
#include "storage/StoredFile.h"

#include <QFileInfo>

#include <new>
#include <string>

namespace ostrel {

void ProjectStateFile::write(const ProjectState& state, const QString& path)
{
    std::string text;
    try {
        // Encoding finishes before the file is touched, so a state that cannot be encoded leaves
        // the old file as it was.
        text = encodeProjectFile(state);
    } catch (const JsonEncodeError& error) {
        throw ProjectPackageError(
            QStringLiteral("The project could not be encoded: %1").arg(QString::fromUtf8(error.what())));
    }
    QString error;
    if (!StoredFile::writePrivate(path, QByteArray::fromStdString(text), &error))
        throw ProjectPackageError(QStringLiteral("Could not write \u201C%1\u201D: %2").arg(QFileInfo(path).fileName(), error));
}

std::optional<ProjectState> ProjectStateFile::read(const QString& path)
{
    const std::optional<QByteArray> bytes = StoredFile::read(path);
    if (!bytes)
        return std::nullopt;
    try {
        return decodeProjectState(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace ostrel
