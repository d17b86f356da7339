#pragma once

#include <QRect>
#include <QScrollBar>

#include <optional>

// A scroll bar repainted on a change of value only when the change shows: its handle moved by a
// pixel or it reached an end. Paging through 100,000 rows moves the handle one pixel every few
// pages, and a bar repainted at each page would be drawn for nothing.
class SteadyScrollBar : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Shown
    {
        QRect handle;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Shown &) const = default;
    };

    // What the value shows; none for a style that animates the bar as its value changes.
    std::optional<Shown> shown() const;

    std::optional<Shown> m_painted;
};
