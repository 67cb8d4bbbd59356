/*
 * Edits the one annotation whose id is selected, looking it up again by that id for each write and
 * each refresh. Simple controls call write() directly, while the anchors and the pin go through
 * writers that then let followPinRule() make a second write. Changes of the model or of the
 * selection lead back to sync(), which fills the controls or hides the body when the id matches
 * nothing. No pointer to an annotation is kept between calls.
 */
#include "settingspanel/AnnotationEditor.h"

#include "editor/EditorModel.h"
#include "settingspanel/ItemWrites.h"
#include "settingspanel/PanelLook.h"
#include "settingspanel/PanelSelection.h"
#include "settingspanel/ScrubFieldBinding.h"
#include "uikit/FAnchorPicker.h"
#include "uikit/FSegmented.h"
#include "uikit/FSliderRow.h"
#include "uikit/FToggleRow.h"
#include "uikit/FieldCaption.h"
#include "uikit/GraphemeCount.h"
#include "uikit/Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ostrel {

namespace {

// A row of the editor: caption above the control, 6 points apart; `extraTop`
// points of space above.
QWidget* captioned(const QString& caption, QWidget* control, int extraTop = 0)
{
    // The row starts without a parent, and adding the control to its layout makes the control a
    // child of the row.
    auto* row = new QWidget;
    auto* stack = new QVBoxLayout(row);
    stack->setContentsMargins(0, extraTop, 0, 0);
    stack->setSpacing(6);
    // An empty caption gets no label, so it doesn't leave a blank line and its spacing above the
    // control.
    if (!caption.isEmpty())
        stack->addWidget(makeFieldCaption(caption, row));
    stack->addWidget(control);
    return row;
}

// The chip-filled rounded area the anchor picker sits in, 104 points high.
class AnchorArea : public QWidget {
public:
    explicit AnchorArea(QWidget* picker)
    {
        setFixedHeight(104);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The alignment keeps the picker at its own size in the middle; without it the layout
        // would stretch the picker over the area.
        layout->addWidget(picker, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(shape, Theme::fieldFill());
    }
};

// These casts go through int, so the model's and the kit's anchor enums must number their values
// alike. The constructor's handlers rely on the same match in the other direction.
HorizontalAnchor kitAnchor(AnnotationAnchorH anchor) { return HorizontalAnchor(int(anchor)); }
VerticalAnchor kitAnchor(AnnotationAnchorV anchor) { return VerticalAnchor(int(anchor)); }

} // namespace

AnnotationEditor::AnnotationEditor(EditorModel* editor, PanelSelection* selection, QWidget* parent)
    : ItemEditor(QStringLiteral("Annotation"), std::nullopt, parent)
    , editor_(editor)
    , selection_(selection)
{
    text_ = new QLineEdit;
    text_->setFont(Theme::label());
    text_->setFixedHeight(26);
    text_->setFrame(false);
    text_->setTextMargins(10, 0, 10, 0);
    const QColor fill = Theme::fieldFill();
    const QColor ink = Theme::primaryText();
    // Each arg() fills the lowest marker still left, so the calls must keep this order: four parts
    // of the fill, then four of the text colour. The numbers are fixed here, when the editor is
    // built.
    text_->setStyleSheet(QStringLiteral("QLineEdit { background: rgba(%1,%2,%3,%4); color: rgba(%5,%6,%7,%8); "
                                        "border: none; border-radius: 8px; }")
                             .arg(fill.red())
                             .arg(fill.green())
                             .arg(fill.blue())
                             .arg(fill.alpha())
                             .arg(ink.red())
                             .arg(ink.green())
                             .arg(ink.blue())
                             .arg(ink.alpha()));
    counter_ = makeFieldCaption(QString(), nullptr);
    counter_->setAlignment(Qt::AlignRight);
    auto* textBlock = new QWidget;
    auto* textStack = new QVBoxLayout(textBlock);
    textStack->setContentsMargins(0, 0, 0, 0);
    textStack->setSpacing(6);
    textStack->addWidget(text_);
    textStack->addWidget(counter_);
    addRow(captioned(QStringLiteral("Text"), textBlock));
    // textEdited comes only from the user and never during an input
    // method's composition, so a preedit is left alone.
    connect(text_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        // The text is cut before it is written, so the field and the model get the same string and
        // the sync() that follows finds nothing to replace.
        const QString kept = limitedAnnotationText(typed);
        if (kept != typed) {
            // setText moves the cursor to the end, so its position is taken first and held within
            // the shorter text. If a 41st plain letter is typed so that the cursor stands at 5,
            // the last letter is dropped and the cursor stays at min(5, 40) = 5. setText doesn't
            // emit textEdited, so this handler isn't entered again.
            const int cursor = std::min(text_->cursorPosition(), int(kept.size()));
            text_->setText(kept);
            text_->setCursorPosition(cursor);
        }
        write([text = kept.toStdString()](Annotation& a) { a.text = text; });
    });

