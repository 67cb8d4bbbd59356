#pragma once
// Connects a scrub field or slider row to one number of the model: the
// control's edits are held to the stored range (finite, inside lower …
// upper) and handed to `write`; anything else is dropped.

#include "settingspanel/StoredRange.h"

#include <QObject>

#include <functional>

namespace ostrel {

template <class Control>
void bindNumber(Control* control, QObject* context, double lower, double upper, std::function<void(double)> write)
{
    QObject::connect(control, &Control::valueEdited, context, [lower, upper, write = std::move(write)](double value) {
        if (const auto stored = storedWithin(value, lower, upper))
            write(*stored);
    });
}

} // namespace ostrel
