/*
 * Asks for a preset name in a modal dialog and returns the text, or nullopt when the user cancels.
 * An answer function, if one is set, replaces the dialog entirely, so tests run without a window.
 */
#include "canvas/PresetPrompt.h"

#include "uikit/FButton.h"
#include "uikit/FButtonStyle.h"
#include "uikit/Theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ostrel {
namespace {

// Returns a reference so that ask() and setAnswerForTesting() share one function; it starts empty,
// which tests as false.
std::function<std::optional<QString>(const QString&)>& presetAnswer()
{
    static std::function<std::optional<QString>(const QString&)> answer;
    return answer;
}

FButton* addButton(QBoxLayout* row, QWidget* parent, const QString& text, bool primary)
{
    auto* button = primary ? new FButton(std::make_unique<FPrimaryButtonStyle>(Theme::accent()), text, parent)
                           : new FButton(std::make_unique<FSecondaryButtonStyle>(), text, parent);
    row->addWidget(button);
    return button;
}

} // namespace

std::optional<QString> PresetPrompt::ask(QWidget* parent, const QString& name)
{
    // The answer's nullopt reaches the caller just as a cancel would.
    if (presetAnswer())
        return presetAnswer()(name);
    // Lives on the stack and parents the widgets below, so they are destroyed with it on return.
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* column = new QVBoxLayout(&dialog);
    auto* heading = new QLabel(title, &dialog);
    heading->setFont(Theme::header());
    column->addWidget(heading);
    auto* text = new QLabel(message, &dialog);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* field = new QLineEdit(name, &dialog);
    field->setPlaceholderText(QStringLiteral("Name"));
    column->addWidget(field);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QObject::connect(addButton(row, &dialog, QStringLiteral("Cancel"), false), &QAbstractButton::clicked, &dialog,
                     &QDialog::reject);
    FButton* save = addButton(row, &dialog, QStringLiteral("Save"), true);
    QObject::connect(save, &QAbstractButton::clicked, &dialog, &QDialog::accept);
    // Save is the default button; the dialog finds only push buttons for
    // Return, so the field presses it itself.
    QObject::connect(field, &QLineEdit::returnPressed, save, &QAbstractButton::click);
    column->addLayout(row);
    // Blocks in a nested event loop; Escape or closing the window also ends up here as a
    // rejection.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Returned as typed, untrimmed: an emptied field gives an empty string, not nullopt.
    return field->text();
}

void PresetPrompt::setAnswerForTesting(std::function<std::optional<QString>(const QString&)> answer)
{
    // Passing an empty function brings the dialog back.
    presetAnswer() = std::move(answer);
}

} // namespace ostrel
