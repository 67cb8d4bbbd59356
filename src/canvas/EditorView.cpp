#include "canvas/EditorView.h"

#include "canvas/CanvasEditing.h"
#include "canvas/CanvasOverlay.h"
#include "canvas/EditorKeyCommands.h"
#include "canvas/EditorModelProject.h"
#include "canvas/EditorSelfTests.h"
#include "canvas/PlaybackTransport.h"
#include "canvas/PresetImportRelay.h"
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
#include "compose/compositor/FrameSnapshot.h"
#include "editor/AudioProfileRenderer.h"
#include "editor/EditorModel.h"
#include "editor/PreparedMetadata.h"
#include "export/VideoExporter.h"
#include "inspector/PanelSelection.h"
#include "inspector/SettingsPanel.h"
#include "platform/desktop/AppNotifications.h"
#include "platform/media/player/MediaPlayer.h"
#include "preview/GlDriverWarmup.h"
#include "preview/GlPreviewView.h"
#include "storage/PresetStore.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectSaver.h"
#include "timeline/TimelineState.h"
#include "timeline/TimelineView.h"
#include "uikit/Checkerboard.h"
#include "uikit/Theme.h"
#include "uikit/Toast.h"
#include "uikit/ToastHost.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWindow>
#include <QtConcurrent>

#include <algorithm>

