#pragma once
// The user's settings file in Qt's own INI format, written so that a failed
// write never costs the file that was there.
//
// QSettings saves an IniFormat file through QSaveFile, whose commit() (on
// Qt 6.4) reports success after the disk refused the buffered bytes, and
// renames the short or empty file over the settings. Registered as a format
// of its own with the ".ini" extension, the file keeps its name and its
// bytes, but the bytes are handed to the file and synced here, with every
// step checked: on any failure QSettings drops its temporary file, keeps the
// old one, keeps the changes in memory and tries again at its next sync.
//
// The text itself is Qt's: the reader and the writer go through a QSettings
// in IniFormat on a copy, so a file reads the same as an IniFormat one.
// Main thread only.

#include <QSettings>
#include <QString>

namespace ostrel {

class IniSettingsFormat {
public:
    IniSettingsFormat() = delete;

    // The format to open the settings with; registered on first use.
    static QSettings::Format format();

    struct Writes {
        int attempted = 0;
        int written = 0;
        // Why the last attempt failed; empty when it went through.
        QString error;
    };
    // The writes of settings files in this format so far. QSettings may
    // give up before it asks for one: when it cannot make its lock file or
    // its temporary file beside the settings file.
    static const Writes& writes();
};

} // namespace ostrel
