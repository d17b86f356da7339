#pragma once

#include <QByteArray>

#include <vector>

// A page held as its bytes and where each of its lines starts: four bytes a line on top
// of the page itself, where a list of lines would cost a block of memory for every line.
// Lines are cut at CR LF as splitText cuts them: a pair counts only where a character starts,
// and a pair at the very end adds no empty line.
class PageLines
{
public:
    PageLines() = default;
    // Pages come from the fetch, whose size bound lies far below 4 GiB; bytes beyond that are not held.
    explicit PageLines(QByteArray text);

    qsizetype lineCount() const { return m_starts.empty() ? 0 : qsizetype(m_starts.size()) - 1; }
    // Line `index` (0-based), empty beyond the last one. The text is a view into the page: it is
    // valid while the page holds its lines, and anything kept longer must be a copy (every cut
    // made with extractBetween is one).
    QByteArray line(qsizetype index) const;
    // What holding the page costs: its bytes and its table of line starts.
    qsizetype heldBytes() const;
    // Gives back the lines before `index` when they take most of what the page holds, so that a
    // page waiting for the chain behind its next-page link keeps little more than what it has
    // still to read. Returns the number line `index` has afterwards.
    qsizetype keepLinesFrom(qsizetype index);

private:
    QByteArray m_text;
    // The start of every line and, last, the end of the last line plus two: line i runs from
    // m_starts[i] to two bytes before m_starts[i + 1].
    std::vector<quint32> m_starts;
};
