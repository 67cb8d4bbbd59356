/*
 * Editor views register with add() and leave with remove(); a notification carrying a path then
 * runs importPreset() on whichever views are still alive, in the order they were added.
 */
#include "canvas/PresetImportRelay.h"

#include "canvas/EditorView.h"
#include "platform/desktop/AppNotifications.h"
#include "storage/PresetStore.h"
#include "uikit/Toast.h"

namespace ostrel {

PresetImportRelay& PresetImportRelay::instance()
{
    static PresetImportRelay relay;
    return relay;
}

PresetImportRelay::PresetImportRelay()
{
    connect(&AppNotifications::instance(), &AppNotifications::ostrelImportPreset, this,
            &PresetImportRelay::importPreset);
}

void PresetImportRelay::add(EditorView* view)
{
    views_.append(view);
}

void PresetImportRelay::remove(EditorView* view)
{
    views_.removeAll(view);
}

void PresetImportRelay::importPreset(const QString& path)
{
    // A view destroyed without remove() leaves a null QPointer here. Dropping those first keeps
    // first() and the loop below from dereferencing null.
    views_.removeIf([](const QPointer<EditorView>& view) { return view.isNull(); });
    if (views_.isEmpty() || path.isEmpty())
        return;
    const std::optional<Preset> preset = views_.first()->presets().importPreset(path);
    if (!preset) {
        Toast::show(QStringLiteral("That file isn't a Ostrel preset"), QStringLiteral("checkmark.circle.fill"));
        return;
    }
    // Starts at 1 because view 0 did the import: with three views, only the second and third
    // reload.
    for (qsizetype i = 1; i < views_.size(); ++i)
        views_[i]->reloadPresets();
    Toast::show(QStringLiteral("Preset “%1” imported").arg(QString::fromStdString(preset->name)),
                QStringLiteral("checkmark.circle.fill"));
}

} // namespace ostrel

#include "moc_PresetImportRelay.cpp"
