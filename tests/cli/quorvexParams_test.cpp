// quorvex-params, run as a separate process: what each command prints, what
// set writes, what it refuses, and its exit statuses.
#include "programRun.h"
#include "scratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace
{

// Runs the built program as a user or a script would and judges it only from outside: by exit
// status, standard output, standard error and the files left behind. The tests write their
// documents into the fixture's scratch folder, pass the paths here, and compare whole outputs
// wherever the wording matters. Across the commands, status 0 means done, 1 means that diff found
// differences, and 2 means a refusal or an error. Expected output is in UTF-8 whatever the
// document's encoding, while saved files are compared byte for byte.
programRun::Result params(const std::vector<std::string> &args)
{
    return programRun::run(QUORVEX_PARAMS_PATH, args);
}

// The document in UTF-16LE with a byte-order mark; `text` is ASCII.
std::string utf16le(const std::string &text)
{
    // FF FE is the mark of little-endian UTF-16, so the low byte goes first: '<' becomes 3C 00.
    // The high byte is zero for ASCII only, hence the limit on the text.
    std::string bytes = "\xFF\xFE";
    for (char c : text)
        bytes.append(1, c).append(1, '\0');
    return bytes;
}

// Escapes in names and values, a duplicate path, a blank value, a param
// without value, choices and a name in two letter cases.
const std::string PARAMS_UTF8 = "<System><Run><Time>"
                                "<param name='step' value='50' units='\xC2\xB5s'/>"
                                "<param name='end' value=' '/>"
                                "<param name='end' value='120'/>"
                                "<param name='mode' value='fast'><option value='fast'/><option value='slow'/></param>"
                                "<param name='note' units='-'/>"
                                "</Time><Other>"
                                "<param name='Step' value='7'/>"
                                "<param name='a/b[1]=c\\d' value='tab\there\nline \\ end'/>"
                                "</Other></Run><Solver><Time>"
                                "<param name='mode' value='x'/>"
                                "<param name='tol' value='1e-6'/>"
                                "</Time></Solver></System>";

// None of the bytes above 7F here forms a UTF-8 sequence, so the document is taken for
// Windows-1252 without declaring it. The literal is split before the C because a hexadecimal
// escape would otherwise take that letter in as another digit.
const std::string PARAMS_1252 = "<System><Page><Group>"
                                "<param name='caf\xE9' value='\x93q\x94 \xB5s' units='\xB0"
                                "C'/>"
                                "<param name='euro' value='\x80'><option value='\x80'/><option value='$'/></param>"
                                "</Group></Page></System>";

// `text` with FILE1 and FILE2 replaced by the paths.
std::string withFileNames(std::string text, const std::string &first, const std::string &second)
{
    // Five characters go each time, the word and its digit; 1 picks the first path and any other
    // digit the second. The search starts from the front again after each replacement, so the
    // paths themselves must not contain the word.
    for (size_t at; (at = text.find("FILE")) != std::string::npos;)
        text.replace(at, 5, text[at + 4] == '1' ? first : second);
    return text;
}

// Google Test builds a new fixture object for each test, so a file written by one test is not in
// the folder of the next. Within one test the folder is shared by all cases.
class QuorvexParams : public testing::Test
{
  protected:
    // Returns the full path, so that a call can stand directly in an argument list. The loops
    // write the same name again for each case and count on the new content replacing the old.
    std::string write(const std::string &name, const std::string &content)
    {
        scratch::writeFile(folder / name, content);
        return folder / name;
    }

    scratch::Folder folder{"quorvex-params"};
};

} // namespace

