// The end of a run's output, as the runs pane shows it: the last lines, within
// a line count and a byte budget. The whole output is in the run's log file;
// this keeps only what a pane can usefully show, however much is written.
#ifndef QUORVEX_OUTPUTTAIL_H
#define QUORVEX_OUTPUTTAIL_H

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

class OutputTail
{
  public:
    static constexpr size_t MAX_LINES = 10000;
    static constexpr size_t MAX_BYTES = 4 << 20;

    // No more of the output's end than this can stay: either it holds more
    // line ends than lines are kept, or more text than bytes are kept.
    static constexpr size_t RelevantBytes(size_t maxLines, size_t maxBytes)
    {
        return maxBytes + maxLines + 1;
    }

    explicit OutputTail(size_t maxLines = MAX_LINES, size_t maxBytes = MAX_BYTES);

    // Adds output as it was written; a line ends at "\n", and the last line
    // may be unfinished. Only the part of `bytes` that can stay is copied.
    void Append(const char *bytes, size_t size);
    void Clear();

    // The lines kept, oldest first, the unfinished one last.
    std::vector<std::string> Lines() const;
    // How many lines went from the front since the last call, which starts
    // the count again: the view keeps its selection on the lines that stay
    // without comparing them.
    size_t TakeDropped();
    size_t LineCount() const { return m_lines.size(); }
    size_t ByteCount() const { return m_bytes; }

  private:
    void AppendFrom(const char *bytes, size_t size);
    void DropOldLines();

    size_t m_maxLines;
    size_t m_maxBytes;
    std::deque<std::string> m_lines;
    bool m_lastLineOpen = false; // the last line has not ended yet
    size_t m_bytes = 0;          // in m_lines, line ends not counted
    size_t m_dropped = 0;        // from the front, since TakeDropped
};

#endif
