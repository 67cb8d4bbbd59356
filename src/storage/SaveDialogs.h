#pragma once
// The questions and messages of the save flows, asked through whatever user
// interface the application installs. Storage itself links no widgets: the
// application puts its modal dialogs here, tests put scripted answers.
// Main thread only; every call blocks until the user has answered.

#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

namespace ostrel {

// The answer to either unsaved-work question.
enum class SaveChoice { Save, Discard, Cancel };

class SaveDialogs {
public:
    virtual ~SaveDialogs() = default;

    // A question with its buttons in order; the first is the default. The
    // answer is the index of the chosen button, or -1 when the dialog was
    // closed any other way.
    struct Question {
        QString message;
        QString informative;
        QStringList buttons;
        // The button Escape and the window's close button answer; -1 for
        // the one named "Cancel", if there is one.
        int escapeButton = -1;
        // A window of ours (its frame, in global coordinates) the question
        // must leave uncovered: it is placed beside that, not over it.
        std::optional<QRect> keepClearOf;
        bool operator==(const Question&) const = default;
    };
    virtual int ask(const Question& question) = 0;
    // Takes back the question open in ask(), when what it asked about has
    // gone meanwhile: it closes, and ask() returns -1. Nothing when none is
    // open.
    virtual void withdraw() {}

    // A message with a single OK button (also used for warnings).
    virtual void tell(const QString& message, const QString& informative) = 0;

    // The save panel for a new project package: suggestedName in folder
    // (empty: no folder chosen), only project packages shown. The chosen
    // path as typed, or none when the user cancelled.
    virtual std::optional<QString> choosePackagePath(const QString& suggestedName, const QString& folder) = 0;
};

} // namespace ostrel
