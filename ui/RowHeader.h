#pragma once

#include <QCache>
#include <QHeaderView>
#include <QPixmap>

// The grid's row header. Its sections show few texts (the start times) over and over, and the
// style draws each as a gradient and a laid-out text: a page of them cost a quarter of a page's
// painting. Each look of a section is drawn once, then copied.
class RowHeader : public QHeaderView
{
public:
    explicit RowHeader(QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void changeEvent(QEvent *event) override;

private:
    // What a section's look depends on, besides the header's font and palette.
    struct Look
    {
        QString text;
        QSize size;
        int scale;
        int state;
        int position;
        int alignment;
        int colourGroup;
        bool operator==(const Look &) const = default;
    };
    friend size_t qHash(const Look &look, size_t seed) noexcept
    {
        return qHashMulti(seed, look.text, look.size.width(), look.size.height(), look.scale, look.state,
                          look.position, look.alignment, look.colourGroup);
    }

    QPixmap drawnSection(const QPainter &like, const QRect &rect, int logicalIndex) const;

    mutable QCache<Look, QPixmap> m_sections;
    bool m_keepsSections = false;
};
