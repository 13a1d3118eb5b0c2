/*
 * Lists, reads, changes and compares the params of documents from the command line. A command
 * first loads its file into a Document, whose entries the later steps search and point into, so
 * those entries must stay unchanged until the command ends. Result text gathers in an Output,
 * whose Finish turns a failed write into the exit status; messages go through Complain. Setting
 * runs in stages: every assignment is resolved and checked, the accepted ones are laid out page by
 * page, and then the whole document is saved once. Comparing works on printed paths and values
 * instead of the documents' own bytes.
 */
#include "paramsCommands.h"

#include "atomicFile.h"
#include "documentLoad.h"
#include "documentSave.h"
#include "fileVersion.h"
#include "fileWriterThread.h"
#include "heapText.h"
#include "parameterDocument.h"
#include "parameterPaths.h"
#include "textEncoding.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace
{

// A loaded document with its encoding, its params, and its file as it was
// read, which set writes over only when nobody changed it since.
struct Document
{
    ElementHandle system;
    DocumentEncoding encoding = DocumentEncoding::Utf8;
    // Find and the changes of set hold pointers to elements of this vector, so it must not grow or
    // be reordered while they are in use.
    std::vector<ParameterEntry> entries;
    FileVersion version;
};

// Standard error keeps messages out of the results, so a redirected list or diff holds nothing
// else.
void Complain(const std::string &message)
{
    fprintf(stderr, "quorvex-params: %s\n", message.c_str());
}

// `warnHidden`: also say on standard error where the first param stands
// that the editor's pages would not show, which no path of ours names.
bool Load(const char *path, Document *document, bool warnHidden = false)
{
    ParseReport report = PARSE_REPORT_NONE;
    int textIsUtf8 = 0;
    FileBytesRead kept = {};
    document->system = LoadDocumentQuietly(path, DOCUMENT_TAG, &report, &textIsUtf8, &kept);
    // Takes the bytes before the null check, so that the early return below does not leave them
    // behind.
    HeapText bytes(kept.bytes);
    if (document->system.isNull())
    {
        Complain(std::string(path) + ": " + LoadFailureReason(report));
        return false;
    }
    if (warnHidden)
    {
        // Needs the file's bytes, so it has to run before they are moved into the version below.
        const LoadWarning hidden = HiddenParameterWarning(document->system, bytes.get(), kept.size);
        if (hidden.message)
            Complain(std::string(path) + ": Warning: " + hidden.message + " at line " + std::to_string(hidden.line) +
                     ", column " + std::to_string(hidden.column) + ".");
    }
    // With bytes at hand, the stamp comes from the status delivered with them, so it describes the
    // content that was read; otherwise the path itself is asked. This tests `bytes` and so must
    // come before the move in the next statement.
    const FileStamp stamp = bytes ? StampOfStatus(kept.status) : StampOfFile(path);
    document->version.Remember(path, stamp, std::move(bytes), kept.size);
    document->encoding = DetectDocumentEncoding(document->system, textIsUtf8 != 0, report.declaredEncoding);
    document->entries = ListParameters(document->system);
    return true;
}

// Standard output through a buffer of our own, written in large pieces.
class Output
{
  public:
    // Callers append straight to the buffer and may keep the reference: Flush empties the string
    // but does not replace it.
    std::string &text() { return m_text; }
    void FlushIfLarge()
    {
        // 1 << 20 is 1048576 bytes. The size is looked at between entries, so a piece can exceed
        // it by the last entry added.
        if (m_text.size() >= (1 << 20))
            Flush();
    }
    bool Flush()
    {
        // A failure sticks: later pieces that succeed do not clear it, so Finish still reports a
        // gap in the middle of the output. An empty buffer writes 0 of 0 bytes and counts as
        // success.
        m_failed |= fwrite(m_text.data(), 1, m_text.size(), stdout) != m_text.size();
        m_text.clear();
        return !m_failed;
    }
    // The exit status of a command that wrote everything it had.
    int Finish(int status)
    {
        // The stream may still hold what fwrite accepted, so an error such as a full disk may show
        // up only at fflush. Without this check the command would report success for output that
        // was lost.
        if (!Flush() || fflush(stdout) != 0)
        {
            Complain(std::string("cannot write to standard output: ") + strerror(errno));
            return EXIT_FAILED;
        }
        return status;
    }

  private:
    std::string m_text;
    bool m_failed = false;
};

// ---------------------------------------------------------------- JSON

void AppendJsonString(std::string &out, const char *bytes, DocumentEncoding encoding)
{
    out += '"';
    // An absent attribute arrives as null and is written as an empty string, so the key keeps a
    // string value.
    const char *text = bytes ? bytes : "";
    // Bytes that are no UTF-8 become U+FFFD: JSON holds characters only.
    for (char32_t c : CharactersFromBytes(text, strlen(text), encoding))
    {
        if (c == '"' || c == '\\')
            out.append(1, '\\').append(1, static_cast<char>(c));
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20)
        {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        }
        else
            AppendCharacterBytes(c, DocumentEncoding::Utf8, out);
    }
    out += '"';
}

