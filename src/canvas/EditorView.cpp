// The editor tab's view: what it owns, its layout, and the commands that
// reach it from the menu and the toolbar. Its wiring lives beside it: the
// load sequence (EditorViewLoad.cpp), playback (EditorViewPlayback.cpp), the
// timeline and the inspector (EditorViewTimeline.cpp), and the app-wide keys
// and clicks (EditorViewInput.cpp).

#include "canvas/EditorView.h"

#include "canvas/CanvasEditing.h"
#include "canvas/CanvasOverlay.h"
#include "canvas/EditorKeyCommands.h"
#include "canvas/EditorModelProject.h"
#include "canvas/OffMainThread.h"
#include "canvas/EditorSelfTests.h"
#include "canvas/PlaybackTransport.h"
#include "canvas/TabStateSync.h"
#include "canvas/PresetPrompt.h"
#include "chrome/AppliedPreset.h"
#include "chrome/CropSheet.h"
#include "chrome/EditorToolbar.h"
#include "chrome/ExportBackend.h"
#include "chrome/ExportDelivery.h"
#include "chrome/ExportPanel.h"
#include "chrome/ExportRun.h"
#include "chrome/SheetSetup.h"
#include "chrome/SheetShadow.h"
#include "chrome/TabSheetBinding.h"
#include "compose/compositor/FrameSnapshot.h"
#include "editor/EditorModel.h"
#include "export/VideoExporter.h"
#include "settingspanel/PanelSelection.h"
#include "settingspanel/SettingsPanel.h"
#include "platform/desktop/AppNotifications.h"
#include "platform/media/player/MediaPlayer.h"
#include "preview/GlDriverWarmup.h"
#include "preview/GlPreviewView.h"
#include "storage/PresetStore.h"
#include "storage/ProjectSaver.h"
#include "timeline/TimelineState.h"
#include "timeline/TimelineView.h"
#include "uikit/Checkerboard.h"
#include "uikit/PortalColorScheme.h"
#include "uikit/Theme.h"
#include "uikit/Toast.h"
#include "uikit/ToastHost.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