// A row is path, value and units with a tab between them, and both tabs are there even when a
// field is empty. The first of several equal paths stays bare and the second gets [2]. A blank
// value and a missing one both print as nothing. Tabs and line breaks inside a value come out as
// \t and \n, so that one param stays one line.
TEST_F(QuorvexParams, ListPrintsEveryParamInDocumentOrder)
{
    const struct
    {
        const char *what;
        std::string document;
        std::string out;
        std::string err = ""; // FILE1 stands for the document's path
    } cases[] = {
        {"UTF-8 with escapes, duplicates, blanks and a param without value", PARAMS_UTF8,
         "Run/Time/step\t50\t\xC2\xB5s\n"
         "Run/Time/end\t\t\n"
         "Run/Time/end[2]\t120\t\n"
         "Run/Time/mode\tfast\t\n"
         "Run/Time/note\t\t-\n"
         "Run/Other/Step\t7\t\n"
         "Run/Other/a\\/b\\[1]\\=c\\\\d\ttab\\there\\nline \\\\ end\t\n"
         "Solver/Time/mode\tx\t\n"
         "Solver/Time/tol\t1e-6\t\n"},
        {"Windows-1252 printed as UTF-8", PARAMS_1252,
         "Page/Group/caf\xC3\xA9\t\xE2\x80\x9Cq\xE2\x80\x9D \xC2\xB5s\t\xC2\xB0"
         "C\nPage/Group/euro\t\xE2\x82\xAC\t\n"},
        {"UTF-16 read as the editor reads it", utf16le("<System><P><G><param name='x' value='1'/></G></P></System>"),
         "P/G/x\t1\t\n"},
        {"elements that are no param have no line",
         "<System><P><G><note/><param name='x' value='1'/><!-- c --></G><Empty/></P><Q/></System>", "P/G/x\t1\t\n"},
        // A param that no path names is said on standard error, so that a
        // script knows why it is missing: the first one in the file.
        {"a param deeper than a group",
         "<System>\n<P>\n<G>\n<param name='x' value='1'><option value='1'/></param>\n<Box>\n"
         "\t<param name='hidden' value='2'/>\n</Box>\n<param name='y' value='3'><param/></param>\n</G>\n</P>\n</System>",
         "P/G/x\t1\t\nP/G/y\t3\t\n",
         "quorvex-params: FILE1: Warning: Parameter not shown: nested deeper than a group at line 6, column 3.\n"},
        {"a param outside any group, in UTF-16",
         utf16le("<System>\n<P>\n  <param name='lost' value='1'/>\n<G><param name='x' value='1'/></G></P></System>"),
         "P/G/x\t1\t\n", "quorvex-params: FILE1: Warning: Parameter not shown: outside any group at line 3, column 4.\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = write("doc.xml", c.document);
        const programRun::Result run = params({"list", path});
        // A param that cannot be shown brings a warning, but the status stays 0 and the other rows
        // are still printed.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
        // The column points at the element's name, just after the bracket, and counts characters
        // from 1. One tab before the bracket gives column 3, two spaces give column 4, and in
        // UTF-16 the count is the same as it would be in ASCII.
        EXPECT_EQ(run.err, withFileNames(c.err, path, ""));
    }
}

// Two keys appear only where they apply: "options" for a param with choices, and "blank" for a
// value that holds nothing but white space, which is itself given as an empty string. --json may
// stand before or after the file.
TEST_F(QuorvexParams, ListJsonHoldsEveryField)
{
    const std::string path = write("doc.xml", PARAMS_1252);
    const programRun::Result run = params({"list", path, "--json"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "[\n"
                       "  {\"path\": \"Page/Group/caf\xC3\xA9\", \"page\": \"Page\", \"group\": \"Group\", "
                       "\"name\": \"caf\xC3\xA9\", \"value\": \"\xE2\x80\x9Cq\xE2\x80\x9D \xC2\xB5s\", "
                       "\"units\": \"\xC2\xB0"
                       "C\"},\n"
                       "  {\"path\": \"Page/Group/euro\", \"page\": \"Page\", \"group\": \"Group\", "
                       "\"name\": \"euro\", \"value\": \"\xE2\x82\xAC\", \"units\": \"\", "
                       "\"options\": [\"\xE2\x82\xAC\", \"$\"]}\n"
                       "]\n");
    const programRun::Result blanks = params({"list", "--json", write("blank.xml", PARAMS_UTF8)});
    EXPECT_NE(blanks.out.find("\"name\": \"end\", \"value\": \"\", \"units\": \"\", \"blank\": true}"),
              std::string::npos)
        << blanks.out;
    // The line break and the tab stand raw in the document's attribute and are kept as they are,
    // not turned into spaces; only the JSON escapes them. The single backslash of the value
    // becomes two.
    EXPECT_NE(blanks.out.find("\"value\": \"tab\\there\\nline \\\\ end\""), std::string::npos) << blanks.out;
}

// An exact match wins over one that differs in case: "step" finds Run/Time/step although
// Run/Other/Step exists. Other case is accepted when it leaves one candidate, as TOL does. A bare
// name shared by several params is refused with their paths, whereas a full path without an index
// means the first of its duplicates, and "end[2]" picks the second even without the path.
TEST_F(QuorvexParams, GetFindsAParameterByPathOrUniqueName)
{
    const std::string utf8 = write("doc.xml", PARAMS_UTF8);
    const std::string legacy = write("legacy.xml", PARAMS_1252);
    const struct
    {
        const char *what;
        std::string path;
        std::string address;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {"full path", utf8, "Run/Time/step", 0, "50\n", ""},
        {"unique name", utf8, "tol", 0, "1e-6\n", ""},
        {"exact name before a case variant", utf8, "step", 0, "50\n", ""},
        {"other case when unique", utf8, "TOL", 0, "1e-6\n", ""},
        {"path in other case", utf8, "solver/time/TOL", 0, "1e-6\n", ""},
        {"the first of a path", utf8, "Run/Time/end", 0, "\n", ""},
        {"the second of a path", utf8, "Run/Time/end[2]", 0, "120\n", ""},
        {"escapes as list prints them", utf8, "Run/Other/a\\/b\\[1]\\=c\\\\d", 0, "tab\\there\\nline \\\\ end\n", ""},
        {"a UTF-8 name in a Windows-1252 document", legacy, "caf\xC3\xA9", 0,
         "\xE2\x80\x9Cq\xE2\x80\x9D \xC2\xB5s\n", ""},
        {"ambiguous name", utf8, "mode", 2, "",
         "quorvex-params: \"mode\" names 2 parameters: \"Run/Time/mode\", \"Solver/Time/mode\"\n"},
        {"unknown, with close paths", utf8, "Run/Time/stp", 2, "",
         "quorvex-params: no parameter \"Run/Time/stp\"; did you mean \"Run/Time/step\"?\n"},
        {"unknown name, with close ones", utf8, "mod", 2, "",
         "quorvex-params: no parameter \"mod\"; did you mean \"Run/Time/mode\", \"Solver/Time/mode\"?\n"},
        {"unknown, nothing close", utf8, "pressure", 2, "", "quorvex-params: no parameter \"pressure\"\n"},
        {"no third of a path", utf8, "Run/Time/end[3]", 2, "",
         "quorvex-params: no parameter \"Run/Time/end[3]\"; did you mean \"Run/Time/end\", \"Run/Time/end[2]\"?\n"},
        {"an index that 32 bits would wrap to 2", utf8, "Run/Time/end[4294967298]", 2, "",
         "quorvex-params: no parameter \"Run/Time/end[4294967298]\"; did you mean \"Run/Time/end\", "
         "\"Run/Time/end[2]\"?\n"},
        {"index 0", utf8, "Run/Time/end[0]", 2, "",
         "quorvex-params: no parameter \"Run/Time/end[0]\"; did you mean \"Run/Time/end\", \"Run/Time/end[2]\"?\n"},
        {"an index with a leading zero", utf8, "end[02]", 2, "",
         "quorvex-params: no parameter \"end[02]\"; did you mean \"Run/Time/end\", \"Run/Time/end[2]\"?\n"},
        {"the second of a name alone", utf8, "end[2]", 0, "120\n", ""},
        {"a character the document cannot hold", legacy, "\xCE\xA9", 2, "",
         "quorvex-params: \"\xCE\xA9\": cannot write \"\xCE\xA9\" (U+03A9) in Windows-1252\n"},
    };
    // Addresses arrive in UTF-8 and are matched against names in the document's own encoding. A
    // letter that Windows-1252 lacks is therefore reported as unwritable, not as an unknown
    // parameter. Indexes count from 1 and must be written plainly: 0, 02 and 4294967298, which is
    // 2 to the power 32 plus 2, match nothing.
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        const programRun::Result run = params({"get", c.path, c.address});
        EXPECT_EQ(run.status, c.status);
        // The value is printed with the same escapes as in a list row and one line break after it.
        // A refusal prints nothing here, so a script cannot take a message for a value.
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

// The saved file holds the System element alone, indented with tabs, with double quotes and a
// final line break; what stood before the element is gone. White space at the end of a value is
// cut, also in params that were not assigned, while the start is kept: " 5 " with a tab becomes "
// 5". An empty value is stored as one space. Only a Windows-1252 document gets a declaration,
// without which its bytes could be misread.
TEST_F(QuorvexParams, SetSavesAsTheEditorDoes)
{
    const struct
    {
        const char *what;
        std::string document;
        std::vector<std::string> assignments;
        std::string saved;
    } cases[] = {
        {"trim, blank, and the rest trimmed as Save trims it",
         "<?xml version='1.0'?>\n<!-- kept out --><System><P><G><param name='a' value='1'/>"
         "<param name='b' value='2'/><param name='c' value='3  '/><!-- kept --></G></P></System>",
         {"a= 5 \t", "b="},
         "<System>\n\t<P>\n\t\t<G>\n\t\t\t<param name=\"a\" value=\" 5\"/>\n\t\t\t<param name=\"b\" value=\" \"/>\n"
         "\t\t\t<param name=\"c\" value=\"3\"/>\n\t\t\t<!-- kept -->\n\t\t</G>\n\t</P>\n</System>\n"},
        {"escapes and entities", "<System><P><G><param name='a' value='1'/></G></P></System>",
         {"a=x\\ty\\\\<&\"\\q"},
         "<System>\n\t<P>\n\t\t<G>\n\t\t\t<param name=\"a\" value=\"x\ty\\&lt;&amp;&quot;\\q\"/>\n\t\t</G>\n\t</P>\n"
         "</System>\n"},
        {"Windows-1252 stays Windows-1252, and says so", PARAMS_1252, {"caf\xC3\xA9=\xE2\x82\xAC 5", "euro=$"},
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<System>\n\t<Page>\n\t\t<Group>\n\t\t\t<param name=\"caf\xE9\" value=\"\x80 5\" units=\"\xB0"
         "C\"/>\n\t\t\t<param name=\"euro\" value=\"$\">\n\t\t\t\t<option value=\"\x80\"/>\n"
         "\t\t\t\t<option value=\"$\"/>\n\t\t\t</param>\n\t\t</Group>\n\t</Page>\n</System>\n"},
        {"UTF-16 saved as UTF-8", utf16le("<System><P><G><param name='x' value='1'/></G></P></System>"),
         {"P/G/x=\xC3\xA9"},
         "<System>\n\t<P>\n\t\t<G>\n\t\t\t<param name=\"x\" value=\"\xC3\xA9\"/>\n\t\t</G>\n\t</P>\n</System>\n"},
        {"a character XML does not allow that the file held is kept, also when set to itself",
         "<System><P><G><param name='a' value='x\x01y  '/><param name='b' value='1'/></G></P></System>",
         {"b=2", "a=x\x01y"},
         "<System>\n\t<P>\n\t\t<G>\n\t\t\t<param name=\"a\" value=\"x\x01y\"/>\n"
         "\t\t\t<param name=\"b\" value=\"2\"/>\n\t\t</G>\n\t</P>\n</System>\n"},
        {"a choice keeps a value outside its list, the last assignment counts",
         "<System><P><G><param name='m' value='odd'><option value='a'/></param></G></P></System>",
         {"m=a", "m=odd"},
         "<System>\n\t<P>\n\t\t<G>\n\t\t\t<param name=\"m\" value=\"odd\">\n\t\t\t\t<option value=\"a\"/>\n"
         "\t\t\t</param>\n\t\t</G>\n\t</P>\n</System>\n"},
    };
    // Two cases rest on what the file held before. A value outside the choices, or one with a
    // control character, is accepted when it is the param's own old value, even after another
    // assignment in the same call: "m=a" and then "m=odd" ends with odd. The same values are
    // refused for a param that did not hold them.
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = write("doc.xml", c.document);
        std::vector<std::string> args = {"set", path};
        args.insert(args.end(), c.assignments.begin(), c.assignments.end());
        const programRun::Result run = params(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(scratch::readFile(path), c.saved);
    }
}

// set X="$(get X)" changes nothing, whatever the value holds.
TEST_F(QuorvexParams, SetOfWhatGetPrintsChangesNothing)
{
    for (const std::string &document : {PARAMS_UTF8, PARAMS_1252})
    {
        const std::string path = write("doc.xml", document);
        // The rows are read once, before the first set, and serve as the list of addresses for the
        // whole round.
        const std::string list = params({"list", path}).out;
        std::string before;
        // Moves to the character after the next line break. Each row must end with one: after the
        // last, start equals the size and the loop ends.
        for (size_t start = 0; start < list.size(); start = list.find('\n', start) + 1)
        {
            const std::string row = list.substr(start, list.find('\n', start) - start);
            // The path is the text before the first tab. It can go back into set as it stands,
            // because list has already escaped any equals sign, slash or bracket in the name.
            const std::string address = row.substr(0, row.find('\t'));
            std::string value = params({"get", path, address}).out;
            // Takes off the line break that get adds, as the shell's $(...) would. For a blank
            // value that leaves nothing, so set receives an address with an empty value and must
            // store the blank again.
            value.pop_back();
            SCOPED_TRACE(address);
            const programRun::Result run = params({"set", path, address + "=" + value});
            if (address.find("note") != std::string::npos)
                EXPECT_EQ(run.status, 2); // no value attribute to set
            else
                EXPECT_EQ(run.status, 0) << run.err;
            if (before.empty()) // the first set gives the file the editor's layout
                before = scratch::readFile(path);
            // Compared after each set, not only at the end, so that a value that does not survive
            // the trip is named by its trace. The refused row must leave the same bytes too.
            EXPECT_EQ(scratch::readFile(path), before);
        }
    }
}

// All assignments are checked before anything is written, so "step=1" and "tol=2" are lost along
// with the bad one between them. Refusals are told in the order of the command line, one line
// each, and name the full path once the param is found, even if only its name was given.
TEST_F(QuorvexParams, RefusedAssignmentsWriteNothingAndAreAllReported)
{
    const std::string utf8 = write("doc.xml", PARAMS_UTF8);
    const std::string legacy = write("legacy.xml", PARAMS_1252);
    // This param has no name to be addressed by. The empty address must not end up matching it.
    const std::string nameless = write("nameless.xml", "<System><P><G><param value='1'/></G></P></System>");
    const struct
    {
        const char *what;
        std::string path;
        std::vector<std::string> assignments;
        std::string err;
    } cases[] = {
        {"one refusal among good assignments", utf8, {"step=1", "Run/Time/mode=medium", "tol=2"},
         "quorvex-params: \"Run/Time/mode\": \"medium\" is not one of its options: \"fast\", \"slow\"\n"},
        {"every refusal", utf8, {"Run/Time/stepp=1", "mode=fast", "note=1", "end=1"},
         "quorvex-params: no parameter \"Run/Time/stepp\"; did you mean \"Run/Time/step\"?\n"
         "quorvex-params: \"mode\" names 2 parameters: \"Run/Time/mode\", \"Solver/Time/mode\"\n"
         "quorvex-params: \"Run/Time/note\" has no value attribute to set\n"
         "quorvex-params: \"end\" names 2 parameters: \"Run/Time/end\", \"Run/Time/end[2]\"\n"},
        {"a character Windows-1252 cannot hold", legacy, {"caf\xC3\xA9=5 \xCE\xA9", "euro=\xE2\x82\xAC"},
         "quorvex-params: \"Page/Group/caf\xC3\xA9\": cannot write \"\xCE\xA9\" (U+03A9) in Windows-1252\n"},
        {"bytes that are no UTF-8 for a Windows-1252 document", legacy, {"caf\xC3\xA9=\xE9"},
         "quorvex-params: \"Page/Group/caf\xC3\xA9\": cannot write \"\xEF\xBF\xBD\" (U+FFFD) in Windows-1252\n"},
        {"an index that 32 bits would wrap to 2", utf8, {"Run/Time/end[4294967298]=5"},
         "quorvex-params: no parameter \"Run/Time/end[4294967298]\"; did you mean \"Run/Time/end\", "
         "\"Run/Time/end[2]\"?\n"},
        {"the empty path, beside a param without name", nameless, {"=5"}, "quorvex-params: no parameter \"\"\n"},
        {"characters XML does not allow", utf8,
         {"step=a\x01" "b", "tol=1\x1F", "Step=\xEF\xBF\xBE", "Run/Time/end[2]=\xEF\xBF\xBF",
          "Solver/Time/mode=x\x0B\x0Cy"},
         "quorvex-params: \"Run/Time/step\" holds the control character U+0001\n"
         "quorvex-params: \"Solver/Time/tol\" holds the control character U+001F\n"
         "quorvex-params: \"Run/Other/Step\" holds the noncharacter U+FFFE\n"
         "quorvex-params: \"Run/Time/end[2]\" holds the noncharacter U+FFFF\n"
         "quorvex-params: \"Solver/Time/mode\" holds the control character U+000B\n"},
        {"a control character in a Windows-1252 document", legacy, {"caf\xC3\xA9=5\x0B" "C"},
         "quorvex-params: \"Page/Group/caf\xC3\xA9\" holds the control character U+000B\n"},
    };
    // A value is reported for its first bad character only: 0B followed by 0C names just U+000B. A
    // lone byte E9 is not UTF-8, so it is read as U+FFFD, and that is the character the message
    // shows as unwritable.
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Read anew for each case, because several cases share one file and a write in one would
        // otherwise show up as a failure in the next.
        const std::string before = scratch::readFile(c.path);
        std::vector<std::string> args = {"set", c.path};
        args.insert(args.end(), c.assignments.begin(), c.assignments.end());
        const programRun::Result run = params(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // The closing line comes once, after all refusals, however many there are.
        EXPECT_EQ(run.err, c.err + "quorvex-params: nothing written to " + c.path + "\n");
        EXPECT_EQ(scratch::readFile(c.path), before);
    }
}

TEST_F(QuorvexParams, SetWithOutputLeavesTheFileAlone)
{
    const std::string path = write("doc.xml", PARAMS_1252);
    const std::string out = folder / "run-1.xml";
    // The option may stand between the file and the assignments.
    const programRun::Result run = params({"set", path, "-o", out, "euro=$"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(scratch::readFile(path), PARAMS_1252);
    EXPECT_EQ(params({"get", out, "euro"}).out, "$\n");
    // The param that was not assigned must reach the new file with its value intact, curly quotes
    // and micro sign included.
    EXPECT_EQ(params({"get", out, "caf\xC3\xA9"}).out, "\xE2\x80\x9Cq\xE2\x80\x9D \xC2\xB5s\n");
}

// set writes over the version of the file that it read, and no other: a
// version that another program saves while set's own goes to disk stays, and
// nothing is written, as when an assignment is refused. -o OUT writes a new
// file, whatever stood there, unless OUT is FILE by another name.
TEST_F(QuorvexParams, SetNeverWritesOverAnotherProgramsVersion)
{
    const std::string document = "<System><P><G><param name='a' value='1'/></G></P></System>";
    const std::string theirs = "<System><P><G><param name='a' value='theirs'/></G></P></System>";
    // What set writes when it goes through: the value 2 in the editor's layout. It replaces the
    // document without -o, and out.xml with it.
    const std::string saved =
        "<System>\n\t<P>\n\t\t<G>\n\t\t\t<param name=\"a\" value=\"2\"/>\n\t\t</G>\n\t</P>\n</System>\n";
    const std::string oldOut = "old";
    const std::string refused = "quorvex-params: FILE1 changed on disk since it was read\n"
                                "quorvex-params: nothing written to FILE1\n";
    // The target is relative, so it is looked up in the link's own folder. The link is made once,
    // before the loop, and goes on leading to doc.xml by name however often that file is replaced.
    ASSERT_EQ(symlink("doc.xml", (folder / "link.xml").c_str()), 0);
    const struct
    {
        const char *what;
        const char *output;    // -o OUT, in the folder; null: none
        std::string meanwhile; // what the other program saves
        const char *changed;   // the file it saves, in the folder
        int status;
        std::string err; // FILE1 stands for the file that set writes
        std::string documentAfter, outAfter;
    } cases[] = {
        {"another version of FILE", nullptr, theirs, "doc.xml", 2, refused, theirs, oldOut},
        {"the same bytes saved again", nullptr, document, "doc.xml", 0, "", saved, oldOut},
        {"-o naming FILE through a link", "link.xml", theirs, "doc.xml", 2, refused, theirs, oldOut},
        {"-o OUT, saved by another program meanwhile", "out.xml", theirs, "out.xml", 0, "", document, saved},
    };
    // The comparison is by content: a file renamed over the document with the same bytes does not
    // stop the save, though it is a different file on disk. OUT was never read, so a version saved
    // there meanwhile is simply replaced. Reached through the link, OUT is the document itself and
    // the refusal applies again.
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both files are written again for each case, since the one before may have left either of
        // them changed.
        const std::string path = write("doc.xml", document);
        write("out.xml", oldOut);
        programRun::Options another;
        // The other program's version is written while this string is put together, before the run
        // starts. It has to be made anew in each round, because the rename during the run moves it
        // away.
        another.environment =
            "QUORVEX_MEANWHILE_FROM=" + programRun::shellQuoted(write("theirs.xml", c.meanwhile)) +
            " QUORVEX_MEANWHILE_TO=" + programRun::shellQuoted(folder / c.changed);
        std::vector<std::string> args = {"set", path, "a=2"};
        if (c.output)
            args.insert(args.end(), {"-o", folder / c.output});
        // This is the copy of the program whose first fsync does the rename, so the change falls
        // after the document was read and before the new file takes its place. The ordinary
        // program would give no such fixed moment.
        const programRun::Result run = programRun::run(QUORVEX_PARAMS_MEANWHILE_PATH, args, another);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        // The message names the file as it was given on the command line, so in the link case it
        // shows the link's path and not the document's.
        EXPECT_EQ(run.err, withFileNames(c.err, c.output ? folder / c.output : path, ""));
        EXPECT_EQ(scratch::readFile(path), c.documentAfter);
        EXPECT_EQ(scratch::readFile(folder / "out.xml"), c.outAfter);
    }
}

// Params are matched by path and compared as characters, so order, layout, comments and encoding
// make no difference: C3 A9 in one file equals E9 in the other. A value of one space, an empty
// value and a missing one all count as equal, as the three forms of c show.
TEST_F(QuorvexParams, DiffComparesParametersByPath)
{
    const std::string base = write("base.xml", "<System><P><G><param name='a' value='1'/><param name='b' "
                                               "value='caf\xC3\xA9'/><param name='c' value=' '/></G></P></System>");
    const struct
    {
        const char *what;
        std::string other;
        int status;
        std::string out;
    } cases[] = {
        {"reordered, re-formatted, commented, declared",
         "<?xml version='1.0' encoding='UTF-8'?>\n<System>\n  <P>\n    <G>\n      <!-- c -->\n"
         "      <param value='' name='c'/>\n      <param name='b' value='caf\xC3\xA9'/>\n"
         "      <param name='a' value='1'/>\n    </G>\n  </P>\n</System>\n",
         0, ""},
        {"the same values in Windows-1252", "<System><P><G><param name='a' value='1'/><param name='b' "
                                            "value='caf\xE9'/><param name='c'/></G></P></System>",
         0, ""},
        {"changed, removed and added",
         "<System><P><G><param name='a' value='2'/><param name='c' value='x'/><param name='d' value='4'/>"
         "</G></P></System>",
         1,
         "changed P/G/a: 1 \xE2\x86\x92 2\nonly in FILE1: P/G/b\nchanged P/G/c:  \xE2\x86\x92 x\n"
         "only in FILE2: P/G/d\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string other = write("other.xml", c.other);
        const programRun::Result run = params({"diff", base, other});
        // Equal files give 0 with no output, and differences give 1, so a script can tell the two
        // apart without reading the text. Neither case writes to standard error.
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, withFileNames(c.out, base, other));
        EXPECT_EQ(run.err, "");
    }
}

// A changed param carries both "old" and "new", and one found on a single side carries only the
// key of that side. The status keeps the words FILE1 and FILE2 here, where the plain output puts
// the paths.
TEST_F(QuorvexParams, DiffJson)
{
    const std::string first = write("a.xml", "<System><P><G><param name='a' value='1'/><param name='b' value='x'/>"
                                             "</G></P></System>");
    const std::string second = write("b.xml", "<System><P><G><param name='a' value='\"2\"'/><param name='c' "
                                              "value='y'/></G></P></System>");
    const programRun::Result run = params({"diff", "--json", first, second});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "[\n"
                       "  {\"status\": \"changed\", \"path\": \"P/G/a\", \"old\": \"1\", \"new\": \"\\\"2\\\"\"},\n"
                       "  {\"status\": \"only in FILE1\", \"path\": \"P/G/b\", \"old\": \"x\"},\n"
                       "  {\"status\": \"only in FILE2\", \"path\": \"P/G/c\", \"new\": \"y\"}\n"
                       "]\n");
    // Without differences the output is still a JSON array, only an empty one, so a reader needs
    // no special case.
    EXPECT_EQ(params({"diff", first, first, "--json"}).out, "[\n]\n");
}

// An address with an escaped equals sign, as in "step\=1", has no separator left and is a usage
// error, even after a good assignment. After "--" a leading dash no longer marks an option, so
// "-x" is looked up as a parameter and fails there instead.
TEST_F(QuorvexParams, UsageAndLoadErrorsGoToStandardErrorWithStatusTwo)
{
    const std::string good = write("good.xml", PARAMS_UTF8);
    const std::string cutOff = write("cut.xml", "<System>\n<P><G>\n");
    // XML itself defines no entity named nbsp, so this document does not load.
    const std::string broken = write("broken.xml", "<System>\n<P a='&nbsp;'/></System>");
    const struct
    {
        std::vector<std::string> args;
        std::string err; // part of standard error
    } cases[] = {
        {{}, "usage: quorvex-params"},
        {{"show", good}, "usage: quorvex-params"},
        {{"list"}, "usage: quorvex-params"},
        {{"list", good, "--xml"}, "usage: quorvex-params"},
        {{"get", good, "step", "tol"}, "usage: quorvex-params"},
        {{"set", good}, "usage: quorvex-params"},
        {{"set", good, "step"}, "usage: quorvex-params"},
        {{"set", good, "step\\=1"}, "usage: quorvex-params"},
        {{"set", good, "step=1", "tol\\=2"}, "usage: quorvex-params"},
        {{"set", good, "step=1", "-o"}, "usage: quorvex-params"},
        {{"diff", good, "--json"}, "usage: quorvex-params"},
        {{"get", good, "--", "-x"}, "quorvex-params: no parameter \"-x\""},
        {{"list", folder / "missing.xml"}, "quorvex-params: " + folder / "missing.xml" + ": File not found\n"},
        {{"get", cutOff, "x"}, "quorvex-params: " + cutOff + ": Unexpected end of text at line 3, column 1: the file may be cut off\n"},
        {{"diff", good, broken}, "quorvex-params: " + broken + ": "},
        {{"set", broken, "x=1"}, "quorvex-params: " + broken + ": "},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const programRun::Result run = params(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // Only a part is looked for, because the usage text goes on after its first words and the
        // reason for the broken document is left open here.
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    // The failed set above must not have touched the file it could not read.
    EXPECT_EQ(scratch::readFile(broken), "<System>\n<P a='&nbsp;'/></System>");

    programRun::Options full;
    // On Linux this device opens normally and fails each write for lack of space. The program must
    // notice that its output was lost and not end with 0.
    full.outputTarget = "/dev/full";
    const programRun::Result unwritten = programRun::run(QUORVEX_PARAMS_PATH, {"list", good}, full);
    EXPECT_EQ(unwritten.status, 2);
    EXPECT_EQ(unwritten.err, "quorvex-params: cannot write to standard output: No space left on device\n");

    const programRun::Result help = params({"--help"});
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix. The rest of the help text is free to change.
    EXPECT_EQ(help.out.rfind("usage: quorvex-params list FILE [--json]\n", 0), 0u);
    const programRun::Result version = params({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "quorvex-params " RELEASE_VERSION "\n");
}
