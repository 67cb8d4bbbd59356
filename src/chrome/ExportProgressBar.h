#pragma once
// The export sheet's determinate progress bar: a rounded track with the
// accent fill up to the progress (0 to 1). Main thread only.

#include <QWidget>

namespace ostrel {

class ExportProgressBar : public QWidget {
    Q_OBJECT

public:
    explicit ExportProgressBar(QWidget* parent = nullptr);
    double progress() const { return progress_; }
    void setProgress(double progress);
    QSize sizeHint() const override { return {200, 6}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double progress_ = 0;
};

} // namespace ostrel
