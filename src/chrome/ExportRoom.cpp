/*
 * Adds up the bytes wanted on each mounted disk, then compares the sums with the free space in the
 * order the disks were first named, so the message is about the earliest one that falls short.
 */
#include "chrome/ExportRoom.h"

#include "chrome/ExportPlan.h"

#include <QStorageInfo>

#include <map>

namespace ostrel {

std::optional<QString> ExportRoom::shortage(const std::vector<Need>& needs)
{
    struct Disk {
        qint64 available = 0;
        qint64 needed = 0;
        QString name;
    };
    std::map<QString, Disk> disks; // by mount point
    std::vector<QString> order;
    for (const Need& need : needs) {
        const QStorageInfo storage(need.folder);
        if (!storage.isValid() || !storage.isReady())
            continue;
        // Free space and name come from the first need on a disk; later ones only add bytes. Two
        // needs of 600 MB on a disk with 1000 MB free make 1200 and are refused.
        auto [it, added] = disks.try_emplace(storage.rootPath());
        if (added) {
            it->second.available = storage.bytesAvailable();
            it->second.name = need.name;
            order.push_back(storage.rootPath());
        }
        it->second.needed += need.bytes;
    }
    for (const QString& root : order) {
        const Disk& disk = disks.at(root);
        if (disk.available >= 0 && disk.available < disk.needed)
            return QStringLiteral("Not enough free space: this export needs about %1, and the disk of %2 has %3 free.")
                .arg(ExportPlan::sizeText(double(disk.needed) / 1e6), disk.name,
                     ExportPlan::sizeText(double(disk.available) / 1e6));
    }
    return std::nullopt;
}

} // namespace ostrel