// For text that is already UTF-8, such as a printed path; bytes taken from the document need its
// own encoding instead.
void AppendJsonUtf8(std::string &out, const std::string &utf8)
{
    AppendJsonString(out, utf8.c_str(), DocumentEncoding::Utf8);
}

void AppendJsonOptions(std::string &out, const ElementHandle &param, DocumentEncoding encoding)
{
    // The cursor carries the position from one childNamed call to the next, so the same variable
    // must serve the first call and the loop.
    int cursor = 0;
    ElementHandle option = param.childNamed("option", &cursor);
    if (option.isNull())
        return;
    // Written only once a first option is known, so a param without options has no "options" key
    // at all. Two options "a" and "b" give ["a", "b"].
    out += ", \"options\": [";
    for (bool first = true; !option.isNull(); option = param.childNamed("option", &cursor), first = false)
    {
        if (!first)
            out += ", ";
        AppendJsonString(out, option.attributeNamed("value"), encoding);
    }
    out += ']';
}

// Writes one object without a comma or line feed after it; ListCommand adds those, since it knows
// whether another entry follows.
void AppendJsonEntry(std::string &out, const ParameterEntry &entry, DocumentEncoding encoding)
{
    const char *value = entry.param.attributeNamed("value");
    out += "  {\"path\": ";
    AppendJsonUtf8(out, PrintedPath(entry, encoding));
    out += ", \"page\": ";
    AppendJsonString(out, entry.page, encoding);
    out += ", \"group\": ";
    AppendJsonString(out, entry.group, encoding);
    out += ", \"name\": ";
    AppendJsonString(out, entry.name, encoding);
    out += ", \"value\": ";
    // A blank value is written as an empty string, and the "blank" key at the end of the object
    // marks it; for other values that key is absent.
    AppendJsonString(out, IsBlankValue(value) ? "" : value, encoding);
    out += ", \"units\": ";
    AppendJsonString(out, entry.param.attributeNamed("units"), encoding);
    AppendJsonOptions(out, entry.param, encoding);
    if (IsBlankValue(value))
        out += ", \"blank\": true";
    out += '}';
}

// ---------------------------------------------------------------- paths

std::string Quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

std::string QuotedPaths(const std::vector<const ParameterEntry *> &entries, DocumentEncoding encoding)
{
    std::string list;
    for (const ParameterEntry *entry : entries)
        list += (list.empty() ? "" : ", ") + Quoted(PrintedPath(*entry, encoding));
    return list;
}

// The one parameter that `address` names, or null after saying why not.
const ParameterEntry *Find(const Document &document, const char *address)
{
    // The entry and the candidates point into document.entries, so the document must outlive the
    // pointer returned here.
    const ResolvedAddress resolved = ResolveAddress(document.entries, address, document.encoding);
    switch (resolved.outcome)
    {
    case Resolution::Found:
        return resolved.entry;
    case Resolution::Unknown:
        Complain("no parameter " + Quoted(address) +
                 (resolved.candidates.empty()
                      ? std::string()
                      : "; did you mean " + QuotedPaths(resolved.candidates, document.encoding) + "?"));
        return nullptr;
    case Resolution::Ambiguous:
        // Lists every match, however many there are, while the suggestions for an unknown path
        // stop at three.
        Complain(Quoted(address) + " names " + std::to_string(resolved.candidates.size()) +
                 " parameters: " + QuotedPaths(resolved.candidates, document.encoding));
        return nullptr;
    case Resolution::Unwritable:
        Complain(Quoted(address) + ": " + resolved.reason);
        return nullptr;
    }
    // The switch returns for each outcome it lists; this covers a value outside them, so the
    // function cannot end without a result.
    return nullptr;
}

