#pragma once
// The card beside the area, on the overlay of the area's screen: the area's
// size and position in pixels (editable), the aspect lock and "Start
// recording". Typed values go through the controller, which clamps them;
// the fields then show what was applied. Main thread only.

#include "captureflow/SelectionGeometry.h"

#include <QWidget>

#include <optional>

class QLineEdit;

namespace ostrel {

class CaptureSelectionController;
class FButton;
class FDropdown;
class SelectionModel;

class RegionPanel : public QWidget {
    Q_OBJECT
public:
    RegionPanel(SelectionModel& model, CaptureSelectionController& controller, QWidget* parent = nullptr);
    ~RegionPanel() override;

    // A typed pixel value: a finite, non-negative decimal number with spaces
    // or tabs around it allowed; anything else is none.
    static std::optional<double> parsePixels(const QString& text);

    QLineEdit* field(selection::RectField which) const;
    FButton* startButton() const { return start_; }
    FDropdown* aspectMenu() const { return aspect_; }
    void commit(selection::RectField which);
    // Applies what was typed into a field and not applied yet, as leaving
    // the field would: a start from elsewhere records the area shown.
    void commitTyped();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void syncFields();

    SelectionModel& model_;
    CaptureSelectionController& controller_;
    QLineEdit* fields_[4] = {};
    FDropdown* aspect_ = nullptr;
    FButton* start_ = nullptr;
};

} // namespace ostrel
