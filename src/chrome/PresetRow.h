#pragma once
// One row of the presets menu: the preset's name, "Default" for the default
// preset, and a slot at the trailing edge with the actions button while
// hovered or a checkmark while applied; the applied row sits on the accent
// fill. In rename mode the row holds only the rename field. Main thread only.

#include <QUuid>
#include <QWidget>

class QLineEdit;

namespace ostrel {

class FHover;

class PresetRow : public QWidget {
    Q_OBJECT

public:
    PresetRow(QUuid id, const QString& name, QWidget* parent = nullptr);

    QUuid id() const { return id_; }
    QString name() const { return name_; }
    void setState(bool applied, bool isDefault, bool hovered);
    bool applied() const { return applied_; }
    bool isDefault() const { return default_; }
    bool hovered() const { return hovered_; }
    // What the trailing slot shows: "ellipsis", "checkmark" or nothing.
    QString slotSymbol() const;
    QRect actionsRect() const;

    void startRename(const QString& text);
    bool renaming() const { return field_ != nullptr; }
    QLineEdit* renameField() const { return field_; }

    QSize sizeHint() const override { return {216, 32}; }

signals:
    void clicked();
    void actionsRequested(const QPoint& globalPosition);
    void hoverChanged(bool hovering);
    // Return or Escape in the rename field.
    void renameCommitted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QUuid id_;
    QString name_;
    bool applied_ = false;
    bool default_ = false;
    bool hovered_ = false;
    QLineEdit* field_ = nullptr;
};

} // namespace ostrel