    // The values 0 and 1 stand for the light flag being off or on; sync() uses the same mapping.
    theme_ = new FSegmented({{0, QStringLiteral("Dark")}, {1, QStringLiteral("Light")}}, 0);
    addRow(captioned(QStringLiteral("Theme"), theme_));
    connect(theme_, &FSegmented::selectionChanged, this,
            [this](const QVariant& value) { write([light = value.toInt() == 1](Annotation& a) { a.light = light; }); });

    size_ = new FSegmented({{int(AnnotationSize::Small), QStringLiteral("Small")},
                            {int(AnnotationSize::Medium), QStringLiteral("Medium")},
                            {int(AnnotationSize::Large), QStringLiteral("Large")}},
                           int(AnnotationSize::Medium));
    addRow(captioned(QStringLiteral("Size"), size_));
    connect(size_, &FSegmented::selectionChanged, this, [this](const QVariant& value) {
        write([size = AnnotationSize(value.toInt())](Annotation& a) { a.size = size; });
    });

    anchors_ = new FAnchorPicker(HorizontalAnchor::Center, VerticalAnchor::Center, 96, 40, 11);
    addRow(captioned(QStringLiteral("Anchoring"), new AnchorArea(anchors_), 4));
    // The anchors use the named writers and not write(), because a pinned annotation may need its
    // other anchor moved afterwards.
    connect(anchors_, &FAnchorPicker::horizontalEdited, this,
            [this](HorizontalAnchor h) { writeHorizontalAnchor(AnnotationAnchorH(int(h))); });
    connect(anchors_, &FAnchorPicker::verticalEdited, this,
            [this](VerticalAnchor v) { writeVerticalAnchor(AnnotationAnchorV(int(v))); });

    radius_ = new FSliderRow(
        {QStringLiteral("Corner radius"), 0, 100, QStringLiteral("%"), 0, std::nullopt, std::nullopt, false});
    addRow(radius_);
    // The slider works in percent and the model in fractions: 25 is stored as 0.25, and sync()
    // multiplies by 100 to show 25 again.
    bindNumber(radius_, this, 0, 100, [this](double v) { write([v](Annotation& a) { a.radius = v / 100; }); });

    pin_ = new FToggleRow(QStringLiteral("Pin to cursor"), false);
    pinNote_ = makePanelNote(QString());
    auto* pinBlock = new QWidget;
    auto* pinStack = new QVBoxLayout(pinBlock);
    pinStack->setContentsMargins(0, 4, 0, 0);
    pinStack->setSpacing(6);
    pinStack->addWidget(pin_);
    pinStack->addWidget(pinNote_);
    addRow(pinBlock);
    connect(pin_, &FToggleRow::toggled, this, &AnnotationEditor::writePin);

    // Closing only clears the selected id; the body is hidden by sync() when it finds no
    // annotation.
    connect(this, &ItemEditor::closeRequested, this, [this] { selection_->setAnnotationID(std::nullopt); });
    connect(editor_, &EditorModel::changed, this, &AnnotationEditor::sync);
    connect(selection_, &PanelSelection::changed, this, &AnnotationEditor::sync);
    sync();
}

