/*
 * Converts between the text a user types or reads and colour values. Reading goes through
 * parseColor, which tries hex digits first and hands anything else to named, where the words are
 * sorted into a shade and a base name that is looked up in ramps. The parsers answer nothing for
 * input they can't read, so a caller can keep the colour it has. Writing first brings the colour
 * to sRGB and has a fixed answer for an invalid one. The only shared state is the ramp table,
 * built once and constant afterwards.
 */
#include "uikit/ColorText.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel {

namespace {

// The middle shades count as shade words although named() falls back to them anyway: otherwise
// "medium blue" would take "medium" as its base name and find nothing.
bool isShadeWord(const QString& word)
{
    return word == QLatin1String("light") || word == QLatin1String("dark") || word == QLatin1String("mid")
        || word == QLatin1String("medium");
}

// Lower-case letters are refused, so the text must be upper-cased first, as parseColor does.
bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// ASCII digits only, optional sign, within 64 bits.
std::optional<std::int64_t> parseWhole(const QString& text, bool allowSign)
{
    int start = 0;
    if (allowSign && !text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')))
        start = 1;
    // An empty text or a lone sign has no digits to read.
    if (start == text.size())
        return std::nullopt;
    for (int i = start; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    }
    // With ASCII digits assured by the loop, the conversion can fail only by overflow, as twenty
    // nines would.
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

int channel255Rounded(float channel) { return int(std::round(double(channel) * 255.0)); }

QColor srgbOrInvalid(const QColor& color) { return color.isValid() ? color.toRgb() : QColor(); }

} // namespace

// Rows give light, mid and dark in the member order of ColorShades. Each call returns the same
// map, which lets named() compare an iterator from one call with the end from another.
const QMap<QString, ColorShades>& ColorText::ramps()
{
    static const QMap<QString, ColorShades> table{
        {QStringLiteral("white"), {0xFFFFFF, 0xFFFFFF, 0xF0F0F0}},
        {QStringLiteral("black"), {0x1C1C1E, 0x000000, 0x000000}},
        {QStringLiteral("grey"), {0xD1D1D6, 0x8E8E93, 0x3A3A3C}},
        {QStringLiteral("silver"), {0xE8E8ED, 0xC7C7CC, 0xAEAEB2}},
        {QStringLiteral("red"), {0xFF6B6B, 0xE24B4A, 0xA32D2D}},
        {QStringLiteral("orange"), {0xFFB066, 0xF08A24, 0xB35C0A}},
        {QStringLiteral("amber"), {0xFFD166, 0xEFA92B, 0xB57A0A}},
        {QStringLiteral("yellow"), {0xFFE680, 0xF5D442, 0xC9A400}},
        {QStringLiteral("green"), {0x8FD98F, 0x4CAF50, 0x2E7D32}},
        {QStringLiteral("teal"), {0x7FD8CB, 0x2BB3A3, 0x0F6E63}},
        {QStringLiteral("cyan"), {0x8CE0F0, 0x35BDD9, 0x0E7C94}},
        {QStringLiteral("blue"), {0x7FB2F0, 0x3D7DFF, 0x1B4FA8}},
        {QStringLiteral("indigo"), {0x9AA0F5, 0x5C63D8, 0x333A9E}},
        {QStringLiteral("purple"), {0xC0A6F0, 0x8E5FE0, 0x5A2FA0}},
        {QStringLiteral("violet"), {0xC0A6F0, 0x8E5FE0, 0x5A2FA0}},
        {QStringLiteral("pink"), {0xF7A8C8, 0xE86A9E, 0xA83B68}},
        {QStringLiteral("magenta"), {0xF29CE0, 0xD94BC0, 0x93267F}},
        {QStringLiteral("brown"), {0xC0A188, 0x8B6B4F, 0x5A4230}},
        {QStringLiteral("beige"), {0xF2E8DA, 0xE0D3C0, 0xC0B29C}},
        {QStringLiteral("navy"), {0x4A6FA5, 0x1F3F6E, 0x122744}},
    };
    return table;
}

std::optional<std::uint32_t> ColorText::parseColor(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QString digits = trimmed;
    digits.remove(QLatin1Char('#'));
    digits = digits.toUpper();
    bool allHex = true;
    for (QChar c : digits)
        allHex = allHex && isHexDigit(c);
    // Hex wins over names: a new ramp name spelled only with the letters a to f, and one, two,
    // three or six letters long, would be read as digits and not looked up.
    if (allHex) {
        QString expanded;
        // "8" becomes 888888, "1c" becomes 1C1C1C and "f80" becomes FF8800. Other lengths pass
        // unchanged and only six digits are read as a value; a lone "#" leaves no digits and goes
        // on to named().
        switch (digits.size()) {
        case 1: expanded = digits.repeated(6); break;
        case 2: expanded = digits.repeated(3); break;
        case 3:
            for (QChar c : digits)
                expanded += QString(2, c);
            break;
        default: expanded = digits;
        }
        if (expanded.size() == 6) {
            bool ok = false;
            const uint value = expanded.toUInt(&ok, 16);
            if (ok)
                return value;
        }
    }
    return named(trimmed);
}

std::optional<std::uint32_t> ColorText::named(const QString& text)
{
    QString lowered = text.toLower();
    lowered.replace(QLatin1Char('-'), QLatin1Char(' '));
    // The table knows one spelling, so "Light-Gray" is split below into "light" and "grey".
    lowered.replace(QLatin1String("gray"), QLatin1String("grey"));
    const QStringList pieces = lowered.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    QString shade;
    QString base;
    // The first shade word and the first other word count, in either order; later ones are
    // ignored, so "blue sky dark" gives dark blue.
    for (const QString& piece : pieces) {
        if (isShadeWord(piece)) {
            if (shade.isEmpty())
                shade = piece;
        } else if (base.isEmpty()) {
            base = piece;
        }
    }
    // Without a base name, light and dark still stand for a near white and a near black, while
    // "mid" alone names no colour.
    if (base.isEmpty()) {
        if (shade == QLatin1String("light"))
            return 0xF5F5F5;
        if (shade == QLatin1String("dark"))
            return 0x1C1C1E;
        return std::nullopt;
    }
    const auto found = ramps().constFind(base);
    if (found == ramps().constEnd())
        return std::nullopt;
    if (shade == QLatin1String("light"))
        return found->light;
    if (shade == QLatin1String("dark"))
        return found->dark;
    // Reached with no shade word, "mid" or "medium".
    return found->mid;
}

std::uint32_t ColorText::hexValue(const QColor& color)
{
    const QColor rgb = srgbOrInvalid(color);
    if (!rgb.isValid())
        return 0;
    // Red 1.0, green 0.5 and blue 0 round to 255, 128 and 0, which pack into 0xFF8000.
    return std::uint32_t(channel255Rounded(rgb.redF()) << 16 | channel255Rounded(rgb.greenF()) << 8
                         | channel255Rounded(rgb.blueF()));
}

QString ColorText::hexText(const QColor& color)
{
    // The padding keeps leading zeros: 0x000AFF must not become AFF, which parseColor would read
    // as AAFFFF.
    return QStringLiteral("%1").arg(hexValue(color), 6, 16, QLatin1Char('0')).toUpper();
}

int ColorText::alphaPercent(const QColor& color)
{
    const QColor rgb = srgbOrInvalid(color);
    return rgb.isValid() ? int(std::round(double(rgb.alphaF()) * 100.0)) : 100;
}

std::optional<double> ColorText::parseAlpha(const QString& text)
{
    int start = 0, end = int(text.size());
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    QString number = text.mid(start, end - start);
    number.remove(QLatin1Char('%'));
    const std::optional<std::int64_t> value = parseWhole(number, true);
    // "45%" gives 0.45, while "101" and "-1" give nothing.
    if (!value || *value < 0 || *value > 100)
        return std::nullopt;
    return double(*value) / 100.0;
}

QString ColorText::rgbText(const QColor& color)
{
    const QColor rgb = srgbOrInvalid(color);
    if (!rgb.isValid())
        return QStringLiteral("RGB(0, 0, 0)");
    // Channels are stored in 16 bits and read back as float, so an exact
    // 125/255 reads as 124.99999; the allowance keeps whole values whole
    // while 0.5 still truncates to 127.
    auto truncated = [](float channel) { return int(double(channel) * 255.0 + 1e-3); };
    return QStringLiteral("RGB(%1, %2, %3)")
        .arg(truncated(rgb.redF()))
        .arg(truncated(rgb.greenF()))
        .arg(truncated(rgb.blueF()));
}

std::optional<std::array<int, 3>> ColorText::parseRgb(const QString& text)
{
    QList<std::int64_t> numbers;
    QString piece;
    auto flush = [&] {
        if (piece.isEmpty())
            return;
        // Digits of other scripts split like digits but do not read.
        if (const auto value = parseWhole(piece, false))
            numbers.append(*value);
        piece.clear();
    };
    // Whatever is not a digit ends the current number, so "rgb(12, 34, 56)" and "12 34 56" read
    // alike and a minus sign is a mere separator.
    for (QChar c : text) {
        if (c.isDigit())
            piece += c;
        else
            flush();
    }
    // A number that ends the text has no separator after it, so it is stored here.
    flush();
    if (numbers.size() < 3)
        return std::nullopt;
    // Numbers past the third, such as an alpha, are not checked or used.
    for (int i = 0; i < 3; ++i) {
        if (numbers[i] > 255)
            return std::nullopt;
    }
    return std::array<int, 3>{int(numbers[0]), int(numbers[1]), int(numbers[2])};
}

QColor ColorText::fromValue(std::uint32_t value, qreal opacity)
{
    QColor color = QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    // fromRgb made the colour opaque; the clamp keeps the opacity in the range setAlphaF expects,
    // so 1.2 becomes 1.
    color.setAlphaF(float(std::clamp<qreal>(opacity, 0.0, 1.0)));
    return color;
}

} // namespace ostrel
