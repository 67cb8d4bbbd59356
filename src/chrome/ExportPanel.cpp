/*
 * Builds the export sheet once and then keeps it current along one path: a control's signal calls
 * a choose method, which stores the value in choices_, sets it on the control and calls
 * choicesChanged, which ends in refresh. Change signals of the run and the editor lead to the same
 * refresh, which computes the plan anew and sets texts, visible rows and button state from it and
 * from the run. The choices reach the run only through the primary button. Cancel, Escape and
 * closing the window meet in pressSecondary, which asks first while the run is busy; a successful
 * run accepts the dialog.
 */
#include "chrome/ExportPanel.h"

#include "chrome/ChromeRule.h"
#include "chrome/ExportNote.h"
#include "chrome/ExportProgressBar.h"
#include "chrome/ExportRun.h"
#include "chrome/SheetSetup.h"
#include "editor/EditorModel.h"
#include "uikit/DisabledDimming.h"
#include "uikit/FButton.h"
#include "uikit/FButtonStyle.h"
#include "uikit/FDropdown.h"
#include "uikit/FSegmented.h"
#include "uikit/FSwitch.h"
#include "uikit/FToggleRow.h"
#include "uikit/FieldCaption.h"
#include "uikit/TextLook.h"
#include "uikit/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel {
namespace {

constexpr int sheetWidth = 560;

QLabel* secondaryLabel(QWidget* parent, bool mono = false)
{
    auto* label = new QLabel(parent);
    setTextLook(*label, mono ? Theme::mono() : Theme::label(), Theme::secondaryText());
    return label;
}

// A title above its content, the content stretched to the full width.
QWidget* labeledField(const QString& title, QWidget* content, QWidget* parent)
{
    auto* field = new QWidget(parent);
    auto* column = new QVBoxLayout(field);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(makeFieldCaption(title, field));
    column->addWidget(content);
    return field;
}

// Each segment carries its enum value as an int, because the selection comes back as a QVariant
// that the handlers read with toInt and cast to the enum again.
template <class T>
std::vector<FSegmented::Option> options(const std::vector<T>& values, QString (*label)(T))
{
    std::vector<FSegmented::Option> list;
    for (const T& value : values)
        list.push_back({QVariant::fromValue(static_cast<int>(value)), label(value)});
    return list;
}

} // namespace

// The recording is copied, but the editor and the run are held by reference and must outlive the
// sheet.
ExportPanel::ExportPanel(const Recording& recording, EditorModel& editor, ExportRun& run, QSizeF videoSize,
                         QWidget* parent)
    : QDialog(parent)
    , recording_(recording)
    , editor_(editor)
    , run_(run)
    , videoSize_(videoSize)
    , choices_(ExportChoices::remembered(editor.bgType() == BackgroundType::None))
{
    // Comes before build, which reads the contents margins once to work out the row width; margins
    // set later would not be counted.
    setUpSheet(this, QStringLiteral("Export"), Theme::panelSurface());
    build();
    // The signals are connected after build because refresh uses the widgets without checking them
    // for null.
    connect(&run_, &ExportRun::stateChanged, this, &ExportPanel::refresh);
    // accept does not pass through the overridden reject, so a finished export closes the sheet
    // without a question.
    connect(&run_, &ExportRun::succeeded, this, &QDialog::accept);
    connect(&editor_, &EditorModel::changed, this, &ExportPanel::refresh);
    refresh();
}

ExportPanel::~ExportPanel() = default;

