#pragma once
// One number field of the region panel: its glyph (which way the number
// runs) and the text on the control fill, joined to its neighbour so a
// pair reads as one split field. Main thread only.

#include "uikit/FieldBox.h"

class QLineEdit;

namespace ostrel {

class RegionField : public FieldBox {
    Q_OBJECT
public:
    RegionField(const QString& icon, FFieldJoin join, QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    QString icon() const { return icon_; }

signals:
    // Return or Enter in the field: the typed value is to be applied. The
    // key ends here; nothing behind the field sees it.
    void submitted();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString icon_;
    QLineEdit* edit_;
};

} // namespace ostrel
