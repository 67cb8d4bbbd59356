/*
 * Empties a set of players after a delay and later gives them their items back. schedule() arms a
 * single-shot timer whose timeout calls park(), which moves the items into parked_; unpark()
 * returns them and clears that list.
 */
#include "platform/media/player/DecoderParking.h"

namespace ostrel::player {

DecoderParking::DecoderParking(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setInterval(defaultDelayMs);
    connect(&timer_, &QTimer::timeout, this,
            [this] { park(isPlaying_ ? isPlaying_() : false); });
}

void DecoderParking::setPlayers(std::vector<QPointer<TransportPlayer>> players)
{
    players_ = std::move(players);
}

void DecoderParking::setDelayMs(int delayMs)
{
    timer_.setInterval(delayMs);
}

void DecoderParking::schedule(std::function<bool()> isPlaying)
{
    isPlaying_ = std::move(isPlaying);
    timer_.start();
}

void DecoderParking::cancel()
{
    timer_.stop();
}

void DecoderParking::park(bool isPlaying)
{
    if (isPlaying)
        return;
    for (const auto& player : players_) {
        // Players already gone or empty are passed over, so a second park adds no duplicate
        // entries.
        if (!player || !player->item())
            continue;
        // Stored before the player lets go of it, as item() would be null afterwards.
        parked_.push_back({player, player->item()});
        player->replaceItem(nullptr);
    }
}

void DecoderParking::unpark()
{
    for (auto& parked : parked_)
        if (parked.player && !parked.player->item())
            parked.player->replaceItem(std::move(parked.item));
    parked_.clear();
}

}  // namespace ostrel::player

#include "moc_DecoderParking.cpp"
