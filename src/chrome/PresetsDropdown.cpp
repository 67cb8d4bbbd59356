/*
 * Builds the presets menu as a column of rows and turns their signals into calls on the store, the
 * editor and the applied mark. A change to the store or the mark comes back as a signal that leads
 * to rebuild or restyle, which set the rows. rebuild throws the rows away and makes new ones, so
 * what must outlast a row (hoveredID_, editingID_, editName_, menuOpenFor_) is kept here. Removing
 * goes through a question box that can outlive the menu and therefore works on its own copy of the
 * preset.
 */
#include "chrome/PresetsDropdown.h"

#include "chrome/AppliedPreset.h"
#include "chrome/ChromeRule.h"
#include "chrome/FileReveal.h"
#include "chrome/PresetRow.h"
#include "editor/EditorModel.h"
#include "storage/PresetStore.h"
#include "storage/StoredFile.h"
#include "uikit/FHover.h"
#include "uikit/IconSet.h"
#include "uikit/QuestionBox.h"
#include "uikit/TextLook.h"
#include "uikit/Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel {
namespace {

// The "Create new preset…" row: a plus, the text, a hover fill.
class CreatePresetRow : public QWidget {
public:
    CreatePresetRow(std::function<void()> action, QWidget* parent)
        : QWidget(parent)
        , action_(std::move(action))
        , hover_(new FHover(this))
    {
        setFixedHeight(32);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hover_->hovering()) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 8, 8);
            painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, 0.07f));
        }
        const QColor text = Theme::primaryText();
        // The 10 px plus sits centred in an 18 px slot that starts at 10, hence x 14. The text
        // follows the slot after a gap of 9, at 37, and ends 10 short of the edge.
        IconSet::paint(painter, QRectF(10 + 4, (height() - 10) / 2.0, 10, 10), QStringLiteral("plus"), text);
        painter.setPen(text);
        painter.setFont(Theme::label());
        painter.drawText(QRect(10 + 18 + 9, 0, width() - 47, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Create new preset…"));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            action_();
    }

private:
    std::function<void()> action_;
    FHover* hover_;
};

QWidget* separator(QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(makeHorizontalRule(holder));
    return holder;
}

void revealInFileManager(const QString& path)
{
    FileReveal::show(path, QStringLiteral("No file manager to show the preset in"));
}

} // namespace

PresetsDropdown::PresetsDropdown(EditorModel& editor, PresetStore& presets, AppliedPreset& applied,
                                 std::function<void()> onCreate, Reveal reveal, QWidget* parent)
    : QWidget(parent)
    , editor_(editor)
    , presets_(presets)
    , applied_(applied)
    , onCreate_(std::move(onCreate))
    , reveal_(reveal ? std::move(reveal) : Reveal(&revealInFileManager))
{
    setFixedWidth(240);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::panelSurface());
    setPalette(palette);
    list_ = new QVBoxLayout(this);
    list_->setContentsMargins(12, 12, 12, 12);
    list_->setSpacing(2);
    list_->setSizeConstraint(QLayout::SetFixedSize);
    // A changed list needs new rows; a new default or applied preset only changes how the present
    // ones look, so those widgets stay.
    connect(&presets_, &PresetStore::presetsChanged, this, &PresetsDropdown::rebuild);
    connect(&presets_, &PresetStore::defaultPresetIDChanged, this, &PresetsDropdown::restyle);
    connect(&applied_, &AppliedPreset::changed, this, &PresetsDropdown::restyle);
    rebuild();
}

PresetsDropdown::~PresetsDropdown() = default;

std::vector<PresetRow*> PresetsDropdown::rows() const
{
    return rows_;
}

PresetRow* PresetsDropdown::row(const QUuid& id) const
{
    for (PresetRow* r : rows_) {
        if (r->id() == id)
            return r;
    }
    return nullptr;
}

bool PresetsDropdown::showsEmptyNote() const
{
    return emptyNote_ != nullptr;
}

QuestionBox* PresetsDropdown::removeConfirmation() const
{
    return confirmation_;
}

