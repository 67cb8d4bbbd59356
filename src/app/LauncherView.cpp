/*
 * Lays out a centred column with a logo, two buttons and a row for recent-project cards. The
 * constructor builds all of it except the cards and leaves the row hidden. Each show event leads
 * to reloadRecents(), which refreshes the store, compares its first recordings with the remembered
 * list and replaces the cards only when something differs. Clicks leave the page through the
 * callbacks passed in, so the view itself opens nothing.
 */
#include "app/LauncherView.h"

#include "app/RecentClipCard.h"
#include "app/ShellButtons.h"
#include "app/ShellColors.h"
#include "storage/RecordingStore.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel {
namespace {

// Serves both as the most cards shown and as the fewest recordings needed: two recordings leave
// the row hidden, five give cards for the first three.
constexpr int recentCount = 3;

} // namespace

LauncherView::LauncherView(RecordingStore& store, std::function<void()> onNewRecording,
                           std::function<void()> onOpenProject, std::function<void(const Recording&)> onOpenRecording,
                           QWidget* parent)
    : QWidget(parent)
    , store_(store)
    , onOpenRecording_(std::move(onOpenRecording))
{
    setObjectName("launcherView");
    // A child widget does not paint its palette's Window colour by itself, so the colour set below
    // needs this.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, shell::windowBackground());
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(48, 48, 48, 48);
    column->setSpacing(0);
    // This stretch and the one at the end share the spare height equally, which keeps the content
    // vertically centred.
    column->addStretch(1);

    auto* logo = new QLabel(this);
    logo->setObjectName("launcherLogo");
    logo->setPixmap(shell::logoMark(44, shell::primaryText(), devicePixelRatioF()));
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(50);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    QPushButton* record =
        shell::primaryButton(shell::withShortcut(QStringLiteral("New recording"), QKeySequence::New), this);
    record->setObjectName("launcherNewRecording");
    QPushButton* open =
        shell::secondaryButton(shell::withShortcut(QStringLiteral("Open project"), QKeySequence::Open), this);
    open->setObjectName("launcherOpenProject");
    connect(record, &QPushButton::clicked, this, [onNewRecording] {
        if (onNewRecording)
            onNewRecording();
    });
    connect(open, &QPushButton::clicked, this, [onOpenProject] {
        if (onOpenProject)
            onOpenProject();
    });
    buttons->addStretch(1);
    buttons->addWidget(record);
    buttons->addWidget(open);
    buttons->addStretch(1);
    column->addLayout(buttons);

    recentsRow_ = new QWidget(this);
    recentsRow_->setObjectName("launcherRecents");
    auto* recents = new QVBoxLayout(recentsRow_);
    recents->setContentsMargins(0, 34, 0, 0);
    recents->setSpacing(12);
    auto* header = new QLabel(QStringLiteral("Recent projects"), recentsRow_);
    header->setStyleSheet(
        QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(shell::css(shell::primaryText())));
    recents->addWidget(header);
    cardRow_ = new QHBoxLayout;
    cardRow_->setSpacing(12);
    recents->addLayout(cardRow_);
    recentsRow_->hide();
    column->addWidget(recentsRow_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

bool LauncherView::recentsShown() const
{
    // Reads the row's own hidden flag, so the answer holds even while the page around it is off
    // screen, when isVisible() would be false.
    return !recentsRow_->isHidden();
}

void LauncherView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    reloadRecents();
}

void LauncherView::reloadRecents()
{
    store_.refresh();
    // A shorter list is taken whole: two recordings are remembered in recents_ but get no cards,
    // so the size check below fails and the next reload runs through again, with the row still
    // hidden.
    const QList<Recording> recents = store_.recordings().mid(0, recentCount);
    // The same projects keep their cards, with their stills and lengths.
    if (recents == recents_ && cards_.size() == recents.size())
        return;
    recents_ = recents;
    // Deletion waits for the event loop, so a card whose click handler led here would not be
    // destroyed while that handler is still running.
    for (RecentClipCard* card : std::as_const(cards_))
        card->deleteLater();
    cards_.clear();
    const bool show = onOpenRecording_ && recents_.size() >= recentCount;
    if (show) {
        for (const Recording& recording : std::as_const(recents_)) {
            // The recording is captured by value because recents_ is replaced on a later reload.
            // The callback is known to be set here, since show requires it.
            auto* card = new RecentClipCard(
                recording, [this, recording] { onOpenRecording_(recording); }, recentsRow_);
            cardRow_->addWidget(card, 0, Qt::AlignTop);
            cards_.append(card);
        }
    }
    recentsRow_->setVisible(show);
}

} // namespace ostrel

#include "moc_LauncherView.cpp"
