#pragma once
// The view of one editor tab: owns the tab's document model, preset store,
// exporter and players, holds the tab's transient editing state, and lays
// out the toolbar, the composed preview with its editing canvas, the
// timeline and the inspector. It loads the recording when it is made
// (metadata, the stored project or the default look, the movie's duration
// and size), plays it, answers the editor's keys and the menu commands that
// reach the tab, and releases its decoders while hidden.
//
// Main thread only. The tab's undo stack is not owned.

#include "canvas/CanvasState.h"
#include "canvas/TaskClock.h"
#include "platform/media/player/PlayerError.h"
#include "storage/Recording.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QUndoStack;

namespace ostrel {

namespace player {
class MediaItem;
class MediaPlayer;
}
class AppliedPreset;
class CanvasEditing;
class CanvasOverlay;
class Checkerboard;
class CropSheet;
class EditorToolbar;
class EditorKeyCommands;
class EditorModel;
class ExportDelivery;
class ExportPanel;
class ExportRun;
class GlPreviewView;
class PanelSelection;
class PlaybackTransport;
class PresetStore;
class SettingsPanel;
class SheetShadow;
class TabStateSync;
class TimelineState;
class TimelineView;
class ToastHost;
class VideoExporter;
class VideoExporterBackend;
struct PreparedMetadata;

class EditorView : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumViewerWidth = 480;
    static constexpr int minimumViewerHeight = 420;
    // The checkerboard behind a transparent background's preview.
    static constexpr int checkerSquare = 8;
    static constexpr double checkerOpacity = 0.16;

    EditorView(const Recording& recording, QUndoStack* tabUndoStack, QWidget* parent = nullptr);
    ~EditorView() override;

    const Recording& recording() const { return recording_; }
    // The tab's recording became a newly created project.
    void setRecording(const Recording& recording);
    // Only the selected tab is active: it plays, answers keys and the menu's
    // commands, and draws its preview.
    void setActive(bool active);
    bool isActive() const { return active_; }

    // Why the movie could not be opened, once the load knows; none while
    // loading and for a movie that opened.
    const std::optional<player::PlayerError>& movieError() const { return movieError_; }

    EditorModel* model() const { return model_.get(); }
    PlaybackTransport& transport() const { return *transport_; }
    CanvasState& state() const { return *state_; }
    CanvasEditing& canvas() const { return *editing_; }
    CanvasOverlay* overlay() const { return overlay_; }
    TimelineView* timeline() const { return timeline_; }
    SettingsPanel* inspector() const { return inspector_; }
    // The timeline's and the inspector's copies of the tab's state.
    TimelineState& timelineState() const { return *timelineState_; }
    PanelSelection& panelSelection() const { return *panelSelection_; }
    PresetStore& presets() const { return *presets_; }
    // The preset last applied or saved in this tab, as the presets menu shows it.
    AppliedPreset& appliedPreset() const { return *applied_; }
    EditorToolbar* toolbar() const { return toolbar_; }
    // The tab's export run: it outlives the export sheet that starts it.
    ExportRun& exportRun() const { return *exportRun_; }
    // The sheets while they are open, else null.
    ExportPanel* exportSheet() const;
    CropSheet* cropSheet() const;
    // Null on a platform without OpenGL.
    GlPreviewView* preview() const { return preview_; }
    player::MediaPlayer* mainPlayer() const { return main_.get(); }
    double duration() const { return duration_; }
    QSizeF videoSize() const { return videoSize_; }
    // The recording's metadata and the movie's duration and size have been
    // loaded (or failed to), and the clips settled on the movie. Until then
    // the controls that edit the document are held, and the menu's save,
    // export and crop do nothing.
    bool isLoaded() const { return loaded_; }
    // The stored project could not be read; saving asks before replacing it.
    bool hasUnreadableProject() const { return unreadableProject_; }

    // ---- Playback, as the timeline and the keys reach it
    void seek(double seconds);
    void togglePlay();

    // ---- Commands
    void save(bool asNew);
    void openExport();
    void openCrop();
    // `done` hears whether the frame reached the clipboard.
    void copyCurrentFrame(std::function<void(bool copied)> done = {});
    void promptForPreset();
    // Loads the presets folder again (another tab imported a preset).
    void reloadPresets();

