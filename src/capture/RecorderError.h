#pragma once
// Failures of starting a screen recording that the user sees.

#include <QString>

namespace ostrel {

enum class RecorderError { NoDisplay, NoWindow };

inline QString message(RecorderError error)
{
    switch (error) {
    case RecorderError::NoDisplay:
        return QStringLiteral("Found no display to record.");
    case RecorderError::NoWindow:
        return QStringLiteral("Could not find the window to record.");
    }
    return {};
}

} // namespace ostrel