void PresetsDropdown::rebuild()
{
    // A rename in progress survives the store's changes only while its
    // preset is still listed.
    // Rows go later: this may run inside a signal of one of them.
    while (QLayoutItem* item = list_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once, as the deletion waits for the event loop and the old row would show
            // until then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // From here on row() and restyle() cannot reach a widget that is waiting to be deleted.
    rows_.clear();
    emptyNote_ = nullptr;
    if (editingID_ && !listed(*editingID_))
        editingID_.reset();

    if (presets_.presets().empty()) {
        auto* note = new QLabel(QStringLiteral("No saved presets"), this);
        setTextLook(*note, Theme::label(), Theme::secondaryText());
        note->setContentsMargins(10, 8, 10, 8);
        list_->addWidget(note);
        emptyNote_ = note;
    }
    for (const Preset& preset : presets_.presets()) {
        auto* r = new PresetRow(preset.id, QString::fromStdString(preset.name), this);
        // Copied for the lambdas, which run after the loop variable preset is gone.
        const QUuid id = preset.id;
        connect(r, &PresetRow::clicked, this, [this, id] { clickRow(id); });
        // Leaving clears the hover only if this row still has it: if the next row's enter came
        // first, hoveredID_ already names that row. A row whose actions menu is open keeps its
        // hover, and with it the ellipsis.
        connect(r, &PresetRow::hoverChanged, this, [this, id](bool hovering) {
            if (hovering)
                hoverRow(id);
            else if (hoveredID_ == id && menuOpenFor_ != id)
                hoverRow(std::nullopt);
        });
        connect(r, &PresetRow::actionsRequested, this, [this, id](const QPoint& at) {
            QMenu* menu = actionItems(id);
            // Set before the menu opens, so that a leave event caused by the popup finds it and
            // the row stays hovered.
            menuOpenFor_ = id;
            connect(menu, &QMenu::aboutToHide, this, [this] { menuOpenFor_.reset(); });
            menu->popup(at);
        });
        connect(r, &PresetRow::renameCommitted, this, &PresetsDropdown::commitRename);
        list_->addWidget(r);
        rows_.push_back(r);
        // The new row of the preset being renamed opens its field straight away; this is also how
        // startRename gets its field on screen.
        if (editingID_ == id)
            r->startRename(editName_);
    }
    list_->addWidget(separator(this));
    createRow_ = new CreatePresetRow([this] { onCreate_(); }, this);
    // The layout's fixed size follows its content: the full-width row keeps
    // the menu 240 wide when the rows need less (an empty list), so the
    // popover shows no bare strip beside it.
    createRow_->setMinimumWidth(width() - list_->contentsMargins().left() - list_->contentsMargins().right());
    list_->addWidget(createRow_);
    // New rows start with all flags off, so the marks have to be set again.
    restyle();
}

void PresetsDropdown::restyle()
{
    for (PresetRow* r : rows_)
        r->setState(applied_.id() == r->id(), presets_.defaultPresetID() == r->id(), hoveredID_ == r->id());
}

// Returns a copy, so a caller can go on using the preset while the store changes its list; empty
// when the id is gone.
std::optional<Preset> PresetsDropdown::listed(const QUuid& id) const
{
    for (const Preset& preset : presets_.presets()) {
        if (preset.id == id)
            return preset;
    }
    return std::nullopt;
}

void PresetsDropdown::clickRow(const QUuid& id)
{
    if (editingID_ == id)
        return;
    const std::optional<Preset> preset = listed(id);
    if (!preset)
        return;
    // Clicking the applied preset only takes the mark off; the editor keeps the settings it has.
    if (applied_.id() == id) {
        applied_.setId(std::nullopt);
        return;
    }
    editor_.apply(preset->settings, EditorModel::ApplyScope::Preset);
    applied_.setId(id);
}

void PresetsDropdown::hoverRow(const std::optional<QUuid>& id)
{
    hoveredID_ = id;
    restyle();
}

QMenu* PresetsDropdown::actionItems(const QUuid& id)
{
    // One actions menu at a time. It also deletes itself when closed, so menu_ has to be a pointer
    // that then reads null, or this would delete it twice.
    delete menu_;
    menu_ = new QMenu(this);
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    const std::optional<Preset> found = listed(id);
    // An empty menu rather than null, since the caller connects to it and opens it without a
    // check.
    if (!found)
        return menu_;
    const Preset preset = *found;
    // Read once when the menu is built, so the label and what the action does agree even if the
    // default changes meanwhile.
    const bool isDefault = presets_.defaultPresetID() == id;
    menu_->addAction(QStringLiteral("Rename…"), this, [this, preset] { startRename(preset); });
    menu_->addAction(QStringLiteral("Update to match current project"), this, [this, preset] {
        // The preset now takes over the project's own settings, so it is marked as applied without
        // being applied to the editor.
        presets_.update(preset, editor_.captureSettings());
        applied_.setId(preset.id);
    });
    menu_->addSeparator();
    menu_->addAction(isDefault ? QStringLiteral("Stop using as default") : QStringLiteral("Use as default for new projects"),
                     this, [this, id, isDefault] {
                         presets_.setDefaultPresetID(isDefault ? std::nullopt : std::optional<QUuid>(id));
                     });
    menu_->addAction(QStringLiteral("Duplicate"), this, [this, preset] { presets_.duplicate(preset); });
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Show in Files"), this, [this, preset] {
        if (preset.filePath)
            reveal_(StoredFile::fromFilesystem(*preset.filePath));
    });
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Remove…"), this, [this, preset] { askRemove(preset); });
    return menu_;
}

