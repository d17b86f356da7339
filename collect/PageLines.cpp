/*
 * Holds one page's bytes with a table of line starts and serves each line as a view into them. The
 * constructor bounds and squeezes the text, then records where each line after a CR LF begins.
 * keepLinesFrom later drops lines already read by copying the rest and rebasing their starts to
 * zero.
 */
#include "collect/PageLines.h"

#include "core/Text.h"

#include <algorithm>
#include <limits>

namespace {

// The last line's end plus two must fit a line start.
constexpr qsizetype MaxHeldBytes = std::numeric_limits<quint32>::max() - 2;

} // namespace

PageLines::PageLines(QByteArray text) : m_text(std::move(text))
{
    if (m_text.size() > MaxHeldBytes)
        m_text.truncate(MaxHeldBytes);
    // heldBytes counts capacity, so spare room left over from the fetch would count against the
    // walk's bound.
    if (m_text.capacity() > m_text.size())
        m_text.squeeze();
    if (m_text.isEmpty())
        return;
    // Every CR LF holds a line feed, so this is room enough and the table never grows twice over.
    m_starts.reserve(size_t(std::count(m_text.cbegin(), m_text.cend(), '\n')) + 2);
    static const QByteArray separator = QByteArrayLiteral("\r\n");
    m_starts.push_back(0);
    qsizetype position = 1;
    for (qsizetype found = findText(m_text, separator, position); found >= 0;
         found = findText(m_text, separator, position)) {
        position = found + separator.size();
        m_starts.push_back(quint32(position - 1));
    }
    // When the text ends in CR LF, the last start pushed already lies two past the last line's
    // end, so no empty line is added.
    if (position <= m_text.size())
        m_starts.push_back(quint32(m_text.size() + separator.size()));
}

QByteArray PageLines::line(qsizetype index) const
{
    if (index < 0 || index >= lineCount())
        return {};
    const quint32 start = m_starts[size_t(index)];
    return QByteArray::fromRawData(m_text.constData() + start,
                                   qsizetype(m_starts[size_t(index) + 1]) - 2 - start);
}

qsizetype PageLines::heldBytes() const
{
    return m_text.capacity() + qsizetype(m_starts.capacity() * sizeof(quint32));
}

qsizetype PageLines::keepLinesFrom(qsizetype index)
{
    const qsizetype lines = lineCount();
    // Index 0 has nothing before it, and an index past the last line is handed back unchanged.
    if (index <= 0 || index > lines)
        return index;
    // Every line has been read, so the page is emptied.
    if (index == lines) {
        *this = PageLines();
        return 0;
    }
    const quint32 base = m_starts[size_t(index)];
    const qsizetype kept = (m_text.size() - base) + (lines - index + 1) * qsizetype(sizeof(quint32));
    // Trimming copies the rest, so it is done only when the rest takes at most half of what the
    // page holds; otherwise the page and the index stay as they are.
    if (kept * 2 > heldBytes())
        return index;
    // Includes the closing end-plus-two entry, hence lines - index + 1 starts.
    std::vector<quint32> starts(m_starts.begin() + index, m_starts.end());
    for (quint32 &start : starts)
        start -= base;
    m_text = m_text.mid(base);
    m_starts = std::move(starts);
    return 0;
}
