#pragma once
// Whether the disks an export will write to have room for it, judged before
// anything is written from the sheet's own size estimate: an export that
// cannot fit is refused at the start instead of failing once it has filled
// the disk. Folders on one disk add up. A folder whose disk cannot be
// measured is not held against the export. Main thread or any other.

#include <QString>

#include <optional>
#include <vector>

namespace ostrel {

class ExportRoom {
public:
    ExportRoom() = delete;

    struct Need {
        QString folder;
        qint64 bytes = 0;
        // How the message names the folder: "“Videos”", "the temporary folder".
        QString name;
    };

    // The message for the first disk that has less free space than what
    // the needs on it add up to; none when every disk has room.
    static std::optional<QString> shortage(const std::vector<Need>& needs);
};

} // namespace ostrel