namespace ostrel {
namespace {

bool openGlAvailable()
{
    // The headless platforms may make a context yet cannot compose a GL
    // widget into a window. The answer comes from the driver's warm-up when
    // the application started one, so this tab does not load the driver.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    return GlDriverWarmup::contextAvailable();
}

std::shared_ptr<ExportDelivery>& installedDelivery()
{
    static std::shared_ptr<ExportDelivery> delivery;
    return delivery;
}

} // namespace

EditorView::EditorView(const Recording& recording, QUndoStack* tabUndoStack, QWidget* parent)
    : QWidget(parent)
    , recording_(recording)
    , tabUndoStack_(tabUndoStack)
    , model_(std::make_unique<EditorModel>())
    , presets_(std::make_unique<PresetStore>())
    , exporter_(std::make_unique<VideoExporter>())
    , applied_(std::make_unique<AppliedPreset>())
    , exportBackend_(std::make_unique<VideoExporterBackend>(*exporter_))
    , exportDelivery_(installedDelivery() ? installedDelivery() : std::make_shared<DesktopExportDelivery>())
    , exportRun_(std::make_unique<ExportRun>(*exportBackend_, *exportDelivery_))
    , main_(std::make_unique<player::MediaPlayer>())
    , state_(std::make_unique<CanvasState>())
    , timelineState_(std::make_unique<TimelineState>())
    , panelSelection_(std::make_unique<PanelSelection>())
{
    transport_ = std::make_unique<PlaybackTransport>(*model_, *main_, clock_);
    editing_ = std::make_unique<CanvasEditing>(*model_, *state_, *transport_, clock_, [this](QSizeF viewSize) {
        return std::make_unique<ComposerCanvasMapper>(model_->makeComposer(viewSize, videoSize_),
                                                      transport_->current());
    });
    keys_ = std::make_unique<EditorKeyCommands>(*model_, *state_, *transport_, *editing_,
                                                [] { QApplication::beep(); });
    if (EditorSelfTests::launchArguments().contains(QStringLiteral("--diag-anim")))
        state_->settingsGroup = PanelGroup::Camera;
    wirePlayback();
    wireTimelineAndPanel();
    // The slow reads start before anything else, off the main thread, and
    // run while the tab builds its widgets. An hour's metadata takes a while:
    // the movie opens meanwhile and its first frame shows with the default
    // look; the rest of set-up follows, in its order, when the metadata is
    // ready. Their results arrive through the event loop, after set-up.
    startMetadataLoad();
    startAssetLoad();
    buildLayout();
    holdEditing(true);
    updatePreviewActivity();
    setup();
}

EditorView::~EditorView()
{
    teardown();
    // The undo stack outlives the view; its commands refer to this model.
    if (model_->externalUndoStack)
        model_->externalUndoStack->clear();
    // The sheets, the toolbar and the preview read the model, the players
    // and the state; the canvas reads the model and the state: all go
    // before the members they refer to.
    delete exportSheet_;
    delete cropSheet_;
    delete toolbar_;
    toolbar_ = nullptr;
    delete overlay_;
    overlay_ = nullptr;
    delete preview_;
    preview_ = nullptr;
    // The timeline and the inspector read their copies of the tab's state.
    delete timeline_;
    timeline_ = nullptr;
    delete inspector_;
    inspector_ = nullptr;
    sync_.reset();
}

void EditorView::buildLayout()
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::pick(0xF5F5F5, 0x0F0F0F));
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolbar());

    auto* body = new QWidget(this);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* left = new QWidget(body);
    left->setMinimumSize(minimumViewerWidth, minimumViewerHeight);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    viewer_ = new QWidget(left);
    viewer_->setObjectName("viewer");
    viewer_->installEventFilter(this);
    leftColumn->addWidget(viewer_, 1);
    leftColumn->addWidget(buildTimeline(left));
    row->addWidget(left, 1);
    auto* divider = new QWidget(body);
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, Theme::pick(0xE8E8E8, 0x282828));
    divider->setPalette(dividerPalette);
    row->addWidget(divider);
    row->addWidget(buildInspector(body));
    column->addWidget(body, 1);

    checkerboard_ = new Checkerboard(checkerSquare, viewer_);
    auto* faded = new QGraphicsOpacityEffect(checkerboard_);
    faded->setOpacity(checkerOpacity);
    checkerboard_->setGraphicsEffect(faded);
    // A platform without OpenGL (a headless run) gets no preview widget: Qt
    // cannot compose a GL widget into such a window at all.
    if (openGlAvailable()) {
        preview_ = new GlPreviewView(
            main_.get(), nullptr,
            PreviewEditor{[this](QSizeF canvas, QSizeF video) { return model_->makeComposer(canvas, video); },
                          [this] {
                              PreviewEditorState s;
                              s.bgType = model_->bgType();
                              s.bgColor = model_->bgColor();
                              s.bgTop = model_->bgTop();
                              s.bgBottom = model_->bgBottom();
                              s.cameraOn = model_->cameraOn();
                              s.hasCameraPath = !model_->cameraPath.isEmpty();
                              s.alwaysPointerCursor = model_->alwaysPointerCursor();
                              s.showKeystrokes = model_->showKeystrokes();
                              s.keyPressCount = static_cast<int>(model_->keyPresses.size());
                              s.darkAppearance = Theme::isDark();
                              return s;
                          }},
            viewer_);
        // The GL view reaches an X11 window opaque: where a transparent
        // background leaves the picture clear, it draws the checkerboard
        // over the tab's own colour itself, as the widget behind it shows.
        preview_->setBackdrop([this](QPainter& painter, const QRect& rect) {
            painter.fillRect(rect, this->palette().color(QPalette::Window));
            Checkerboard::paintFaded(painter, rect, checkerSquare, checkerOpacity);
        });
    }
    overlay_ = new CanvasOverlay(*editing_, *state_, *model_, viewer_);
    toastHost_ = new ToastHost(body);
    if (preview_) {
        // The preview draws only when its picture may change: every change
        // of the document, the playhead, the holds and the editing state
        // (an annotation hidden while its text is edited, a dragged bubble)
        // wakes it.
        connect(model_.get(), &EditorModel::changed, preview_, &GlPreviewView::inputChanged);
        connect(model_.get(), &EditorModel::cardProgressOverrideChanged, preview_, &GlPreviewView::inputChanged);
        connect(transport_.get(), &PlaybackTransport::stateChanged, preview_, &GlPreviewView::inputChanged);
        connect(state_.get(), &CanvasState::changed, preview_, &GlPreviewView::inputChanged);
        if (Theme::followSystem())
            connect(&PortalColorScheme::instance(), &PortalColorScheme::changed, preview_,
                    &GlPreviewView::inputChanged);
    }

    connect(state_.get(), &CanvasState::changed, this, &EditorView::refresh);
    connect(transport_.get(), &PlaybackTransport::stateChanged, this, &EditorView::refresh);
    connect(model_.get(), &EditorModel::changed, this, &EditorView::refresh);
    connect(model_.get(), &EditorModel::autoZoomEnabledChanged, this, [this] {
        if (model_->autoZoomEnabled()) {
            if (model_->zoomSegments().empty())
                model_->regenerateZoomSegments();
        } else {
            state_->selection.zoomSegmentID.reset();
        }
    });
    connect(model_.get(), &EditorModel::outputAspectChanged, this, &EditorView::layoutViewer);
    AppNotifications& hub = AppNotifications::instance();
    connect(&hub, &AppNotifications::ostrelSaveProject, this, [this] { save(false); });
    connect(&hub, &AppNotifications::ostrelSaveProjectAs, this, [this] { save(true); });
    connect(&hub, &AppNotifications::ostrelExport, this, [this] {
        if (active_ && loaded_)
            openExport();
    });
    connect(&hub, &AppNotifications::ostrelCropVideo, this, [this] {
        if (active_ && loaded_)
            openCrop();
    });
    // The picture's shape follows every setting that makes it.
    for (auto shape : {&EditorModel::bgTypeChanged, &EditorModel::customAspectWChanged,
                       &EditorModel::customAspectHChanged, &EditorModel::cropLeftChanged,
                       &EditorModel::cropRightChanged, &EditorModel::cropTopChanged, &EditorModel::cropBottomChanged})
        connect(model_.get(), shape, this, &EditorView::layoutViewer);
}

