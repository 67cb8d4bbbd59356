#pragma once
// The second line of a tab's preview card: when the recording was last
// changed, in English whatever the system language ("Edited 5 minutes ago").

#include "storage/Recording.h"

#include <QDateTime>
#include <QString>

namespace ostrel {

class EditedText {
public:
    EditedText() = delete;

    // "Edited " + the relative time of the package's (else the movie's)
    // modification date; "Not saved yet" without a date and a package; ""
    // for a package without a date.
    static QString forRecording(const Recording& recording, const QDateTime& now);
    // The full-units relative time of date seen from now, e.g. "5 minutes
    // ago", "1 day ago", "in 2 hours"; "now" within the same second.
    static QString relative(const QDateTime& date, const QDateTime& now);
};

} // namespace ostrel
