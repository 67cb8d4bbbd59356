#pragma once
// A settings row: a caption, an optional info dot right after it, and a
// small switch at the trailing edge. A disabled row is drawn at 40 %
// opacity and its switch cannot be flipped. toggled() reports the user's
// changes. Main thread only.

#include <QWidget>

#include <optional>

namespace ostrel {

class FSwitch;
class InfoDot;

class FToggleRow : public QWidget {
    Q_OBJECT
public:
    FToggleRow(const QString& label, bool isOn, std::optional<QString> info = std::nullopt, QWidget* parent = nullptr);

    bool isOn() const;
    void setOn(bool on);
    FSwitch* toggleSwitch() const { return switch_; }
    InfoDot* infoDot() const { return info_; }

signals:
    void toggled(bool on);

protected:
    void changeEvent(QEvent* event) override;

private:
    FSwitch* switch_;
    InfoDot* info_ = nullptr;
};

} // namespace ostrel
