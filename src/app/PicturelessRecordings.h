#pragma once
// Recordings in the unsaved folder whose movie holds no picture (the app
// was ended right after the movie file appeared): nothing in them can be
// edited, so instead of a tab each is told about once, at the start, with
// the choice to move its files to the Trash or keep them. A kept one is
// remembered and passed over silently from then on. Main thread only.

#include "storage/Recording.h"

namespace ostrel {

class PicturelessRecordings {
public:
    // The settings key of the kept movies' paths.
    static constexpr const char* keptKey = "keptPicturelessRecordings";

    // True when the recording's movie holds no picture; it has then been
    // dealt with (asked about, or passed over when kept before) and is not
    // to be opened.
    static bool dealtWith(const Recording& recording);

private:
    static bool kept(const QString& moviePath);
    static void keep(const QString& moviePath);
};

} // namespace ostrel
