#pragma once
// The id of the preset last applied in one editor tab. The editor view owns
// it; the toolbar's presets menu reads and writes it. Main thread only.

#include <QObject>
#include <QUuid>

#include <optional>

namespace ostrel {

class AppliedPreset : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    const std::optional<QUuid>& id() const { return id_; }
    void setId(std::optional<QUuid> id)
    {
        if (id == id_)
            return;
        id_ = id;
        emit changed();
    }

signals:
    void changed();

private:
    std::optional<QUuid> id_;
};

} // namespace ostrel
