#pragma once
// Every number a control writes into the model is finite and inside the
// field's stored range: the kit's controls clamp what they produce, and this
// is the last check before a write, so a NaN or an infinity from anywhere
// never reaches a saved project.

#include <optional>

namespace ostrel {

// `value` held to lower … upper; nothing when it is not a number.
std::optional<double> storedWithin(double value, double lower, double upper);

} // namespace ostrel
