/*
 * Remembers what the last paint showed (the handle's rectangle and whether the value sat at either
 * end) and passes a value change on to QScrollBar only when that picture would differ.
 */
#include "ui/SteadyScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

void SteadyScrollBar::sliderChange(SliderChange change)
{
    // An empty m_painted, before the first paint or under a transient style, always lets the
    // change through.
    if (change == SliderValueChange && m_painted && m_painted == shown())
        return;
    QScrollBar::sliderChange(change);
}

void SteadyScrollBar::paintEvent(QPaintEvent *event)
{
    QScrollBar::paintEvent(event);
    m_painted = shown();
}

std::optional<SteadyScrollBar::Shown> SteadyScrollBar::shown() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    if (style()->styleHint(QStyle::SH_ScrollBar_Transient, &option, this))
        return std::nullopt;
    return Shown{style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                 value() == minimum(), value() == maximum()};
}
