#pragma once
// Rectangle sums the compositor splits a target with: the parts of a
// rectangle that others leave, and sets merged until none overlap. Pixels
// with GL's bottom-up rows or top-down, as long as every rectangle agrees.

#include <QRect>

#include <vector>

namespace ostrel {

// What `outer` keeps once `inner` is cut out: up to four bands around it.
std::vector<QRect> bandsAround(const QRect& outer, const QRect& inner);

// What is left of the parts once the holes are cut out of them; no two
// pieces of one part overlap.
std::vector<QRect> subtracted(std::vector<QRect> parts, const std::vector<QRect>& holes);

inline const QRect& boundsOf(const QRect& rect) { return rect; }
inline void absorb(QRect& into, const QRect& other) { into |= other; }

// Joins overlapping items until no two overlap, so every point of the input
// lies in exactly one item. An item is a QRect, or a value with a `bounds`
// rectangle for which an `absorb(Item&, const Item&)` beside it grows one
// item by another.
template <typename Item>
void mergeOverlapping(std::vector<Item>& items)
{
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < items.size() && !merged; ++i) {
            for (size_t j = i + 1; j < items.size() && !merged; ++j) {
                if (boundsOf(items[i]).intersects(boundsOf(items[j]))) {
                    absorb(items[i], items[j]);
                    items.erase(items.begin() + long(j));
                    merged = true;
                }
            }
        }
    }
}

} // namespace ostrel
