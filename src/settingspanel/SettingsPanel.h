#pragma once
// The editor's side panel, the inspector: a rail of the five look groups
// and a content column that shows the editor of the selected timeline item
// or, when nothing is selected, the current group. The panel keeps no
// document state: every control reads and writes the tab's EditorModel, and
// the selections and the group live in the editor view's PanelSelection.
// Tab and Shift-Tab move among the numeric fields of the panel.
// Main thread only; the model and the selection must outlive the panel.

#include "settingspanel/PanelSelection.h"

#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <array>

namespace ostrel {

class EditorModel;
class FieldFocusOrder;
class RailIconButton;

class SettingsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 365;
    static constexpr int railWidth = 44;

    SettingsPanel(EditorModel* editor, QSizeF videoSize, PanelSelection* selection, QWidget* parent = nullptr);

    EditorModel* editor() const { return editor_; }
    PanelSelection* selection() const { return selection_; }
    QSizeF videoSize() const { return videoSize_; }
    void setVideoSize(QSizeF size);
    FieldFocusOrder* tabOrder() const { return tabOrder_; }

    // What the column shows now (the group page or an item editor).
    QWidget* columnContent() const { return content_; }
    PanelColumn shownColumn() const { return shownColumn_; }
    RailIconButton* railButton(PanelGroup group) const { return railButtons_[std::size_t(group)]; }
    QWidget* rail() const { return rail_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectionChanged();
    void rebuildColumn();
    QWidget* buildColumn(PanelColumn column);
    QWidget* buildGroup(PanelGroup group);

    EditorModel* editor_;
    QSizeF videoSize_;
    PanelSelection* selection_;
    FieldFocusOrder* tabOrder_;
    QWidget* rail_;
    std::array<RailIconButton*, 5> railButtons_{};
    QWidget* columnHolder_;
    QPointer<QWidget> content_;
    PanelColumn shownColumn_ = PanelColumn::Group;
    PanelGroup shownGroup_ = PanelGroup::Frame;
};

} // namespace ostrel