void PresetsDropdown::startRename(const Preset& preset)
{
    editName_ = QString::fromStdString(preset.name);
    editingID_ = preset.id;
    // Moving the rename to another row drops the first one's field.
    rebuild();
}

void PresetsDropdown::setEditName(const QString& name)
{
    editName_ = name;
    // The open field is written too, because commitRename takes the name from there and would
    // otherwise overwrite this one.
    if (editingID_) {
        if (PresetRow* r = row(*editingID_); r && r->renameField())
            r->renameField()->setText(name);
    }
}

void PresetsDropdown::commitRename()
{
    if (editingID_) {
        if (PresetRow* r = row(*editingID_); r && r->renameField())
            editName_ = r->renameField()->text();
    }
    const std::optional<QUuid> id = editingID_;
    // Cleared before the store is called: rename may announce a change that runs rebuild, and a
    // set editingID_ would open the field again.
    editingID_.reset();
    if (id) {
        if (const std::optional<Preset> preset = listed(*id))
            presets_.rename(*preset, editName_);
    }
    // Needed even if rename announced nothing or the preset is gone, as this is what takes the
    // field away.
    rebuild();
}

void PresetsDropdown::askRemove(const Preset& preset)
{
    pendingDelete_ = preset;
    delete confirmation_;
    // The popover closes, taking this menu with it, as soon as another
    // window is clicked: the question steps out to the editor window and
    // carries what it removes, so its answer does not depend on the menu.
    QWidget* host = window();
    if (host->windowType() == Qt::Popup) {
        QWidget* owner = host->parentWidget() ? host->parentWidget()->window() : nullptr;
        host->hide();
        host = owner;
    }
    const QString title = QStringLiteral("Remove %1?").arg(QString::fromStdString(preset.name));
    auto* box = new QuestionBox(host, title,
                                QStringLiteral("The preset file moves to the Trash, so it can be put back."), title,
                                QMessageBox::Warning);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addAnswer(QStringLiteral("Cancel"), QuestionBox::Answer::Cancel);
    QPushButton* remove = box->addAnswer(QStringLiteral("Remove"), QuestionBox::Answer::Destructive);
    // Either object may be destroyed while the question is open; the guarded pointers then read
    // null instead of dangling.
    QPointer<PresetStore> store(&presets_);
    QPointer<AppliedPreset> applied(&applied_);
    // Decided when the box ends: its button's own click ends it first.
    connect(box, &QMessageBox::finished, box, [box, remove, preset, store, applied] {
        if (box->clickedButton() == remove && store)
            removePreset(*store, applied, preset);
    });
    connect(box, &QMessageBox::finished, this, [this] { pendingDelete_.reset(); });
    confirmation_ = box;
    box->open();
}

void PresetsDropdown::removePreset(PresetStore& store, AppliedPreset* applied, const Preset& preset)
{
    store.deletePreset(preset);
    // applied may be null, as the object may be gone when the question is answered. Another
    // preset's mark is left alone.
    if (applied && applied->id() == preset.id)
        applied->setId(std::nullopt);
}

void PresetsDropdown::confirmRemove()
{
    if (pendingDelete_)
        removePreset(presets_, &applied_, *pendingDelete_);
    // Closes the question as well. Remove was not clicked there, so its finished handler does not
    // remove the preset a second time.
    cancelRemove();
}

void PresetsDropdown::cancelRemove()
{
    pendingDelete_.reset();
    if (confirmation_)
        confirmation_->close();
}

} // namespace ostrel

#include "moc_PresetsDropdown.cpp"
