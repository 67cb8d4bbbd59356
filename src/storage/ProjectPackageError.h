#pragma once
// A step of building or saving a project package failed. what() holds the
// description the save dialogs append to "Could not create the project: "
// or "Could not save the project: ": the step, the file and the system's
// reason, e.g. "Could not copy “a.mov” to “video.mov”: No such file or
// directory".

#include <QString>

#include <stdexcept>

namespace ostrel {

class ProjectPackageError : public std::runtime_error {
public:
    explicit ProjectPackageError(const QString& description)
        : std::runtime_error(description.toStdString())
    {
    }
    QString description() const { return QString::fromUtf8(what()); }
};

} // namespace ostrel
