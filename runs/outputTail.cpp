#include "outputTail.h"

#include <string.h>

OutputTail::OutputTail(size_t maxLines, size_t maxBytes) : m_maxLines(maxLines), m_maxBytes(maxBytes) {}

void OutputTail::Clear()
{
    m_dropped += m_lines.size();
    m_lines.clear();
    m_lastLineOpen = false;
    m_bytes = 0;
}

namespace
{
// Where the last `count` lines of [start, end) begin: a line ends at "\n",
// and an unfinished last line counts as one.
const char *StartOfLastLines(const char *start, const char *end, size_t count)
{
    const char *scanEnd = (end > start && end[-1] == '\n') ? end - 1 : end;
    for (size_t found = 0; scanEnd > start;)
    {
        const char *newline =
            static_cast<const char *>(memrchr(start, '\n', static_cast<size_t>(scanEnd - start)));
        if (!newline)
            break;
        if (++found == count)
            return newline + 1;
        scanEnd = newline;
    }
    return start;
}
} // namespace

// A flood is read in large pieces; of a piece that holds more than the
// whole budget, only its end can stay, so the rest is never copied.
void OutputTail::Append(const char *bytes, size_t size)
{
    const char *end = bytes + size;
    const size_t relevant = RelevantBytes(m_maxLines, m_maxBytes);
    const char *start = size > relevant ? end - relevant : bytes;
    start = StartOfLastLines(start, end, m_maxLines);
    if (start != bytes)
        Clear();
    AppendFrom(start, static_cast<size_t>(end - start));
}

void OutputTail::AppendFrom(const char *bytes, size_t size)
{
    const char *end = bytes + size;
    while (bytes < end)
    {
        const char *newline =
            static_cast<const char *>(memchr(bytes, '\n', static_cast<size_t>(end - bytes)));
        const char *lineEnd = newline ? newline : end;
        if (!m_lastLineOpen)
            m_lines.emplace_back();
        m_lines.back().append(bytes, lineEnd);
        m_bytes += static_cast<size_t>(lineEnd - bytes);
        m_lastLineOpen = newline == nullptr;
        bytes = newline ? newline + 1 : end;
        DropOldLines();
    }
}

// Whole lines go first; a single line beyond the budget (output that ends
// its lines with "\r" writes one endless line) keeps its end.
void OutputTail::DropOldLines()
{
    while (m_lines.size() > m_maxLines || (m_bytes > m_maxBytes && m_lines.size() > 1))
    {
        m_bytes -= m_lines.front().size();
        m_lines.pop_front();
        ++m_dropped;
    }
    if (m_bytes > m_maxBytes)
    {
        std::string &line = m_lines.front();
        line.erase(0, line.size() - m_maxBytes);
        m_bytes = m_maxBytes;
    }
}

size_t OutputTail::TakeDropped()
{
    const size_t dropped = m_dropped;
    m_dropped = 0;
    return dropped;
}

std::vector<std::string> OutputTail::Lines() const
{
    return std::vector<std::string>(m_lines.begin(), m_lines.end());
}
