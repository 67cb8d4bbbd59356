#pragma once
// Keeps a sheet with the tab it belongs to. While the sheet is up, clicks,
// keys and the wheel aimed at its tab go nowhere (a click there brings the
// sheet to the front instead), as a sheet modal to its window would make
// them; the window's other tabs, its tab strip, the menus' commands and
// every other window stay usable, and the sheet holds up nothing outside its
// tab, however long it stays (an export). The sheet hides while its tab does
// (another tab chosen, the window put away for a capture) and comes back over
// the tab when it shows again.
//
// Made by bind(), owned by the sheet. Main thread only.

#include <QObject>
#include <QPointer>

#include <functional>

class QDialog;
class QWidget;

namespace ostrel {

class TabSheetBinding : public QObject {
    Q_OBJECT
public:
    // Binds `sheet` (not yet shown) to `tab` and shows it, not modal to any
    // window. `place` puts the sheet where it stands over the tab; it runs
    // again each time the sheet comes back.
    static TabSheetBinding* bind(QDialog* sheet, QWidget* tab, std::function<void()> place);
    ~TabSheetBinding() override;

    // The sheet was hidden with its tab and waits for it.
    bool waitingForTab() const { return hiddenWithTab_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TabSheetBinding(QDialog* sheet, QWidget* tab, std::function<void()> place);
    bool aimedAtTab(QObject* receiver) const;
    void bringSheetForward();

    QDialog* sheet_;
    QPointer<QWidget> tab_;
    std::function<void()> place_;
    bool hiddenWithTab_ = false;
};

} // namespace ostrel
