#pragma once
// The export sheet of one editor tab: format, frame rate, resolution,
// quality, destination and audio, what they produce (output size, format
// notes, estimated file size), and the tab's export run with its progress,
// its error and a confirmed cancel. The choices are read from the settings
// each time a sheet is made and written back only by Export.
//
// The sheet only starts and cancels the run; the run outlives it, so
// closing the sheet never stops an export (while one runs, its only close
// button asks first). Main thread only.

#include "chrome/ExportChoices.h"
#include "chrome/ExportPlan.h"
#include "storage/Recording.h"
#include "uikit/QuestionBox.h"

#include <QDialog>
#include <QPointer>
#include <QSizeF>

class QLabel;
class QVBoxLayout;

namespace ostrel {

class EditorModel;
class ExportRun;
class FButton;
class FDropdown;
class FSegmented;
class FToggleRow;
class ExportNote;
class ExportProgressBar;

class ExportPanel : public QDialog {
    Q_OBJECT

public:
    ExportPanel(const Recording& recording, EditorModel& editor, ExportRun& run, QSizeF videoSize,
                QWidget* parent = nullptr);
    ~ExportPanel() override;

    const ExportChoices& choices() const { return choices_; }
    ExportPlan plan() const;

    // The user's choices, as the controls set them.
    void chooseContainer(ExportContainer container);
    void chooseFps(int fps);
    void chooseResolution(int resolution);
    void chooseQuality(ExportQuality quality);
    void chooseDestination(ExportDestination destination);
    void chooseIncludeAudio(bool include);

    // The two buttons.
    void pressPrimary();
    void pressSecondary();
    // Escape and closing the window: Cancel, or the question while exporting.
    void reject() override;
    // The open "Cancel this export?" question, if any.
    QuestionBox* cancelConfirmation() const;

    // Read-outs of what the sheet shows.
    QString primaryTitle() const;
    QString secondaryTitle() const;
    bool primaryEnabled() const;
    QString outputSizeText() const;
    QString estimateText() const;
    std::optional<QString> gifNote() const;
    std::optional<QString> alphaNote() const;
    bool showsAudioToggle() const;
    std::optional<QString> progressText() const;
    std::optional<QString> errorText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void askCancel();
    void rebuildFpsDropdown();
    void orderTabStops();
    void refresh();
    void choicesChanged();

    Recording recording_;
    EditorModel& editor_;
    ExportRun& run_;
    QSizeF videoSize_;
    ExportChoices choices_;

    QVBoxLayout* fpsHolder_ = nullptr;
    FDropdown* format_ = nullptr;
    FDropdown* fps_ = nullptr;
    FSegmented* resolution_ = nullptr;
    QLabel* outputSize_ = nullptr;
    QWidget* qualityColumn_ = nullptr;
    FSegmented* quality_ = nullptr;
    QLabel* qualityDescription_ = nullptr;
    ExportNote* gifNote_ = nullptr;
    ExportNote* alphaNote_ = nullptr;
    FSegmented* destination_ = nullptr;
    FToggleRow* includeAudio_ = nullptr;
    QWidget* progressRow_ = nullptr;
    ExportProgressBar* progressBar_ = nullptr;
    QLabel* percent_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* estimate_ = nullptr;
    FButton* secondary_ = nullptr;
    FButton* primary_ = nullptr;
    QPointer<QuestionBox> confirmation_;
};

} // namespace ostrel