// ---------------------------------------------------------------- set

std::string PrintedValue(const char *bytes, DocumentEncoding encoding)
{
    std::string printed;
    AppendPrintedValue(printed, bytes, encoding);
    return printed;
}

// A choice takes one of its options, as a pick in the editor does, or the
// value it holds, as a choice left alone keeps it.
bool ChoiceTakes(const ElementHandle &param, const std::vector<std::string> &options, const std::string &bytes)
{
    // A param without options is no choice and takes any bytes that passed the earlier checks.
    if (options.empty() || std::find(options.begin(), options.end(), bytes) != options.end())
        return true;
    const char *current = param.attributeNamed("value");
    // Both sides are compared in their stored form. With options 1 and 2 and a current value of 7,
    // setting 7 is accepted and 8 is refused.
    return StoredValue(bytes) == StoredValue(current ? current : "");
}

// The bytes that an assignment stores, or false after saying why it is refused.
bool AcceptedAssignment(const Document &document, const char *argument, const ParameterEntry **entry,
                        std::string *bytes)
{
    std::string_view address, given;
    // Both parts are still escaped here: a\=b=5 gives the address a\=b and the value 5. Without an
    // unescaped "=" both stay empty, and Find then refuses the empty address.
    SplitAssignment(argument, &address, &given);
    *entry = Find(document, std::string(address).c_str());
    if (!*entry)
        return false;
    // Messages from here on name the param by its own path, which can differ from the typed
    // address in letter case or by being complete.
    const std::string path = Quoted(PrintedPath(**entry, document.encoding));
    const ElementHandle &param = (*entry)->param;
    // Setting replaces an existing value attribute and does not add one.
    if (!param.hasAttribute("value"))
    {
        Complain(path + " has no value attribute to set");
        return false;
    }
    char32_t unwritable = 0;
    // Escapes are read before the conversion, so the checks below see a typed \n as a real line
    // feed. The result is in the document's encoding, the form in which the options are compared
    // with it.
    if (!BytesFromUtf8(UnescapedValue(given), document.encoding, bytes, &unwritable))
    {
        Complain(path + ": " + UnwritableReason(unwritable, document.encoding));
        return false;
    }
    // Zero means that no character is disallowed.
    if (const char32_t disallowed = DisallowedInNewValue(param, *bytes, document.encoding))
    {
        Complain(path + " " + DisallowedReason(disallowed));
        return false;
    }
    const std::vector<std::string> options = OptionValuesOf(param);
    if (!ChoiceTakes(param, options, *bytes))
    {
        std::string listed;
        for (const std::string &option : options)
            listed += (listed.empty() ? "" : ", ") + Quoted(PrintedValue(option.c_str(), document.encoding));
        Complain(path + ": " + Quoted(std::string(given)) + " is not one of its options: " + listed);
        return false;
    }
    return true;
}

// What the editor's Save writes into each page for the same edits: a page
// without a change goes back untouched, a page with one gets the value of
// each of its params, the assigned ones in place of theirs.
std::vector<PageValues> PagesWith(const Document &document,
                                  const std::vector<std::pair<const ParameterEntry *, std::string>> &changes)
{
    std::vector<PageValues> pages;
    for (const auto &change : changes)
    {
        // The vector reaches just to the highest changed page. A single change on page 2 gives
        // three elements, with pages 0 and 1 not marked as given.
        const size_t page = static_cast<size_t>(change.first->place.page);
        if (pages.size() <= page)
            pages.resize(page + 1);
        pages[page].given = true;
    }
    for (const ParameterEntry &entry : document.entries)
    {
        const size_t page = static_cast<size_t>(entry.place.page);
        // Values are added in the order of the entries, so a param's place.row has to equal its
        // position among the entries of its page, counted from 0. The loop below indexes by that
        // row without checking it.
        if (page < pages.size() && pages[page].given)
            pages[page].values.push_back(BytesOf(entry.param.attributeNamed("value")));
    }
    // Runs after all the old values are in place, since it overwrites by row. When two assignments
    // name the same param, the later one wins: A=1 followed by A=2 stores 2.
    for (const auto &change : changes)
        pages[change.first->place.page].values[change.first->place.row] = change.second;
    return pages;
}

