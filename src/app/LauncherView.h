#pragma once
// The start page: the logo, "New recording" and "Open project", and once
// there are at least three recent projects, cards of the three most recent.
// Shown by the launcher window and by the editor window when it has no tab.
// The recent list is read again each time the page comes on screen.

#include "storage/Recording.h"

#include <QList>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;

namespace ostrel {

class RecordingStore;
class RecentClipCard;

class LauncherView : public QWidget {
    Q_OBJECT
public:
    // onOpenRecording empty: the recents row is never shown.
    LauncherView(RecordingStore& store, std::function<void()> onNewRecording, std::function<void()> onOpenProject,
                 std::function<void(const Recording&)> onOpenRecording, QWidget* parent = nullptr);

    const QList<Recording>& recents() const { return recents_; }
    bool recentsShown() const;
    QList<RecentClipCard*> cards() const { return cards_; }
    void reloadRecents();

protected:
    void showEvent(QShowEvent* event) override;

private:
    RecordingStore& store_;
    std::function<void(const Recording&)> onOpenRecording_;
    QList<Recording> recents_;
    QWidget* recentsRow_ = nullptr;
    QHBoxLayout* cardRow_ = nullptr;
    QList<RecentClipCard*> cards_;
};

} // namespace ostrel