QWidget* EditorView::buildToolbar()
{
    EditorToolbarActions actions;
    actions.crop = [this] { openCrop(); };
    actions.annotate = [this] { state_->toggleAnnotate(); };
    actions.mask = [this] { state_->toggleMaskDraw(); };
    actions.exportVideo = [this] { openExport(); };
    // The menu has closed by now but is still on the stack: the prompt,
    // a window of its own, waits until the click is over.
    actions.createPreset = [this] { QTimer::singleShot(0, this, &EditorView::promptForPreset); };
    actions.copyFrame = [this](std::function<void(bool)> done) { copyCurrentFrame(std::move(done)); };
    toolbar_ = new EditorToolbar(*model_, *presets_, *applied_, std::move(actions), this);
    return toolbar_;
}

// ---- Layout

void EditorView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutViewer();
}

void EditorView::layoutViewer()
{
    if (!viewer_)
        return;
    const QSizeF area = viewer_->size();
    const double aspect = model_->aspectRatio().value_or(model_->croppedAspect(videoSize_));
    QSizeF fitted(area.width(), area.width() / std::max(0.01, aspect));
    if (fitted.height() > area.height())
        fitted = QSizeF(area.height() * aspect, area.height());
    const QRect rect = QRectF(QPointF((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2),
                              fitted)
                           .toRect();
    checkerboard_->setGeometry(rect);
    checkerboard_->setVisible(model_->bgType() == BackgroundType::None);
    if (preview_)
        preview_->setGeometry(rect);
    overlay_->setGeometry(rect);
    overlay_->raise();
    toastHost_->raise();
}

void EditorView::refresh()
{
    if (toolbar_) {
        toolbar_->setCropActive(state_->showCrop);
        toolbar_->setAnnotateActive(state_->annotateMode);
        toolbar_->setMaskActive(state_->maskDrawMode);
    }
    overlay_->refresh();
}

// ---- Commands

void EditorView::save(bool asNew)
{
    // Saved before the load, the project would hold the defaults in place
    // of the recording's stored edits.
    if (!active_ || !loaded_)
        return;
    // Saving over a stored project that could not be read asks first (the
    // save flow's own consent).
    EditorModelProject project(*model_);
    const bool saved = asNew ? ProjectSaver::createViaPanel(project, recording_, model_->captureProject())
                             : ProjectSaver::saveInteractively(project, recording_);
    if (!saved)
        return;
    if (!asNew)
        unreadableProject_ = false;
    Toast::show(QStringLiteral("Project saved"), QStringLiteral("checkmark.circle.fill"));
}

ExportPanel* EditorView::exportSheet() const
{
    return exportSheet_;
}

CropSheet* EditorView::cropSheet() const
{
    return cropSheet_;
}

void EditorView::openExport()
{
    // The menu and the toolbar both reach here: one sheet at a time.
    if (exportSheet_) {
        exportSheet_->raise();
        exportSheet_->activateWindow();
        return;
    }
    state_->showExport = true;
    state_->touch();
    exportSheet_ = new ExportPanel(recording_, *model_, *exportRun_, videoSize_, this);
    exportSheet_->setAttribute(Qt::WA_DeleteOnClose);
    connect(exportSheet_, &QDialog::finished, this, [this] {
        state_->showExport = false;
        state_->touch();
    });
    presentSheet(exportSheet_);
}

void EditorView::openCrop()
{
    if (cropSheet_) {
        cropSheet_->raise();
        cropSheet_->activateWindow();
        return;
    }
    state_->showCrop = true;
    state_->touch();
    cropSheet_ = new CropSheet(recording_.moviePath, videoSize_, cropBounds(), transport_->current(),
                               currentCropRect(), [this](const QRectF& rect) { applyCrop(rect); }, this);
    cropSheet_->setAttribute(Qt::WA_DeleteOnClose);
    connect(cropSheet_, &QDialog::finished, this, [this] {
        state_->showCrop = false;
        state_->touch();
    });
    presentSheet(cropSheet_);
}

// Every sheet stands centred over the preview and casts its shadow on the tab.
// It stays with this tab: hidden while another tab or no window shows it.
void EditorView::presentSheet(QDialog* sheet)
{
    if (!sheetShadow_)
        sheetShadow_ = new SheetShadow(this);
    sheetShadow_->follow(sheet);
    TabSheetBinding::bind(sheet, this, [this, sheet] { placeSheetOver(sheet, viewer_); });
}

void EditorView::promptForPreset()
{
    state_->showPresetPrompt = true;
    const std::optional<QString> name = PresetPrompt::ask(this, state_->presetName);
    if (name) {
        state_->presetName = *name;
        if (const std::optional<Preset> preset = presets_->save(*name, model_->captureSettings()))
            applied_->setId(preset->id);
    }
    state_->presetName.clear();
    state_->showPresetPrompt = false;
    state_->touch();
}

void EditorView::reloadPresets()
{
    // In place: the toolbar's presets menu holds this store.
    presets_->reload();
}

void EditorView::installExportDelivery(std::shared_ptr<ExportDelivery> delivery)
{
    installedDelivery() = std::move(delivery);
}

void EditorView::copyCurrentFrame(std::function<void(bool)> done)
{
    FrameSnapshotRequest request;
    request.videoPath = recording_.moviePath;
    request.videoSize = videoSize_.toSize();
    request.seconds = transport_->current();
    request.aspectRatio = model_->aspectRatio();
    request.croppedAspect = model_->croppedAspect(videoSize_);
    request.alwaysPointerCursor = model_->alwaysPointerCursor();
    // The composer is a value snapshot taken now, on the main thread, for
    // the snapshot's own canvas: the copy shows the look and the frame of the
    // moment of the command, and the model is never read from the worker.
    const QSize canvas = FrameSnapshot::outputSize(request.aspectRatio.value_or(request.croppedAspect));
    const FrameComposer composer = model_->makeComposer(QSizeF(canvas), videoSize_);
    request.makeComposer = [composer](QSizeF, QSizeF) { return composer; };
    QPointer<EditorView> self = this;
    offMainThread<QImage>(this, [request] { return FrameSnapshot::render(request); },
                          [self, done = std::move(done)](QImage image) {
        if (!self)
            return;
        const bool copied = !image.isNull();
        if (copied)
            QApplication::clipboard()->setImage(image);
        else
            QApplication::beep();
        emit self->frameCopied(copied);
        if (done)
            done(copied);
    });
}

// ---- Crop

QRectF EditorView::cropBounds() const
{
    const double w = videoSize_.width();
    const double h = videoSize_.height();
    if (model_->isDeviceRecording())
        return {4, 4, std::max(1.0, w - 8), std::max(1.0, h - 8)};
    return {0, 0, w, h};
}

QRectF EditorView::currentCropRect() const
{
    const double w = videoSize_.width();
    const double h = videoSize_.height();
    return {model_->cropLeft() * w, model_->cropTop() * h,
            std::max(1.0, w * (1 - model_->cropLeft() - model_->cropRight())),
            std::max(1.0, h * (1 - model_->cropTop() - model_->cropBottom()))};
}

void EditorView::applyCrop(const QRectF& r)
{
    const double w = std::max(1.0, videoSize_.width());
    const double h = std::max(1.0, videoSize_.height());
    model_->setCropLeft(std::max(0.0, r.left() / w));
    model_->setCropRight(std::max(0.0, 1 - r.right() / w));
    model_->setCropTop(std::max(0.0, r.top() / h));
    model_->setCropBottom(std::max(0.0, 1 - r.bottom() / h));
}

} // namespace ostrel

#include "moc_EditorView.cpp"