// Saves as the editor's Save does, through the same composition, over the
// version of the file that was read: another program's change made since is
// not written over.
bool Save(const Document &document, const std::vector<PageValues> &pages, const char *target)
{
    const DocumentSave save(document.system, document.encoding, pages);
    // Without text there is nothing to write, so the target is left alone and the failure is
    // reported as a lack of memory.
    if (!save.HasText())
    {
        Complain(std::string(target) + ": " + strerror(ENOMEM));
        return false;
    }
    // The version read is a condition only when the target is the file it came from. Another
    // output file gets a default ExpectedVersion, because its content was not read here.
    const ExpectedVersion expected =
        document.version.Names(target) ? document.version.Expected() : ExpectedVersion();
    FileWriterThread writer;
    const SaveResult result = save.Write(writer, target, expected);
    if (result.outcome == ReplaceOutcome::Replaced)
        return true;
    // This outcome is told apart from the others because it is reported as a conflict, not with
    // the text of a system error.
    if (result.outcome == ReplaceOutcome::ChangedMeanwhile)
    {
        Complain(std::string(target) + " changed on disk since it was read");
        Complain(std::string("nothing written to ") + target);
    }
    else
        Complain(std::string(target) + ": " + strerror(result.error) +
                 (result.oldContentLost ? "; the old content could not be put back" : ""));
    return false;
}

// ---------------------------------------------------------------- diff

struct PrintedParameter
{
    // Both strings are in printed form, which is UTF-8, so documents in different encodings can be
    // compared by their text.
    std::string path;
    std::string value;
};

std::vector<PrintedParameter> Printed(const Document &document)
{
    std::vector<PrintedParameter> printed;
    printed.reserve(document.entries.size());
    for (const ParameterEntry &entry : document.entries)
        printed.push_back({PrintedPath(entry, document.encoding),
                           PrintedValue(entry.param.attributeNamed("value"), document.encoding)});
    return printed;
}

enum class Difference
{
    Changed,
    OnlyInFirst,
    OnlyInSecond
};

// `first` is the param to report, which for OnlyInSecond comes from the second file. `second` is
// needed for Changed, where the text form dereferences it, and is null for the other two kinds.
void AppendDifference(std::string &out, Difference kind, const PrintedParameter &first,
                      const PrintedParameter *second, const char *firstPath, const char *secondPath, bool json)
{
    if (json)
    {
        // Past the opening "[\n", an item was written before: separate them.
        out += out.size() > 2 ? ",\n  {\"status\": " : "  {\"status\": ";
        AppendJsonUtf8(out, kind == Difference::Changed       ? "changed"
                            : kind == Difference::OnlyInFirst ? "only in FILE1"
                                                              : "only in FILE2");
        out += ", \"path\": ";
        AppendJsonUtf8(out, first.path);
        // A param found only in the second file has its value under "new", although it is passed
        // as `first`. A change from 1 to 2 gives "old": "1" and "new": "2".
        out += kind == Difference::OnlyInSecond ? ", \"new\": " : ", \"old\": ";
        AppendJsonUtf8(out, first.value);
        if (second)
        {
            out += ", \"new\": ";
            AppendJsonUtf8(out, second->value);
        }
        out += '}';
        return;
    }
    if (kind == Difference::Changed)
        out += "changed " + first.path + ": " + first.value + " \u2192 " + second->value + "\n";
    else
        out += std::string("only in ") + (kind == Difference::OnlyInFirst ? firstPath : secondPath) + ": " +
               first.path + "\n";
}

} // namespace

int ListCommand(const char *path, bool json)
{
    Document document;
    // Of the four commands, this one asks for the warning about hidden params, since its listing
    // would otherwise seem complete.
    if (!Load(path, &document, true))
        return EXIT_FAILED;
    Output output;
    std::string &out = output.text();
    if (json)
        out += "[\n";
    for (size_t i = 0; i < document.entries.size(); ++i)
    {
        const ParameterEntry &entry = document.entries[i];
        if (json)
        {
            AppendJsonEntry(out, entry, document.encoding);
            // JSON allows no comma after the last item. A document without params skips the loop
            // and gives an empty array.
            out += i + 1 < document.entries.size() ? ",\n" : "\n";
        }
        else
        {
            AppendPrintedPath(out, entry, document.encoding);
            out += '\t';
            AppendPrintedValue(out, entry.param.attributeNamed("value"), document.encoding);
            out += '\t';
            const char *units = entry.param.attributeNamed("units");
            AppendPrintedValue(out, units ? units : "", document.encoding);
            out += '\n';
        }
        output.FlushIfLarge();
    }
    if (json)
        out += "]\n";
    return output.Finish(EXIT_DONE);
}

