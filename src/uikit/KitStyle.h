#pragma once
// The application's widget style: Fusion, with the kit's own drawing where
// Fusion's does not suit the dark theme. Disabled text is not etched (the
// etched copy made disabled menu items look bolder than enabled ones), check
// boxes keep a visible outline when unchecked and show the accent fill with
// a checkmark when checked, and message boxes show the kit's icons instead
// of the platform theme's. Main thread only.

#include <QProxyStyle>

namespace ostrel {

class KitStyle : public QProxyStyle {
    Q_OBJECT
public:
    KitStyle();

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace ostrel
