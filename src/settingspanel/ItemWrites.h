#pragma once
// Item editors find their item by id in the model's list (first match) and
// change it in place with one write of the whole list, so each edit is one
// published change and one undo step. An id that names no item changes
// nothing. Never through an index remembered from an older list.

#include <QUuid>

#include <optional>
#include <type_traits>
#include <vector>

namespace ostrel {

template <class Item>
const Item* findItem(const std::vector<Item>& items, const std::optional<QUuid>& id)
{
    if (!id)
        return nullptr;
    for (const Item& item : items) {
        if (item.id == *id)
            return &item;
    }
    return nullptr;
}

// Calls `change` on a copy of the first item with `id` and hands the changed
// list to `store`; does nothing when no item has that id, or when `change`
// returns false (it refused the value).
template <class Item, class Change, class Store>
bool changeItem(const std::vector<Item>& items, const std::optional<QUuid>& id, Change change, Store store)
{
    if (!id)
        return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].id == *id) {
            std::vector<Item> changed = items;
            if constexpr (std::is_same_v<decltype(change(changed[i])), bool>) {
                if (!change(changed[i]))
                    return false;
            } else {
                change(changed[i]);
            }
            store(changed);
            return true;
        }
    }
    return false;
}

} // namespace ostrel
