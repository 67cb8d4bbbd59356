#pragma once
// Save dialogs that answer from a script and remember what they were asked.

#include "storage/SaveDialogs.h"

#include <QList>
#include <QStringList>

#include <deque>

namespace ostrel::test {

class ScriptedSaveDialogs : public SaveDialogs {
public:
    std::deque<int> answers;                      // for ask(); -1 when empty
    std::deque<std::optional<QString>> paths;     // for choosePackagePath(); none when empty
    QList<Question> asked;
    QStringList told;
    QStringList panelNames;
    QStringList panelFolders;
    QStringList toldInformative; // beside told

    int ask(const Question& question) override
    {
        asked.append(question);
        if (answers.empty())
            return -1;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void tell(const QString& message, const QString& informative) override
    {
        told.append(message);
        toldInformative.append(informative);
    }
    std::optional<QString> choosePackagePath(const QString& name, const QString& folder) override
    {
        panelNames.append(name);
        panelFolders.append(folder);
        if (paths.empty())
            return std::nullopt;
        const std::optional<QString> path = std::move(paths.front());
        paths.pop_front();
        return path;
    }
};

} // namespace ostrel::test
