/*
 * Turns a recording's modification time into short English text. forRecording picks the file whose
 * date counts and hands it to relative, which walks a table of units from largest to smallest and
 * rounds down to the first that fits. Both take now from the caller instead of reading the clock.
 */
#include "app/EditedText.h"

#include <QFileInfo>

#include <array>
#include <cmath>

namespace ostrel {

QString EditedText::relative(const QDateTime& date, const QDateTime& now)
{
    const qint64 seconds = date.secsTo(now);
    const qint64 span = std::llabs(seconds);
    struct Unit {
        qint64 seconds;
        const char* name;
    };
    static constexpr std::array<Unit, 7> units{{{365 * 86400, "year"},
                                                {30 * 86400, "month"},
                                                {7 * 86400, "week"},
                                                {86400, "day"},
                                                {3600, "hour"},
                                                {60, "minute"},
                                                {1, "second"}}};
    if (span == 0)
        return QStringLiteral("now");
    // The order of units matters: the first one not longer than the span wins. 5400 s skips day,
    // fits hour once and gives "1 hour ago"; the remaining 1800 s are dropped.
    for (const Unit& unit : units) {
        if (span < unit.seconds)
            continue;
        const qint64 count = span / unit.seconds;
        const QString amount =
            QString::number(count) + QLatin1Char(' ') + QLatin1String(unit.name) + (count == 1 ? "" : "s");
        return seconds > 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
    }
    return QStringLiteral("now");
}

QString EditedText::forRecording(const Recording& recording, const QDateTime& now)
{
    const QFileInfo file(recording.projectPath.value_or(recording.moviePath));
    const QDateTime modified = file.exists() ? file.lastModified() : QDateTime();
    if (modified.isValid())
        return QStringLiteral("Edited ") + relative(modified, now);
    return recording.projectPath ? QString() : QStringLiteral("Not saved yet");
}

} // namespace ostrel
