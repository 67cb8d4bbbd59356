#pragma once
// The editor tab's "Save preset" alert: asks for the name under which the
// current look is saved. Main thread only.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace ostrel {

class PresetPrompt {
public:
    static inline const QString title = QStringLiteral("Save preset");
    static inline const QString message =
        QStringLiteral("Saves the look: background, frame, shadow, webcam, cursor and animation. Not the format, "
                       "and not the clip's content.");
    // The name typed when "Save" was chosen, none for "Cancel".
    static std::optional<QString> ask(QWidget* parent, const QString& name);
    // Tests answer the prompt without a window.
    static void setAnswerForTesting(std::function<std::optional<QString>(const QString& name)> answer);
};

} // namespace ostrel
