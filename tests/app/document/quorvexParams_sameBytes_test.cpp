// quorvex-params set writes the very bytes that the editor's Save writes for
// the same edits: both are driven on the same documents, and the files
// compared.
#include "guiTestSupport.h"

#include "awkwardShapes.h"
#include "programRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace guitest;

namespace
{

// What is typed into the n-th text field, round the table.
const char *const TYPED[] = {"  lead and trail \t ", "", "caf\xC3\xA9 \xC2\xB5s", "a\\b\tc", "7"};

// The value fields of every page, in the order of the params.
std::vector<wxWindow *> fieldsOf(MyFrame &frame)
{
    std::vector<wxWindow *> fields;
    for (size_t i = 0; i < frame.CurrentBook()->GetPageCount(); ++i)
        for (wxWindow *child : page(frame, i)->GetChildren())
            if (dynamic_cast<wxTextEntry *>(child))
                fields.push_back(child);
    return fields;
}

// The paths that `list` prints, one a param, in document order.
std::vector<std::string> listedPaths(const std::string &path)
{
    const std::string list = programRun::run(QUORVEX_PARAMS_PATH, {"list", path}).out;
    std::vector<std::string> paths;
    for (size_t start = 0; start < list.size(); start = list.find('\n', start) + 1)
        paths.push_back(list.substr(start, list.find('\t', start) - start));
    return paths;
}

// The value as set takes it: tabs and backslashes escaped.
std::string escapedValue(const std::string &value)
{
    std::string escaped;
    for (char c : value)
        escaped += c == '\t' ? std::string("\\t") : c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
}

// Edits two fields of every three as a user does, the editable ones: a text
// field gets the next text of TYPED, a choice its last entry. Answers the
// same edits as assignments for set.
std::vector<std::string> editFields(MyFrame &frame, const std::vector<std::string> &paths)
{
    std::vector<std::string> assignments;
    const std::vector<wxWindow *> fields = fieldsOf(frame);
    EXPECT_EQ(fields.size(), paths.size());
    size_t typed = 0;
    for (size_t i = 0; i < fields.size() && i < paths.size(); ++i)
    {
        if (i % 3 == 2)
            continue;
        if (wxComboBox *choice = dynamic_cast<wxComboBox *>(fields[i]))
        {
            const int last = static_cast<int>(choice->GetCount()) - 1;
            pick(choice, last);
            assignments.push_back(paths[i] + "=" + escapedValue(choice->GetString(last).utf8_string()));
        }
        else if (wxTextCtrl *text = dynamic_cast<wxTextCtrl *>(fields[i]); text && text->IsEditable())
        {
            const char *value = TYPED[typed++ % std::size(TYPED)];
            text->ChangeValue(wxString::FromUTF8(value));
            assignments.push_back(paths[i] + "=" + escapedValue(value));
        }
    }
    return assignments;
}

// The document in UTF-16LE with a byte-order mark.
std::string utf16le(const std::string &utf8)
{
    const wxCharBuffer bytes = wxString::FromUTF8(utf8).mb_str(wxMBConvUTF16LE());
    return "\xFF\xFE" + std::string(bytes.data(), bytes.length());
}

} // namespace

TEST(QuorvexParamsSameBytes, SetWritesWhatTheEditorsSaveWrites)
{
    std::vector<ShapeCase> documents(std::begin(AWKWARD_SHAPES), std::end(AWKWARD_SHAPES));
    documents.push_back({"UTF-16 in", utf16le(REALISTIC)});
    documents.push_back({"Windows-1252 with choices and blanks",
                         "<System><P><G><param name='\xB5' value='\xB0 '/><param name='b' value=' '/>"
                         "<param name='c' value='\x80'><option value='\x80'/><option value='\xE9t\xE9'/></param>"
                         "<param name='d' value=''/><param name='e' value='x'/></G></P></System>"});
    documents.push_back({"UTF-8 with choices and blanks",
                         "<System><P><G><param name='\xC2\xB5' value=' '/><param name='b' value='1'/>"
                         "<param name='c' value='a'><option value='a'/><option value='\xCE\xA9 '/></param>"
                         "<param name='d'/><param name='e' value='\xE2\x82\xAC'/></G></P></System>"});
    for (const ShapeCase &c : documents)
    {
        SCOPED_TRACE(c.what);
        scratch::Folder folder;
        const std::string bySet = writeDocument(folder, "set.xml", c.xml);
        FramePtr frame = frameWithDocument(folder, c.xml);
        const std::string bySave = folder / "parameters.xml";

        std::vector<std::string> args = {"set", bySet};
        const std::vector<std::string> assignments = editFields(*frame, listedPaths(bySet));
        ASSERT_FALSE(assignments.empty());
        args.insert(args.end(), assignments.begin(), assignments.end());
        sendMenuCommand(*frame, CMD_SAVE);
        const programRun::Result run = programRun::run(QUORVEX_PARAMS_PATH, args);

        ASSERT_EQ(statusText(*frame), wxString::FromUTF8(bySave) + " loaded.");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(scratch::readFile(bySet), scratch::readFile(bySave));
    }
}