void ExportPanel::build()
{
    // The sheet's height follows the rows it shows; its width is fixed. A
    // layout that sizes the sheet would also take the width from its rows'
    // wishes, so the rows live in a column of fixed width inside the edge.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSizeConstraint(QLayout::SetFixedSize);
    auto* content = new QWidget(this);
    const QMargins edge = contentsMargins();
    // With an edge of 1 on each side the rows would get 560 - 2 = 558, and the sheet with its edge
    // stays at 560.
    content->setFixedWidth(sheetWidth - edge.left() - edge.right());
    frame->addWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);

    auto* title = new QLabel(QStringLiteral("Export"), this);
    title->setFont(sizedFont(title->font(), 14, QFont::DemiBold));
    column->addWidget(title);

    // Format and frame rate.
    auto* pickers = new QHBoxLayout;
    pickers->setSpacing(16);
    FDropdown::Section containers;
    for (ExportContainer container : ExportChoices::containers())
        containers.emplace_back(static_cast<int>(container), ExportChoices::label(container));
    format_ = new FDropdown({containers}, static_cast<int>(choices_.container), {}, QSizeF(16, 13), this);
    connect(format_, &FDropdown::selectionChanged, this,
            [this](const QVariant& value) { chooseContainer(static_cast<ExportContainer>(value.toInt())); });
    pickers->addWidget(labeledField(QStringLiteral("Format"), format_, this), 1, Qt::AlignTop);
    auto* fpsField = new QWidget(this);
    // A holder that stays in place, so that rebuildFpsDropdown can swap the list inside it without
    // touching the row of pickers.
    fpsHolder_ = new QVBoxLayout(fpsField);
    fpsHolder_->setContentsMargins(0, 0, 0, 0);
    pickers->addWidget(labeledField(QStringLiteral("Frame rate"), fpsField, this), 1, Qt::AlignTop);
    // primary_ is still null here, so this first call leaves the tab order alone; build sets it at
    // its end, once all the stops exist.
    rebuildFpsDropdown();
    column->addLayout(pickers);

    // Resolution and the output size.
    std::vector<FSegmented::Option> resolutions;
    for (int resolution : ExportChoices::resolutions())
        resolutions.push_back({resolution, ExportChoices::resolutionLabel(resolution)});
    resolution_ = new FSegmented(resolutions, choices_.resolution, {}, false, this);
    connect(resolution_, &FSegmented::selectionChanged, this,
            [this](const QVariant& value) { chooseResolution(value.toInt()); });
    auto* resolutionColumn = new QVBoxLayout;
    resolutionColumn->setSpacing(8);
    resolutionColumn->addWidget(makeFieldCaption(QStringLiteral("Resolution"), this));
    resolutionColumn->addWidget(resolution_);
    outputSize_ = secondaryLabel(this, true);
    resolutionColumn->addWidget(outputSize_);
    column->addLayout(resolutionColumn);

    // Quality, or the GIF note in its place.
    qualityColumn_ = new QWidget(this);
    auto* qualityLayout = new QVBoxLayout(qualityColumn_);
    qualityLayout->setContentsMargins(0, 0, 0, 0);
    qualityLayout->setSpacing(8);
    qualityLayout->addWidget(makeFieldCaption(QStringLiteral("Quality"), qualityColumn_));
    quality_ = new FSegmented(options(ExportChoices::qualities(), &ExportChoices::label),
                              static_cast<int>(choices_.quality), {}, false, qualityColumn_);
    connect(quality_, &FSegmented::selectionChanged, this,
            [this](const QVariant& value) { chooseQuality(static_cast<ExportQuality>(value.toInt())); });
    qualityLayout->addWidget(quality_);
    qualityDescription_ = secondaryLabel(qualityColumn_);
    qualityDescription_->setWordWrap(true);
    qualityLayout->addWidget(qualityDescription_);
    column->addWidget(qualityColumn_);
    gifNote_ = new ExportNote(this);
    column->addWidget(gifNote_);
    alphaNote_ = new ExportNote(this);
    column->addWidget(alphaNote_);

    column->addWidget(makeHorizontalRule(this));

    destination_ = new FSegmented(
        {{static_cast<int>(ExportDestination::File), ExportChoices::label(ExportDestination::File)},
         {static_cast<int>(ExportDestination::Clipboard), ExportChoices::label(ExportDestination::Clipboard)}},
        static_cast<int>(choices_.destination), {}, false, this);
    destination_->setFixedWidth(200);
    connect(destination_, &FSegmented::selectionChanged, this,
            [this](const QVariant& value) { chooseDestination(static_cast<ExportDestination>(value.toInt())); });
    auto* destinationField = new QWidget(this);
    auto* destinationLayout = new QVBoxLayout(destinationField);
    destinationLayout->setContentsMargins(0, 0, 0, 0);
    destinationLayout->setSpacing(8);
    destinationLayout->addWidget(makeFieldCaption(QStringLiteral("Export to"), destinationField));
    destinationLayout->addWidget(destination_, 0, Qt::AlignLeft);
    column->addWidget(destinationField);

    includeAudio_ = new FToggleRow(QStringLiteral("Include audio"), choices_.includeAudio, std::nullopt, this);
    connect(includeAudio_, &FToggleRow::toggled, this, &ExportPanel::chooseIncludeAudio);
    column->addWidget(includeAudio_);

    progressRow_ = new QWidget(this);
    auto* progressLayout = new QVBoxLayout(progressRow_);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(6);
    progressBar_ = new ExportProgressBar(progressRow_);
    progressLayout->addWidget(progressBar_);
    percent_ = secondaryLabel(progressRow_, true);
    progressLayout->addWidget(percent_);
    column->addWidget(progressRow_);
    error_ = new QLabel(this);
    setTextLook(*error_, Theme::label(), QColor(0xFF, 0x3B, 0x30));
    error_->setWordWrap(true);
    column->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    estimate_ = secondaryLabel(this);
    buttons->addWidget(estimate_, 0, Qt::AlignBottom);
    buttons->addStretch(1);
    secondary_ = new FButton(std::make_unique<FSecondaryButtonStyle>(), QStringLiteral("Cancel"), this);
    connect(secondary_, &FButton::clicked, this, &ExportPanel::pressSecondary);
    buttons->addWidget(secondary_, 0, Qt::AlignBottom);
    primary_ = new FButton(std::make_unique<FPrimaryButtonStyle>(Theme::accent()), QStringLiteral("Export…"), this);
    primary_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(primary_, &FButton::clicked, this, &ExportPanel::pressPrimary);
    buttons->addWidget(primary_, 0, Qt::AlignBottom);
    column->addLayout(buttons);

    // fps_ is not in this list because rebuildFpsDropdown sets the same policy on each list it
    // makes.
    for (QWidget* control : std::initializer_list<QWidget*>{format_, resolution_, quality_, destination_})
        control->setFocusPolicy(Qt::StrongFocus);
    orderTabStops();
}

