#pragma once

#include "platform/media/player/TransportPlayer.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

namespace ostrel::player {

// Releases the decoders of a hidden editor tab's players after a delay and
// puts them back when the tab shows again. Parking takes each player's item
// out (its decoders and threads go, the item keeps its time); unparking puts
// each item back into its player unless the player got another item
// meanwhile, which then wins. Main thread only.
class DecoderParking : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultDelayMs = 20000;

    explicit DecoderParking(QObject* parent = nullptr);

    // The players to park, in visiting order (main, camera, tracks).
    void setPlayers(std::vector<QPointer<TransportPlayer>> players);
    void setDelayMs(int delayMs);

    // Parks after the delay unless cancelled; `isPlaying` is asked then.
    // Replaces a pending schedule.
    void schedule(std::function<bool()> isPlaying);
    void cancel();
    bool isPending() const { return timer_.isActive(); }

    // Takes every item out of its player, unless playing.
    void park(bool isPlaying);
    // Puts the parked items back into players that have no item.
    void unpark();
    size_t parkedCount() const { return parked_.size(); }

private:
    struct Parked {
        QPointer<TransportPlayer> player;
        MediaItemPtr item;
    };

    std::vector<QPointer<TransportPlayer>> players_;
    std::vector<Parked> parked_;
    std::function<bool()> isPlaying_;
    QTimer timer_;
};

}  // namespace ostrel::player
