#pragma once
// Text of the numbers the kit's fields show and accept. Stored and typed
// numbers use the C locale's "." (a typed "," is read as "." by the callers).

#include <QString>
#include <QStringView>

#include <optional>

namespace ostrel {

// A finite decimal number that is the whole text: optional sign, digits with
// an optional decimal point, optional exponent. "nan", "inf", hexadecimal,
// empty text and numbers that overflow to infinity give nullopt.
std::optional<double> parseFiniteDecimal(QStringView text);

// `value` rounded to `decimals` places (halves away from zero): a whole
// result as a plain integer ("3", never "3.00" or "-0"), any other with
// exactly `decimals` digits. Non-finite values show as an en dash.
QString formatRounded(double value, int decimals);

} // namespace ostrel
