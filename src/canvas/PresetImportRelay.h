#pragma once
// Imports a preset file once for the whole application, however many editor
// tabs are open: the first tab's store imports it and one toast tells the
// result; every other tab reads its presets folder again, so all menus show
// the new preset. Main thread only.

#include <QList>
#include <QObject>
#include <QPointer>

namespace ostrel {

class EditorView;

class PresetImportRelay : public QObject {
    Q_OBJECT
public:
    static PresetImportRelay& instance();

    void add(EditorView* view);
    void remove(EditorView* view);
    void importPreset(const QString& path);

private:
    PresetImportRelay();
    QList<QPointer<EditorView>> views_;
};

} // namespace ostrel