void ExportPanel::orderTabStops()
{
    // Every choice is reached with Tab, top to bottom, before the buttons;
    // the frame-rate list is made anew with each format and would otherwise
    // come last.
    const std::vector<QWidget*> stops{format_,       fps_,    resolution_, quality_, destination_,
                                      includeAudio_->toggleSwitch(), secondary_, primary_};
    // Linked front to back, pair by pair: setTabOrder moves its second widget behind the first, so
    // linking in another order could undo a pair already set.
    for (std::size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

// Replaces the frame-rate list with one that offers the rates of the current container. Everything
// tied to the old widget has to be set up again for the new one: the connection, the focus policy,
// the place in the holder, the tab order and the focus.
void ExportPanel::rebuildFpsDropdown()
{
    // Read before the old list is deleted, so that a user who was on it with the keyboard lands on
    // its replacement. On the first call fps_ is null and nothing had the focus.
    const bool focused = fps_ && fps_->hasFocus();
    // Deleted at once, which also takes it out of the holder's layout. This relies on not being
    // called from one of the list's own signals; the callers are build and chooseContainer.
    delete fps_;
    FDropdown::Section rates;
    for (int fps : ExportChoices::frameRates(choices_.container))
        rates.emplace_back(fps, ExportChoices::fpsLabel(fps));
    fps_ = new FDropdown({rates}, choices_.fps, {}, QSizeF(16, 13), this);
    connect(fps_, &FDropdown::selectionChanged, this, [this](const QVariant& value) { chooseFps(value.toInt()); });
    fps_->setFocusPolicy(Qt::StrongFocus);
    fpsHolder_->addWidget(fps_);
    // Of all the tab stops build creates primary_ last, so once it is set the others exist too.
    if (primary_)
        orderTabStops();
    if (focused)
        fps_->setFocus(Qt::TabFocusReason);
}

ExportPlan ExportPanel::plan() const
{
    return ExportPlan::of(choices_, editor_, videoSize_);
}

void ExportPanel::chooseContainer(ExportContainer container)
{
    // Choosing the same format again would rebuild the list for nothing and dismiss an error that
    // still applies.
    if (container == choices_.container)
        return;
    // Must come before the rebuild, which takes both the rates on offer and the selected one from
    // choices_.
    choices_.setContainer(container);
    format_->setSelection(static_cast<int>(container));
    rebuildFpsDropdown();
    choicesChanged();
}

// Expects a rate that is offered for the current container; the value is stored without a check.
void ExportPanel::chooseFps(int fps)
{
    choices_.fps = fps;
    // The control is set here as well, so a direct call of this method moves it just as a click
    // does. The other choose methods do the same.
    fps_->setSelection(fps);
    choicesChanged();
}

void ExportPanel::chooseResolution(int resolution)
{
    choices_.resolution = resolution;
    resolution_->setSelection(resolution);
    choicesChanged();
}

void ExportPanel::chooseQuality(ExportQuality quality)
{
    choices_.quality = quality;
    quality_->setSelection(static_cast<int>(quality));
    choicesChanged();
}

// Through refresh this also switches the primary button's title between "Copy" and "Export…".
void ExportPanel::chooseDestination(ExportDestination destination)
{
    choices_.destination = destination;
    destination_->setSelection(static_cast<int>(destination));
    choicesChanged();
}

void ExportPanel::chooseIncludeAudio(bool include)
{
    choices_.includeAudio = include;
    includeAudio_->setOn(include);
    choicesChanged();
}

// What the last attempt said no longer holds once the choices change (a
// smaller format may fit the disk).
void ExportPanel::choicesChanged()
{
    run_.dismissError();
    refresh();
}

void ExportPanel::pressPrimary()
{
    // The button is disabled while the run is busy, but a direct call does not go through the
    // button. This check keeps a second export from starting over the first.
    if (run_.busy())
        return;
    // The sheet stays open after this: success closes it through accept, and an error message
    // appears in it through refresh.
    run_.exportNow(this, recording_, editor_, videoSize_, choices_);
}

void ExportPanel::pressSecondary()
{
    if (!run_.busy()) {
        // The base class is named on purpose. The override below calls this method, so a plain
        // reject() would recurse without end.
        QDialog::reject();
        return;
    }
    askCancel();
}

void ExportPanel::reject()
{
    // Escape and the window's close button end the sheet like its own close
    // button: while an export runs they ask first.
    pressSecondary();
}

void ExportPanel::askCancel()
{
    // One question at a time: while it is open, a further Escape or press of the button adds no
    // second box.
    if (confirmation_)
        return;
    confirmation_ = new QuestionBox(
        this, QStringLiteral("Cancel this export?"),
        QStringLiteral("The export in progress will stop and the partially written file will be discarded."),
        QStringLiteral("Cancel this export?"), QMessageBox::Warning);
    // The box destroys itself when it closes, which sets the QPointer confirmation_ back to null,
    // so a later press can ask again.
    confirmation_->setAttribute(Qt::WA_DeleteOnClose);
    confirmation_->addAnswer(QStringLiteral("Keep exporting"), QuestionBox::Answer::Cancel);
    QPushButton* stop = confirmation_->addAnswer(QStringLiteral("Cancel export"), QuestionBox::Answer::Destructive);
    // This answer only cancels the run. It does not close the sheet, so the user can change the
    // choices and export again.
    connect(stop, &QPushButton::clicked, &run_, &ExportRun::cancel);
    // open returns at once, so the sheet goes on showing progress behind the question, and refresh
    // can close the question if the run ends first.
    confirmation_->open();
}

void ExportPanel::keyPressEvent(QKeyEvent* event)
{
    // Return presses the primary button wherever the focus is; Space still
    // presses the focused one.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries KeypadModifier, so that bit is ignored. With any other
    // modifier, such as Shift+Return, the key goes to the base class.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (primary_->isEnabled())
            primary_->click();
        // Accepted even when the button is disabled, so that Return during an export does nothing
        // instead of reaching QDialog's own default-button handling.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ExportPanel::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A reopened sheet starts without the last attempt's message.
    if (!run_.busy()) {
        // Skipped while a run is busy, so opening the sheet in the middle of an export leaves the
        // run's state untouched.
        run_.dismissError();
        refresh();
    }
    // The keyboard starts on the button Return presses.
    primary_->setFocus(Qt::OtherFocusReason);
}

QuestionBox* ExportPanel::cancelConfirmation() const
{
    return confirmation_;
}

QString ExportPanel::primaryTitle() const
{
    return primary_->text();
}

QString ExportPanel::secondaryTitle() const
{
    return secondary_->text();
}

bool ExportPanel::primaryEnabled() const
{
    return primary_->isEnabled();
}

QString ExportPanel::outputSizeText() const
{
    return outputSize_->text();
}

QString ExportPanel::estimateText() const
{
    return estimate_->text();
}

std::optional<QString> ExportPanel::gifNote() const
{
    // isHidden reports the note's own setting, which refresh makes explicitly. isVisible would
    // also be false whenever the sheet itself is not shown, and the read-out would then depend on
    // that. The other optional read-outs work the same way.
    return gifNote_->isHidden() ? std::nullopt : std::optional(gifNote_->text());
}

std::optional<QString> ExportPanel::alphaNote() const
{
    return alphaNote_->isHidden() ? std::nullopt : std::optional(alphaNote_->text());
}

bool ExportPanel::showsAudioToggle() const
{
    return !includeAudio_->isHidden();
}

std::optional<QString> ExportPanel::progressText() const
{
    return progressRow_->isHidden() ? std::nullopt : std::optional(percent_->text());
}

std::optional<QString> ExportPanel::errorText() const
{
    return error_->isHidden() ? std::nullopt : std::optional(error_->text());
}

// Brings the sheet into line with the choices, the editor and the run without changing any of
// these, so it can be called at any time after build and as often as needed.
void ExportPanel::refresh()
{
    const ExportPlan plan = this->plan();
    const bool gif = choices_.container == ExportContainer::Gif;
    // A 16:9 picture at a resolution of 1080 reads "1920 × 1080 px".
    outputSize_->setText(QStringLiteral("%1 × %2 px").arg(plan.canvasSize.width()).arg(plan.canvasSize.height()));

    qualityColumn_->setVisible(!gif);
    qualityDescription_->setText(ExportChoices::description(choices_.quality));
    gifNote_->setVisible(gif);
    if (gif) {
        const bool transparent = editor_.bgType() == BackgroundType::None;
        gifNote_->setNote(QStringLiteral("photo.stack"),
                          transparent ? QStringLiteral("GIF is silent and uses a 256-colour palette. The transparent "
                                                       "background is rendered opaque — export as MOV to keep it.")
                                      : QStringLiteral("GIF is silent and uses a 256-colour palette. Pick a low frame "
                                                       "rate to keep the file small."));
    }
    // A MOV keeps the transparency and says so, while another format that loses it gets the
    // warning. A GIF is left out of the warning because its own note already covers the
    // background, and with an opaque background there is nothing to say.
    if (plan.carriesAlpha) {
        alphaNote_->setNote(QStringLiteral("checkerboard.rectangle"),
                            QStringLiteral("Transparent background — preserved (%1).")
                                .arg(codecDisplayName(ExportCodec::ProRes4444)));
        alphaNote_->show();
    } else if (plan.losesAlpha && !gif) {
        alphaNote_->setNote(QStringLiteral("exclamationmark.triangle"),
                            ExportChoices::label(choices_.container) +
                                QStringLiteral(" can't keep the transparent background — it will be exported black. "
                                               "Choose MOV to keep it."));
        alphaNote_->show();
    } else {
        alphaNote_->hide();
    }

    // Hiding the row leaves choices_.includeAudio as it is, so the setting is still there when the
    // row returns.
    includeAudio_->setVisible(plan.hasAudio && !gif);

    // While the file is being chosen the run may already be busy, but there is no progress to show
    // yet. The buttons below go by run_.busy() alone, so they treat that stage as part of the
    // export.
    const bool busy = run_.busy() && run_.stage() != ExportRun::Stage::ChoosingFile;
    progressRow_->setVisible(busy);
    if (busy) {
        progressBar_->setProgress(run_.progress());
        // The cast cuts off the fraction: 0.999 shows as 99 %, so 100 % does not appear before the
        // progress reaches 1.
        percent_->setText(QString::number(static_cast<int>(run_.progress() * 100)) + QStringLiteral(" %"));
    }
    const std::optional<QString> error = run_.errorMessage();
    // The message gives way to the progress row, so the two are not shown together.
    error_->setVisible(!busy && error.has_value());
    error_->setText(error.value_or(QString()));

    estimate_->setText(QStringLiteral("Estimated size: ") + plan.estimatedSizeText);
    secondary_->setText(run_.busy() ? QStringLiteral("Cancel export") : QStringLiteral("Cancel"));
    primary_->setText(choices_.destination == ExportDestination::Clipboard ? QStringLiteral("Copy")
                                                                           : QStringLiteral("Export…"));
    // Enabled and busy are equal just when the button is in the wrong state: enabled during a run,
    // or disabled without one. The button and its dimming are thus touched only on a change, not
    // on every refresh.
    if (primary_->isEnabled() == run_.busy()) {
        primary_->setEnabled(!run_.busy());
        applyDisabledDimming(primary_, 0.4);
    }
    // The run has ended while the question was still open, so there is nothing left to cancel.
    if (!run_.busy() && confirmation_)
        confirmation_->close();
}

} // namespace ostrel

#include "moc_ExportPanel.cpp"
