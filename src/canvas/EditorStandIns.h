#pragma once
// The least of the toolbar that the editor tab needs until its own view
// takes this place: it shows the inputs it is handed and calls back through
// the same callbacks the full view takes. Main thread only.

#include <QWidget>

#include <functional>

namespace ostrel {

class FButton;

// The toolbar above the editor: crop, copy frame, annotate, mask, presets
// and export.
class ToolbarStandIn : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onCrop;
        std::function<void()> onCopyFrame;
        std::function<void()> onAnnotate;
        std::function<void()> onMask;
        std::function<void()> onExport;
        std::function<void()> onCreatePreset;
    };
    ToolbarStandIn(Callbacks callbacks, QWidget* parent = nullptr);
    // The tools shown as active.
    void setActiveTools(bool crop, bool annotate, bool mask);

private:
    FButton* add(const QString& text, std::function<void()> action);

    Callbacks callbacks_;
    FButton* crop_;
    FButton* annotate_;
    FButton* mask_;
};

} // namespace ostrel
