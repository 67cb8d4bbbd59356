/*
 * Keeps the frames of the registered fields and two separate marks, the field being edited and the
 * field asked to start, and derives the reading order from the frames on demand. advance() names a
 * neighbour through targetChanged and then tells the old field it was left; the neighbour is
 * expected to answer with claim(). Directly connected slots run inside these calls, so the marks
 * can change before an emit returns.
 */
#include "uikit/FieldFocusOrder.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

QString idText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

FieldFocusOrder::FieldFocusOrder(QObject* parent)
    : QObject(parent)
{
}

void FieldFocusOrder::setTarget(std::optional<QUuid> target)
{
    target_ = target;
    emit targetChanged(target_);
}

void FieldFocusOrder::report(const QUuid& id, const QRectF& frame)
{
    frames_.insert(id, frame);
}

void FieldFocusOrder::forget(const QUuid& id)
{
    if (current_ == id)
        return;
    frames_.remove(id);
    if (target_ == id)
        setTarget(std::nullopt);
}

void FieldFocusOrder::drop(const QUuid& id)
{
    // forget() ignores the field being edited, so the mark has to go first or the frame would stay
    // registered.
    if (current_ == id)
        current_.reset();
    forget(id);
}

void FieldFocusOrder::clear()
{
    frames_.clear();
    setTarget(std::nullopt);
    current_.reset();
}

void FieldFocusOrder::claim(const QUuid& id)
{
    if (target_ == id)
        setTarget(std::nullopt);
    current_ = id;
}

void FieldFocusOrder::release(const QUuid& id)
{
    if (current_ == id)
        current_.reset();
}

std::vector<QUuid> FieldFocusOrder::ordered() const
{
    struct Entry {
        QUuid id;
        QRectF frame;
        QString text;
    };
    std::vector<Entry> entries;
    entries.reserve(frames_.size());
    for (auto it = frames_.cbegin(); it != frames_.cend(); ++it)
        entries.push_back({it.key(), it.value(), idText(it.key())});
    // The hash has no order of its own: start from the ids' text so that
    // the stable sorts below give the same answer on every call.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.text < b.text; });
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.frame.center().y() < b.frame.center().y(); });

    std::vector<std::vector<Entry>> rows;
    for (Entry& entry : entries) {
        // Rows are measured from their first field, so they cannot drift downwards: centres 100,
        // 110 and 115 give a row of 100 and 110, then a new row for 115.
        if (!rows.empty() && std::abs(entry.frame.center().y() - rows.back().front().frame.center().y()) <= 12)
            rows.back().push_back(std::move(entry));
        else
            rows.push_back({std::move(entry)});
    }
    std::vector<QUuid> result;
    result.reserve(frames_.size());
    for (std::vector<Entry>& row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const Entry& a, const Entry& b) {
            if (a.frame.left() != b.frame.left())
                return a.frame.left() < b.frame.left();
            return a.text < b.text;
        });
        for (const Entry& entry : row)
            result.push_back(entry.id);
    }
    return result;
}

void FieldFocusOrder::advance(const QUuid& id, bool backwards)
{
    const std::vector<QUuid> list = ordered();
    const auto n = static_cast<std::ptrdiff_t>(list.size());
    // With no other field to move to, left() is not emitted and the edit goes on.
    if (n < 2) {
        setTarget(std::nullopt);
        return;
    }
    const auto found = std::find(list.begin(), list.end(), id);
    if (found == list.end()) {
        current_ = list.front();
        setTarget(list.front());
        return;
    }
    const std::ptrdiff_t i = found - list.begin();
    // Adding n keeps the backwards index from going negative: with three fields, index 0 gives (0
    // + 3 - 1) % 3 = 2, the last one.
    setTarget(list[static_cast<std::size_t>(backwards ? (i + n - 1) % n : (i + 1) % n)]);
    emit left(id);
}

} // namespace ostrel

#include "moc_FieldFocusOrder.cpp"
