#pragma once
// The keyboard Tab order of one panel's typed fields. Every field reports
// its frame in the panel's coordinates under an id of its own and says when
// it starts (claim) and stops (release) being edited; the order computes the
// reading order and names the field that should begin editing next
// (`target`). Fields watch targetChanged and begin editing when it names
// them. Main thread only; no operation fails.

#include <QHash>
#include <QObject>
#include <QRectF>
#include <QUuid>

#include <optional>
#include <vector>

namespace ostrel {

class FieldFocusOrder : public QObject {
    Q_OBJECT
public:
    explicit FieldFocusOrder(QObject* parent = nullptr);

    std::optional<QUuid> target() const { return target_; }
    std::optional<QUuid> current() const { return current_; }

    void report(const QUuid& id, const QRectF& frame);
    // Removes the field and clears a target naming it; the field being
    // edited stays registered, untouched.
    void forget(const QUuid& id);
    // Removes the field whatever its state: it no longer exists.
    void drop(const QUuid& id);
    void clear();
    void claim(const QUuid& id);
    void release(const QUuid& id);
    // Moves the target to the next field in reading order (previous when
    // backwards), wrapping; from an unknown id it starts over at the first.
    void advance(const QUuid& id, bool backwards);
    // Rows by vertical centre (a row takes fields within 12 px of its first
    // field's centre), each row by left edge, ties by the id's upper-case text.
    std::vector<QUuid> ordered() const;

    bool isRegistered(const QUuid& id) const { return frames_.contains(id); }

signals:
    // Emitted on every assignment of the target, as observers of a
    // published value see it.
    void targetChanged(std::optional<QUuid> target);
    // Tab moved editing on from this field: it ends its edit now, whether
    // or not the keyboard's move reached it (a window that is not active
    // moves no focus).
    void left(const QUuid& id);

private:
    void setTarget(std::optional<QUuid> target);

    std::optional<QUuid> target_;
    QHash<QUuid, QRectF> frames_;
    std::optional<QUuid> current_;
};

} // namespace ostrel