namespace ostrel {
namespace {

// Runs `work` on the thread pool and hands its result to `done` on the main
// thread, unless `context` is gone by then (the tab closed first).
template <class Result>
void offMainThread(QObject* context, std::function<Result()> work, std::function<void(Result)> done)
{
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, context, [watcher, done = std::move(done)] {
        done(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

player::MediaItemPtr openItem(const QString& path)
{
    auto opened = player::MediaItem::open(path);
    if (auto* item = std::get_if<player::MediaItemPtr>(&opened))
        return *item;
    return nullptr;
}

CompanionMedia realCompanionMedia()
{
    CompanionMedia media;
    media.processedPath = [](QObject* context, const QString& source, AudioProfile profile,
                             std::function<void(QString)> done) {
        QPointer<QObject> guard = context;
        AudioProfileRenderer::processedPath(source, profile)
            .then(context, [done, guard](QString path) {
                if (guard)
                    done(path);
            })
            .onFailed(context, [] {});
    };
    media.openItem = [](QObject* context, const QString& path, std::function<void(player::MediaItemPtr)> done) {
        offMainThread<player::MediaItemPtr>(context, [path] { return openItem(path); }, std::move(done));
    };
    return media;
}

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

bool isTextInput(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

} // namespace

EditorView::EditorView(const Recording& recording, QUndoStack* tabUndoStack, QWidget* parent)
    : QWidget(parent)
    , recording_(recording)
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
    model_->externalUndoStack = tabUndoStack;
    transport_ = std::make_unique<PlaybackTransport>(*model_, *main_, clock_);
    transport_->setCompanionMedia(realCompanionMedia());
    editing_ = std::make_unique<CanvasEditing>(*model_, *state_, *transport_, clock_, [this](QSizeF viewSize) {
        return std::make_unique<ComposerCanvasMapper>(model_->makeComposer(viewSize, videoSize_),
                                                      transport_->current());
    });
    keys_ = std::make_unique<EditorKeyCommands>(*model_, *state_, *transport_, *editing_,
                                                [] { QApplication::beep(); });
    transport_->setBeforeStart([this] {
        if (state_->editingAnnotationID)
            editing_->commitAnnotationEdit();
        state_->clearSelection();
        state_->annotateMode = false;
        state_->maskDrawMode = false;
        state_->dwellMode = false;
        state_->touch();
    });
    if (EditorSelfTests::launchArguments().contains(QStringLiteral("--diag-anim")))
        state_->settingsGroup = PanelGroup::Camera;
    sync_ = std::make_unique<TabStateSync>(*state_, *transport_, *timelineState_, *panelSelection_);
    // The slow reads start before anything else, off the main thread, and
    // run while the tab builds its widgets. An hour's metadata takes a while:
    // the movie opens meanwhile and its first frame shows with the default
    // look; the rest of set-up follows, in its order, when the metadata is
    // ready. Their results arrive through the event loop, after set-up.
    startMetadataLoad();
    startAssetLoad();
    buildLayout();
    // Until the load has applied the metadata, the stored project or the
    // default preset and settled the clips, an edit would be overwritten by
    // it: the controls wait for it, as they would for a set-up that ran in
    // one go. Only the picture shows meanwhile.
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

    checkerboard_ = new Checkerboard(8, viewer_);
    auto* faded = new QGraphicsOpacityEffect(checkerboard_);
    faded->setOpacity(0.16);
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
    }
    overlay_ = new CanvasOverlay(*editing_, *state_, *model_, viewer_);
    toastHost_ = new ToastHost(body);

    connect(state_.get(), &CanvasState::changed, this, &EditorView::refresh);
    connect(transport_.get(), &PlaybackTransport::stateChanged, this, &EditorView::refresh);
    connect(model_.get(), &EditorModel::changed, this, &EditorView::refresh);
    connect(model_.get(), &EditorModel::autoZoomEnabledChanged, this, [this] {
        if (model_->autoZoomEnabled()) {
            if (model_->zoomSegments().empty())
                model_->regenerateZoomSegments();
        } else {
            state_->selectedZoomSegmentID.reset();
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
    connect(model_.get(), &EditorModel::bgTypeChanged, this, &EditorView::layoutViewer);
    for (auto crop : {&EditorModel::cropLeftChanged, &EditorModel::cropRightChanged, &EditorModel::cropTopChanged,
                      &EditorModel::cropBottomChanged})
        connect(model_.get(), crop, this, &EditorView::layoutViewer);
}

// The timeline under the viewer: its scrubs, seeks and play button go
// through the tab's transport, its frame previews to the main player.
QWidget* EditorView::buildTimeline(QWidget* parent)
{
    timeline_ = new TimelineView(model_.get(), timelineState_.get(), parent);
    timeline_->setObjectName("timeline");
    timeline_->setPreviewAvailable(true);
    // The toolbar carries the crop tool; the timeline has none.
    timeline_->setCropAvailable(false);
    connect(timeline_, &TimelineView::seekRequested, this, &EditorView::seek);
    connect(timeline_, &TimelineView::togglePlayRequested, this, &EditorView::togglePlay);
    connect(timeline_, &TimelineView::previewFrameRequested, this, [this](double t) { transport_->previewFrame(t); });
    connect(timeline_, &TimelineView::previewEnded, this, [this] { transport_->previewFrame(std::nullopt); });
    // Lanes come and go with the document: the column gives the timeline
    // the height its rows need.
    connect(model_.get(), &EditorModel::changed, timeline_, &QWidget::updateGeometry);
    return timeline_;
}

// The inspector, exactly its own width, on the right of the divider.
QWidget* EditorView::buildInspector(QWidget* parent)
{
    inspector_ = new SettingsPanel(model_.get(), videoSize_, panelSelection_.get(), parent);
    inspector_->setObjectName("inspector");
    return inspector_;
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

void EditorView::setup()
{
    qApp->installEventFilter(this);
    model_->projectPath = recording_.projectPath.value_or(QString());
    // The main player never plays sound: all of it comes from the tracks.
    main_->setMuted(true);
    // The metadata and the movie are already being read (see the
    // constructor); what they bring lands after set-up, in its order.
    transport_->installObserver();
    transport_->setActive(active_);
    PresetImportRelay::instance().add(this);
    refresh();
}

void EditorView::startMetadataLoad()
{
    QPointer<EditorView> self = this;
    offMainThread<std::shared_ptr<const PreparedMetadata>>(
        this,
        [path = recording_.metadataPath()] {
            return std::make_shared<const PreparedMetadata>(PreparedMetadata::read(path));
        },
        [self](std::shared_ptr<const PreparedMetadata> prepared) {
            if (self)
                self->finishSetup(*prepared);
        });
}

void EditorView::finishSetup(const PreparedMetadata& prepared)
{
    model_->loadMetadata(prepared);
    makeCompanions();
    loadProjectOrPreset();
    metadataLoaded_ = true;
    scheduleSelfTestsWhenReady();
    settleMovie();
    refresh();
}

void EditorView::makeCompanions()
{
    std::vector<TrackPlayer> players;
    for (const AudioTrack& track : model_->audioTracks()) {
        auto player = std::make_unique<player::MediaPlayer>();
        player->setVolume(static_cast<float>(track.volume));
        player->setMuted(track.muted);
        players.push_back({track.id, player.get(), track.offset});
        // Probing reads the file; it runs off the main thread and is dropped
        // when the tab closes first.
        QPointer<player::MediaPlayer> target = player.get();
        const bool processed = track.profile != AudioProfile::Original;
        offMainThread<player::MediaItemPtr>(this, [path = track.path] { return openItem(path); },
                                            [target, processed](player::MediaItemPtr item) {
                                                if (target && item && !(processed && target->item()))
                                                    target->replaceItem(std::move(item));
                                            });
        tracks_.push_back(std::move(player));
    }
    transport_->setTrackPlayers(std::move(players));
    for (const AudioTrack& track : model_->audioTracks())
        if (track.profile != AudioProfile::Original)
            transport_->applyAudioProfile(track.id);

    if (model_->cameraPath.isEmpty())
        return;
    camera_ = std::make_unique<player::MediaPlayer>();
    camera_->setMuted(true);
    transport_->setCamera(camera_.get());
    if (preview_)
        preview_->attachCameraPlayer(camera_.get());
    const double first = std::max(0.01, -model_->cameraOffset);
    QPointer<player::MediaPlayer> camera = camera_.get();
    QPointer<EditorView> self = this;
    offMainThread<player::MediaItemPtr>(this, [path = model_->cameraPath] { return openItem(path); },
                                        [camera, self, first](player::MediaItemPtr item) {
                                            if (!camera || !item)
                                                return;
                                            const QSize size = item->info().videoSize;
                                            camera->replaceItem(item);
                                            camera->seek(first);
                                            if (self && size.height() > 0)
                                                self->model_->cameraAspect =
                                                    double(size.width()) / size.height();
                                        });
}

void EditorView::loadProjectOrPreset()
{
    if (!recording_.projectPath) {
        if (const std::optional<Preset> preset = presets_->defaultPreset()) {
            model_->apply(preset->settings, EditorModel::ApplyScope::Preset);
            applied_->setId(preset->id);
        }
        return;
    }
    const QString package = *recording_.projectPath;
    const std::optional<ProjectState> state = ProjectPackage::readState(package);
    if (!state) {
        // A stored project that cannot be read is kept as it is: the user
        // hears of it now, and saving asks before it replaces the file.
        const QString stored = package + QLatin1Char('/') + ProjectPackage::projectMember;
        if (QFileInfo::exists(stored)) {
            unreadableProject_ = true;
            const QString name = ProjectSaver::displayName(recording_);
            QTimer::singleShot(0, this, [name] {
                if (SaveDialogs* dialogs = ProjectSaver::dialogs())
                    dialogs->tell(QStringLiteral("“%1” could not be read").arg(name),
                                  QStringLiteral("Its edits could not be loaded, so the recording opens without "
                                                 "them. The stored project is kept unless you agree to save over "
                                                 "it."));
            });
        }
        return;
    }
    model_->restoreProject(*state);
    if (state->isNewerFormat()) {
        const QString name = ProjectSaver::displayName(recording_);
        QTimer::singleShot(0, this, [name] { ProjectSaver::warnNewerProject(name); });
    }
}

void EditorView::startAssetLoad()
{
    QPointer<EditorView> self = this;
    offMainThread<player::MediaItemPtr>(this, [path = recording_.moviePath] { return openItem(path); },
                                        [self](player::MediaItemPtr item) {
        if (!self)
            return;
        EditorView& view = *self;
        // The picture shows as soon as the movie is open, before the
        // metadata has arrived.
        if (item && item->info().hasVideo && !item->info().videoSize.isEmpty())
            view.videoSize_ = QSizeF(item->info().videoSize);
        view.editing_->setVideoSize(view.videoSize_);
        view.timelineState_->setDuration(view.duration_);
        view.inspector_->setVideoSize(view.videoSize_);
        if (item)
            view.main_->replaceItem(item);
        view.openedMovie_ = item;
        view.layoutViewer();
        view.settleMovie();
    });
}

// The movie's duration settles the clips (the project's or the whole movie)
// once both the movie and the metadata with the stored state are in.
void EditorView::settleMovie()
{
    if (loaded_ || !metadataLoaded_ || !openedMovie_)
        return;
    const player::MediaItemPtr& item = *openedMovie_;
    if (item && item->info().durationSeconds > 0) {
        duration_ = std::max(0.01, item->info().durationSeconds);
        model_->videoDuration = duration_;
        std::vector<Clip> kept;
        for (Clip clip : model_->clips()) {
            clip.end = std::min(duration_, clip.end);
            if (clip.end - clip.start > 0.05)
                kept.push_back(clip);
        }
        if (kept.empty()) {
            Clip whole;
            whole.start = 0;
            whole.end = duration_;
            kept.push_back(whole);
        }
        if (kept != model_->clips())
            model_->setClips(kept);
        if (model_->trimStart() > 0)
            seek(model_->trimStart());
        model_->lastSavedState = model_->captureProject();
    }
    openedMovie_.reset();
    loaded_ = true;
    holdEditing(false);
    layoutViewer();
    refresh();
    emit loaded();
}

void EditorView::holdEditing(bool held)
{
    for (QWidget* control : {static_cast<QWidget*>(toolbar_), static_cast<QWidget*>(timeline_),
                             static_cast<QWidget*>(inspector_), static_cast<QWidget*>(overlay_)})
        control->setEnabled(!held);
}

void EditorView::teardown()
{
    PresetImportRelay::instance().remove(this);
    transport_->teardown();
    qApp->removeEventFilter(this);
}

void EditorView::setRecording(const Recording& recording)
{
    const bool moved = recording.moviePath != recording_.moviePath;
    recording_ = recording;
    model_->projectPath = recording.projectPath.value_or(QString());
    // A first save removed the unsaved files: export, playback and audio
    // processing go on from the package's copies.
    if (moved && metadataLoaded_)
        model_->relocateCompanions(PreparedMetadata::read(recording.metadataPath()));
}

void EditorView::setActive(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    transport_->setActive(active);
    updatePreviewActivity();
}

// The preview redraws only in the active tab; a tab made in the background
// starts without redrawing.
void EditorView::updatePreviewActivity()
{
    if (preview_)
        preview_->setActive(active_);
}

void EditorView::seek(double seconds)
{
    transport_->seek(seconds);
}

void EditorView::togglePlay()
{
    transport_->togglePlay();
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
    // Leaving cut mode returns a previewed frame to the playhead.
    if (!state_->cutMode && transport_->isPreviewingCut())
        transport_->endCutPreview();
    if (toolbar_) {
        toolbar_->setCropActive(state_->showCrop);
        toolbar_->setAnnotateActive(state_->annotateMode);
        toolbar_->setMaskActive(state_->maskDrawMode);
    }
    overlay_->refresh();
}

// ---- App-wide keys and clicks

// The self-test scripts count their seconds from the tab's first frame on
// screen with its recording loaded: showing and painting it the first time
// can take the main thread for seconds on a slow machine, which would run
// scripts meant to be apart all at once.
void EditorView::scheduleSelfTestsWhenReady()
{
    if (selfTestsScheduled_ || !firstPainted_ || !metadataLoaded_)
        return;
    selfTestsScheduled_ = true;
    QTimer::singleShot(0, this, [this] { EditorSelfTests::schedule(*this); });
}

bool EditorView::eventFilter(QObject* watched, QEvent* event)
{
    if (!firstPainted_ && watched == this && event->type() == QEvent::Paint) {
        firstPainted_ = true;
        scheduleSelfTestsWhenReady();
    }
    if (watched == viewer_ && event->type() == QEvent::Resize)
        layoutViewer();
    if (!active_)
        return QWidget::eventFilter(watched, event);
    // Escape belongs to the tab's keys before any shortcut: the timeline's
    // own Escape (its pause tool) is one of the modes the keys leave.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        (watched == window()->windowHandle() ||
         (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window())) &&
        !isTextInput(QApplication::focusWidget())) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && watched == window()->windowHandle() && loaded_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isTextInput(QApplication::focusWidget()) && keys_->handle(key->key(), key->modifiers()))
            return true;
    }
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        watched->isWidgetType())
        clickedAnywhere(static_cast<QMouseEvent*>(event), watched);
    return QWidget::eventFilter(watched, event);
}

void EditorView::clickedAnywhere(QMouseEvent* event, QObject* target)
{
    auto* widget = static_cast<QWidget*>(target);
    // Clicks reach the filter once per widget on their way up; only the
    // widget under the pointer counts.
    if (widget->childAt(event->position().toPoint()))
        return;
    if (state_->editingAnnotationID && !isTextInput(widget))
        editing_->commitAnnotationEdit();
    if (!state_->hasSelection() || event->modifiers().testFlag(Qt::ShiftModifier))
        return;
    QWidget* top = widget->window();
    if (top != window() || top->windowType() == Qt::Dialog || top->windowType() == Qt::Sheet)
        return;
    const QPoint p = mapFromGlobal(event->globalPosition().toPoint());
    if (p.x() >= width() - SettingsPanel::panelWidth)
        return;
    const QRect timelineRect(timeline_->mapTo(this, QPoint(0, 0)), timeline_->size());
    if (timelineRect.adjusted(-4, -4, 4, 4).contains(p))
        return;
    state_->clearSelection();
    state_->touch();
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
void EditorView::presentSheet(QDialog* sheet)
{
    placeSheetOver(sheet, viewer_);
    if (!sheetShadow_)
        sheetShadow_ = new SheetShadow(this);
    sheetShadow_->follow(sheet);
    sheet->open();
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