    // ---- Crop, in pixels of the source video
    QRectF cropBounds() const;
    QRectF currentCropRect() const;
    void applyCrop(const QRectF& rect);

    // Where the exports of tabs made from now on ask for their file and
    // deliver it: the desktop's save panel, file manager and clipboard
    // unless another is installed (null puts the desktop's back).
    static void installExportDelivery(std::shared_ptr<ExportDelivery> delivery);

signals:
    // The movie's duration and size were loaded.
    void loaded();
    // The frame copy finished (true: the clipboard holds it).
    void frameCopied(bool ok);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildLayout();
    QWidget* buildTimeline(QWidget* parent);
    QWidget* buildInspector(QWidget* parent);
    QWidget* buildToolbar();
    void layoutViewer();
    void refresh();
    void presentSheet(QDialog* sheet);

    // ---- The load sequence (EditorViewLoad.cpp)
    void setup();
    void teardown();
    void startMetadataLoad();
    void finishSetup(const PreparedMetadata& prepared);
    void loadProjectOrPreset();
    void startAssetLoad();
    void settleMovie();
    // Holds the controls that edit the document (toolbar, timeline,
    // inspector, canvas) while the recording loads.
    void holdEditing(bool held);

    // ---- Playback (EditorViewPlayback.cpp)
    void wirePlayback();
    void makeCompanions();
    void updatePreviewActivity();
    // While stopped, brings the picture to the playhead's frame.
    void keepPictureOnPlayhead();

    // ---- The timeline and the inspector (EditorViewTimeline.cpp)
    void wireTimelineAndPanel();
    // The movie's length became known.
    void setMovieDuration(double seconds);
    void followCutMode();

    // ---- App-wide keys and clicks (EditorViewInput.cpp)
    void scheduleSelfTestsWhenReady();
    void clickedAnywhere(QMouseEvent* event, QObject* target);

    Recording recording_;
    // The tab's history, handed to the model once the tab has opened.
    QPointer<QUndoStack> tabUndoStack_;
    std::unique_ptr<EditorModel> model_;
    std::unique_ptr<PresetStore> presets_;
    std::unique_ptr<VideoExporter> exporter_;
    std::unique_ptr<AppliedPreset> applied_;
    // The run goes before the exporter and the delivery it uses.
    std::unique_ptr<VideoExporterBackend> exportBackend_;
    std::shared_ptr<ExportDelivery> exportDelivery_;
    std::unique_ptr<ExportRun> exportRun_;
    SteadyTaskClock clock_;
    std::unique_ptr<player::MediaPlayer> main_;
    std::unique_ptr<player::MediaPlayer> camera_;
    std::vector<std::unique_ptr<player::MediaPlayer>> tracks_;
    std::unique_ptr<CanvasState> state_;
    std::unique_ptr<PlaybackTransport> transport_;
    std::unique_ptr<CanvasEditing> editing_;
    std::unique_ptr<EditorKeyCommands> keys_;
    std::unique_ptr<TimelineState> timelineState_;
    std::unique_ptr<PanelSelection> panelSelection_;
    std::unique_ptr<TabStateSync> sync_;

    EditorToolbar* toolbar_ = nullptr;
    QPointer<ExportPanel> exportSheet_;
    QPointer<CropSheet> cropSheet_;
    SheetShadow* sheetShadow_ = nullptr;
    QWidget* viewer_ = nullptr;
    Checkerboard* checkerboard_ = nullptr;
    GlPreviewView* preview_ = nullptr;
    CanvasOverlay* overlay_ = nullptr;
    TimelineView* timeline_ = nullptr;
    SettingsPanel* inspector_ = nullptr;
    ToastHost* toastHost_ = nullptr;

    bool active_ = false;
    bool loaded_ = false;
    bool metadataLoaded_ = false;
    // The movie as it opened (null: unreadable), once it has.
    std::optional<std::shared_ptr<player::MediaItem>> openedMovie_;
    std::optional<player::PlayerError> movieError_;
    bool unreadableProject_ = false;
    bool firstPainted_ = false;
    bool selfTestsScheduled_ = false;
    // Split mode as last seen: only leaving it ends a frame preview.
    bool cutModeSeen_ = false;
    double duration_ = 0.01;
    QSizeF videoSize_{1920, 1080};
};

} // namespace ostrel
