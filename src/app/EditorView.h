#pragma once
// The content of one editor tab. Until the editor canvas is part of the
// build this view holds the tab's real document (an EditorModel loaded from
// the recording or project, with the tab's undo stack) and saves it on the
// File menu's commands while active, but shows only the recording's name
// and files instead of the canvas. Main thread only.

#include "storage/Recording.h"

#include <QSizeF>
#include <QWidget>

#include <memory>

class QLabel;
class QUndoStack;

namespace ostrel {

class EditorModel;
class PanelSelection;
class SettingsPanel;

class EditorView : public QWidget {
    Q_OBJECT
public:
    EditorView(const Recording& recording, QUndoStack* tabUndoStack, QWidget* parent = nullptr);
    ~EditorView() override;

    const Recording& recording() const { return recording_; }
    // The tab's recording became a newly created project.
    void setRecording(const Recording& recording);
    // Only the active view answers the File menu's save commands.
    void setActive(bool active);
    bool isActive() const { return active_; }
    EditorModel* model() const { return model_.get(); }
    SettingsPanel* inspector() const { return inspector_; }
    PanelSelection* selection() const { return selection_; }

private:
    void load();
    void save(bool asNew);
    void refreshText();
    // The screen movie's pixel size; 0 × 0 when it cannot be read.
    static QSizeF videoSizeOf(const Recording& recording);

    Recording recording_;
    std::unique_ptr<EditorModel> model_;
    bool active_ = false;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* status_ = nullptr;
    PanelSelection* selection_ = nullptr;
    SettingsPanel* inspector_ = nullptr;
};

} // namespace ostrel
