#pragma once
// A number field changed by dragging or typing: an optional caption row
// (with an optional 12 px accessory at its right end) above a full-width box
// showing an optional icon, value × scale and the unit. A horizontal drag
// of 180 px sweeps the range; a click turns the box into a text field whose
// text loses "%" characters and is read in display units. With an empty
// caption there is no caption row and no accessory. valueEdited() reports
// every change the user makes. Main thread only.

#include "uikit/FFieldJoin.h"
#include "uikit/NumberFieldRules.h"

#include <QWidget>

#include <optional>

namespace ostrel {

class NumberEntryBox;

class FScrubField : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString label;
        double lower = 0;
        double upper = 1;
        double scale = 1;
        QString suffix;
        QString icon; // symbol name; empty for none
        int decimals = 0;
        std::optional<double> typedMax; // display units
        FFieldJoin joined = FFieldJoin::None;
        QWidget* accessory = nullptr; // taken over by the field
        bool showsSign = false;
    };

    explicit FScrubField(const Config& config, QWidget* parent = nullptr);

    double value() const;
    void setValue(double value);
    NumberEntryBox* box() const { return box_; }
    bool hasCaptionRow() const { return hasCaption_; }

signals:
    void valueEdited(double value);

private:
    NumberEntryBox* box_;
    bool hasCaption_;
};

} // namespace ostrel
