#pragma once
// The inspector's five look groups, in the order of the rail from top to
// bottom. The raw values are what the editor view stores and sets: `camera`
// is the Animation group and `webcam` the camera-bubble group.

#include <QString>

#include <array>
#include <optional>

namespace ostrel {

enum class PanelGroup { Frame, Cursor, Camera, Webcam, Audio };

inline constexpr std::array<PanelGroup, 5> allPanelGroups{PanelGroup::Frame, PanelGroup::Cursor, PanelGroup::Camera,
                                                          PanelGroup::Webcam, PanelGroup::Audio};

QString panelGroupRawValue(PanelGroup group);
// Exactly the five raw values; nothing for any other text.
std::optional<PanelGroup> panelGroupFromRawValue(const QString& raw);
QString panelGroupRailLabel(PanelGroup group);
QString panelGroupRailSymbol(PanelGroup group);

} // namespace ostrel