// Passes the change, the current list and the selected id to changeItem, along with the setter
// that stores the new list. The result tells the anchor and pin writers whether to go on to the
// pin rule.
template <class Change>
bool AnnotationEditor::write(Change change)
{
    return changeItem(editor_->annotations(), selection_->annotationID(), change,
                      [this](const std::vector<Annotation>& annotations) { editor_->setAnnotations(annotations); });
}

// Runs after a write and reads the annotation afresh, so the rule judges the state that includes
// the new value.
void AnnotationEditor::followPinRule(AnnotationWrite written)
{
    const Annotation* annotation = findItem(editor_->annotations(), selection_->annotationID());
    if (!annotation)
        return;
    // The move is held by value, and annotation isn't used past this point, because the write
    // below gives the editor a new list.
    const auto move = pinnedAnchorMove(*annotation, written);
    if (!move)
        return;
    // The type held by the variant says which axis to move. This calls write() and not the anchor
    // writers, so the rule isn't run a second time; one axis off centre is enough to satisfy it.
    if (const auto* horizontal = std::get_if<AnnotationAnchorH>(&*move))
        write([h = *horizontal](Annotation& a) { a.anchorH = h; });
    else
        write([v = std::get<AnnotationAnchorV>(*move)](Annotation& a) { a.anchorV = v; });
}

// Example: a pinned annotation at Left and Center is set to Center horizontally. Both axes would
// then be centred, so the vertical anchor goes to Top.
void AnnotationEditor::writeHorizontalAnchor(AnnotationAnchorH anchor)
{
    if (write([anchor](Annotation& a) { a.anchorH = anchor; }))
        followPinRule(AnnotationWrite::HorizontalAnchor);
}

// Example: a pinned annotation at Center and Top is set to Center vertically, and the horizontal
// anchor goes to Left.
void AnnotationEditor::writeVerticalAnchor(AnnotationAnchorV anchor)
{
    if (write([anchor](Annotation& a) { a.anchorV = anchor; }))
        followPinRule(AnnotationWrite::VerticalAnchor);
}

// Switching the pin on can move an annotation that is centred on both axes to Left. Switching it
// off moves nothing, since the rule applies to pinned annotations only.
void AnnotationEditor::writePin(bool pinned)
{
    if (write([pinned](Annotation& a) { a.pinToCursor = pinned; }))
        followPinRule(AnnotationWrite::Pin);
}

// Runs on any change of the model or the selection, so it may find no annotation. The body is
// hidden before the early return, and the controls then keep their old values unseen.
void AnnotationEditor::sync()
{
    const Annotation* annotation = findItem(editor_->annotations(), selection_->annotationID());
    setBodyVisible(annotation != nullptr);
    if (!annotation)
        return;
    const QString text = QString::fromStdString(annotation->text);
    // While the user composes or the text already matches, the field is
    // left as it is (its cursor and any preedit stay).
    if (text_->text() != text)
        text_->setText(text);
    // Counts the stored text, which isn't cut here: a text of 45 characters that came from
    // elsewhere shows 45/40 until it is edited.
    counter_->setText(QStringLiteral("%1/%2").arg(graphemeCount(text)).arg(annotationTextLimit));
    // The optional fields have defaults for display: an unset theme shows as Dark, an unset size
    // as Medium and an unset pin as off. Showing them writes nothing to the model.
    theme_->setSelection(annotation->light.value_or(false) ? 1 : 0);
    size_->setSelection(int(annotation->size.value_or(AnnotationSize::Medium)));
    const auto [horizontal, vertical] = annotation->effectiveAnchors();
    anchors_->setAnchors(kitAnchor(horizontal), kitAnchor(vertical));
    radius_->setValue(annotation->resolvedRadius() * 100);
    // Without a cursor track the pin row is made inert and the note says why, but the switch still
    // shows the stored value.
    const bool hasPointer = editor_->cursorTrack != nullptr;
    pin_->setOn(annotation->pinToCursor.value_or(false));
    setPanelRowInert(pin_, !hasPointer);
    pinNote_->setText(hasPointer ? QStringLiteral("The label follows the pointer, offset to the side you anchor it to "
                                                  "— it can't sit centred on the cursor.")
                                 : QStringLiteral("No pointer data in this recording."));
}

} // namespace ostrel

#include "moc_AnnotationEditor.cpp"
