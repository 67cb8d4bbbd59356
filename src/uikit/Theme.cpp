/*
 * Answers colour and font requests from a few process-wide settings. Colours that depend on the
 * appearance go through isDark() on each call, so a later paint picks up a change, while fonts are
 * built on first use and then kept. Widgets holding a colour from an earlier call must ask again
 * to follow a change.
 */
#include "uikit/Theme.h"

#include "uikit/PortalColorScheme.h"
#include "uikit/TextLook.h"

#include <QFontDatabase>
#include <QFontMetricsF>

namespace ostrel {

namespace {

bool gFollowSystem = false;
bool gManualDark = true;
Theme::SchemeReader gSchemeReader;

QFont systemFont(QFont::Weight weight, int pixelSize)
{
    return sizedFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont), pixelSize, weight);
}

bool hasTabularDigits(const QFont& font)
{
    // Compares each digit's advance with that of '0'; one that differs would make numbers shift
    // sideways as they change.
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (!qFuzzyCompare(metrics.horizontalAdvance(QLatin1Char(digit)), zero))
            return false;
    }
    return true;
}

// Qt 6.4 cannot switch on the "tnum" feature, so the system font is used when
// its digits are already tabular, else a monospaced family.
QFont makeMono()
{
    QFont font = systemFont(QFont::Normal, 10);
    if (hasTabularDigits(font))
        return font;
    const QString dejaVu = QStringLiteral("DejaVu Sans Mono");
    // The family is looked up first, since asking for a missing one would silently give a
    // substitute font.
    if (QFontDatabase::families().contains(dejaVu))
        font = QFont(dejaVu);
    else
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return sizedFont(font, 10, QFont::Normal);
}

} // namespace

bool Theme::followSystem() { return gFollowSystem; }
void Theme::setFollowSystem(bool follow) { gFollowSystem = follow; }
bool Theme::manualDark() { return gManualDark; }
void Theme::setManualDark(bool dark) { gManualDark = dark; }

void Theme::setSystemSchemeReader(SchemeReader reader) { gSchemeReader = std::move(reader); }

bool Theme::isDark()
{
    if (!gFollowSystem)
        return gManualDark;
    // An installed reader replaces the portal entirely: its nullopt also ends as dark and does not
    // fall back to the portal.
    const std::optional<bool> prefersDark
        = gSchemeReader ? gSchemeReader() : PortalColorScheme::instance().prefersDark();
    // Without a portal to ask, the application keeps its own dark look.
    return prefersDark.value_or(true);
}

QColor Theme::fromRgb24(std::uint32_t value)
{
    // Each byte is shifted down and masked: 0x3D7DFF gives 61, 125, 255.
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

QColor Theme::pick(std::uint32_t light, std::uint32_t dark)
{
    return fromRgb24(isDark() ? dark : light);
}

QColor Theme::accent() { return QColor::fromRgb(0x3D, 0x7D, 0xFF); }

QColor Theme::white(qreal opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

QColor Theme::contrast(qreal opacity)
{
    QColor color = isDark() ? QColor(Qt::white) : QColor(Qt::black);
    color.setAlphaF(float(opacity));
    return color;
}

QColor Theme::primaryText() { return contrast(isDark() ? 0.92 : 0.9); }
QColor Theme::secondaryText() { return contrast(isDark() ? 0.52 : 0.5); }

QColor Theme::windowBackground() { return pick(0xF5F5F5, 0x0F0F0F); }
QColor Theme::panelSurface() { return pick(0xFFFFFF, 0x151515); }
QColor Theme::fieldFill() { return pick(0xF0F0F0, 0x232323); }
QColor Theme::separator() { return pick(0xE8E8E8, 0x282828); }

const QFont& Theme::label()
{
    // Built on the first call, so the application object must exist by then; the returned
    // reference stays valid, and a later change of the system font is not picked up. The other
    // fonts below work the same way.
    static const QFont font = systemFont(QFont::Normal, 10);
    return font;
}

const QFont& Theme::fieldLabel()
{
    static const QFont font = systemFont(QFont::Normal, 10);
    return font;
}

const QFont& Theme::labelMedium()
{
    static const QFont font = systemFont(QFont::Medium, 10);
    return font;
}

const QFont& Theme::header()
{
    static const QFont font = systemFont(QFont::DemiBold, 11);
    return font;
}

const QFont& Theme::mono()
{
    static const QFont font = makeMono();
    return font;
}

} // namespace ostrel
