/*
 * Keeps the stored text, rail label and symbol name of each look group in one table, read by enum
 * value in one direction and searched by stored text in the other.
 */
#include "settingspanel/PanelGroup.h"

namespace ostrel {

namespace {

struct GroupText {
    const char* raw;
    const char* label;
    const char* symbol;
};

// The rows must follow the enum's order, as textOf() indexes by its value: Camera is 2 and so gets
// the "camera" row, labelled Animation.
constexpr std::array<GroupText, 5> groupTexts{{
    {"frame", "Layout", "rectangle.inset.filled"},
    {"cursor", "Interaction", "cursorarrow"},
    {"camera", "Animation", "point.topleft.down.curvedto.point.bottomright.up"},
    {"webcam", "Webcam", "video.fill"},
    {"audio", "Audio", "speaker.wave.2.fill"},
}};

const GroupText& textOf(PanelGroup group) { return groupTexts[std::size_t(group)]; }

} // namespace

QString panelGroupRawValue(PanelGroup group) { return QString::fromLatin1(textOf(group).raw); }

std::optional<PanelGroup> panelGroupFromRawValue(const QString& raw)
{
    for (PanelGroup group : allPanelGroups) {
        // The comparison is exact and case-sensitive, so "Frame" finds nothing.
        if (raw == QLatin1String(textOf(group).raw))
            return group;
    }
    return std::nullopt;
}

QString panelGroupRailLabel(PanelGroup group) { return QString::fromLatin1(textOf(group).label); }

QString panelGroupRailSymbol(PanelGroup group) { return QString::fromLatin1(textOf(group).symbol); }

} // namespace ostrel