int GetCommand(const char *path, const char *address)
{
    Document document;
    if (!Load(path, &document))
        return EXIT_FAILED;
    const ParameterEntry *entry = Find(document, address);
    // Returns before anything is put in the output, so a script that reads it gets no text for a
    // parameter that was not found.
    if (!entry)
        return EXIT_FAILED;
    Output output;
    AppendPrintedValue(output.text(), entry->param.attributeNamed("value"), document.encoding);
    output.text() += '\n';
    return output.Finish(EXIT_DONE);
}

int SetCommand(const char *path, const std::vector<const char *> &assignments, const char *output)
{
    Document document;
    if (!Load(path, &document))
        return EXIT_FAILED;
    // Every assignment is checked, so that all refusals are reported at once.
    std::vector<std::pair<const ParameterEntry *, std::string>> changes;
    bool refused = false;
    for (const char *assignment : assignments)
    {
        const ParameterEntry *entry = nullptr;
        std::string bytes;
        // Checks run against the document as loaded, so an assignment does not see the effect of
        // those before it.
        if (AcceptedAssignment(document, assignment, &entry, &bytes))
            changes.emplace_back(entry, std::move(bytes));
        else
            refused = true;
    }
    // One refusal stops the whole command: the accepted assignments are dropped too, and the file
    // is not left half changed.
    if (refused)
    {
        Complain(std::string("nothing written to ") + (output ? output : path));
        return EXIT_FAILED;
    }
    return Save(document, PagesWith(document, changes), output ? output : path) ? EXIT_DONE : EXIT_FAILED;
}

int DiffCommand(const char *firstPath, const char *secondPath, bool json)
{
    Document first, second;
    if (!Load(firstPath, &first) || !Load(secondPath, &second))
        return EXIT_FAILED;
    const std::vector<PrintedParameter> firstParameters = Printed(first);
    const std::vector<PrintedParameter> secondParameters = Printed(second);
    std::unordered_map<std::string_view, const PrintedParameter *> inSecond;
    // Keys and pointers refer to secondParameters, which must therefore stay as it is while the
    // map is used. emplace keeps the first param if a path were to occur twice.
    for (const PrintedParameter &parameter : secondParameters)
        inSecond.emplace(parameter.path, &parameter);

    // Nothing may be flushed before Finish: AppendDifference tells from the buffer's length
    // whether an item came before, and an emptied buffer would lose the comma between two items.
    Output output;
    std::string &out = output.text();
    if (json)
        out += "[\n";
    bool differ = false;
    for (const PrintedParameter &parameter : firstParameters)
    {
        const auto match = inSecond.find(parameter.path);
        if (match == inSecond.end())
            AppendDifference(out, Difference::OnlyInFirst, parameter, nullptr, firstPath, secondPath, json);
        else if (match->second->value != parameter.value)
            AppendDifference(out, Difference::Changed, parameter, match->second, firstPath, secondPath, json);
        else
        {
            // Equal params leave the map without a report. Reported ones leave it below, so what
            // remains after the loop is in the second file alone.
            inSecond.erase(match);
            continue;
        }
        if (match != inSecond.end())
            inSecond.erase(match);
        differ = true;
    }
    // Walks the vector and not the map, whose order is unspecified, so the remaining params come
    // out in the order of the second file. With A=1, B=2 against A=1, B=3, C=4 this reports C,
    // after the loop above reported B as changed.
    for (const PrintedParameter &parameter : secondParameters)
        if (inSecond.count(parameter.path))
        {
            AppendDifference(out, Difference::OnlyInSecond, parameter, nullptr, firstPath, secondPath, json);
            differ = true;
        }
    // Items end without a line feed, so one is added before the bracket when there are any; with
    // no difference the one after the opening bracket is enough.
    if (json)
        out += differ ? "\n]\n" : "]\n";
    // A failed write takes precedence over the comparison: Finish then returns EXIT_FAILED whether
    // or not the documents differ.
    return output.Finish(differ ? EXIT_DIFFERENT : EXIT_DONE);
}
