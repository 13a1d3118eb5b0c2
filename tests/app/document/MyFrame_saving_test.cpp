// Writing the fields back and saving: what each field saves, the file's
// layout, Save As and saves to another path, saves that fail without losing
// what was typed, and another program's version written while ours goes to
// disk, which is asked about.
#include "guiTestSupport.h"

#include "awkwardShapes.h"

#include "atomicFile.h"
#include "fileFaults.h"
#include "parameterFields.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <wx/statusbr.h>

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace guitest;

namespace
{

// The value fields of all pages, in page and creation order; a page that
// was never shown is shown first.
std::vector<wxWindow *> valueFields(MyFrame &frame)
{
    std::vector<wxWindow *> fields;
    wxNotebook *book = frame.CurrentBook();
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        for (wxWindow *child : page(frame, i)->GetChildren())
            if (dynamic_cast<wxTextEntry *>(child))
                fields.push_back(child);
    return fields;
}

wxTextCtrl *textField(MyFrame &frame, size_t index)
{
    std::vector<wxWindow *> fields = valueFields(frame);
    return index < fields.size() ? dynamic_cast<wxTextCtrl *>(fields[index]) : nullptr;
}

wxComboBox *choiceField(MyFrame &frame, size_t index)
{
    std::vector<wxWindow *> fields = valueFields(frame);
    return index < fields.size() ? dynamic_cast<wxComboBox *>(fields[index]) : nullptr;
}

void type(MyFrame &frame, size_t index, const wxString &text)
{
    wxTextCtrl *field = textField(frame, index);
    ASSERT_NE(field, nullptr) << "no text field at " << index;
    field->ChangeValue(text);
}

// Each param's value attribute in document order, read back from a file:
// "(none)" for a param without one.
std::vector<std::string> savedValues(const std::string &path)
{
    ParseReport report = PARSE_REPORT_NONE;
    const ElementHandle system = loadDocumentFile(path.c_str(), "System", &report);
    std::vector<std::string> values;
    for (int i = 0; !system.childAt(i).isNull(); ++i)
        for (int j = 0; !system.childAt(i).childAt(j).isNull(); ++j)
        {
            const ElementHandle group = system.childAt(i).childAt(j);
            int cursor = 0;
            for (ElementHandle param = group.childNamed("param", &cursor); !param.isNull();
                 param = group.childNamed("param", &cursor))
            {
                const char *value = param.attributeNamed("value");
                values.push_back(value ? value : "(none)");
            }
        }
    return values;
}

// The same, from the frame's tree.
std::vector<std::string> treeValues(MyFrame &frame, const std::string &scratchPath)
{
    char *text = frame.Document().serializeTree(1);
    scratch::writeFile(scratchPath, text ? text : "");
    free(text);
    return savedValues(scratchPath);
}

class SavingTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(folder.ok()); }

    FramePtr load(const std::string &xml)
    {
        FramePtr frame = frameWithDocument(folder, xml);
        path = folder / "parameters.xml";
        return frame;
    }

    scratch::Folder folder;
    std::string path;
};

// ---------------------------------------------------------------- what is written

TEST_F(SavingTest, SaveRightAfterLoadWritesTheFormattedTreeWithTrimmedValues)
{
    FramePtr frame = load("<?xml version=\"1.0\"?>\n"
                          "<System>\n"
                          "  <!-- run settings -->\n"
                          "  <Run><Times>\n"
                          "    <param name=\"Start\" value=\"0.5 \t\r\n\" units=\"s\"/>\n"
                          "    <param name=\"Label\" value=\"  left\"/>\n"
                          "    <param name=\"Empty\" value=\"\"/>\n"
                          "    <param name=\"Blank\" value=\" \"/>\n"
                          "    <param name=\"Quoted\" value=\"a &lt; b &amp; &quot;c&quot; \"/>\n"
                          "  </Times></Run>\n"
                          "</System>\n");
    sendMenuCommand(*frame, CMD_SAVE);

    EXPECT_EQ(scratch::readFile(path),
              "<System>\n"
              "\t<!-- run settings -->\n"
              "\t<Run>\n"
              "\t\t<Times>\n"
              "\t\t\t<param name=\"Start\" value=\"0.5\" units=\"s\"/>\n"
              "\t\t\t<param name=\"Label\" value=\"  left\"/>\n"
              "\t\t\t<param name=\"Empty\" value=\" \"/>\n"
              "\t\t\t<param name=\"Blank\" value=\" \"/>\n"
              "\t\t\t<param name=\"Quoted\" value=\"a &lt; b &amp; &quot;c&quot;\"/>\n"
              "\t\t</Times>\n"
              "\t</Run>\n"
              "</System>\n");
    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(path) + " loaded.");
}

// The bytes of a UTF-16 little-endian text.
std::string utf16le(const std::u16string &text)
{
    std::string bytes;
    for (char16_t unit : text)
    {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

TEST_F(SavingTest, SaveRightAfterLoadKeepsWhatOnlyASaveShows)
{
    const struct
    {
        const char *what;
        std::string loaded;
        std::string saved;
        const char *shown; // value "|" units of the first row after the reload; null: no row
    } cases[] = {
        {"System without children keeps its attributes and text",
         "<System version=\"3\" by=\"me\">\n  free text\n</System>",
         "<System version=\"3\" by=\"me\">\n\tfree text\n</System>\n", nullptr},
        {"a bare value attribute gets the blank value",
         "<System><P><G><param name=\"a\" value units=\"m\"/></G></P></System>",
         "<System>\n\t<P>\n\t\t<G>\n\t\t\t<param name=\"a\" value=\" \" "
         "units=\"m\"/>\n\t\t</G>\n\t</P>\n</System>\n",
         "|m"},
        {"an empty units stays empty, and XML",
         "<System><P><G><param name=\"a\" value=\"1\" units=\"\"/></G></P></System>",
         "<System>\n\t<P>\n\t\t<G>\n\t\t\t<param name=\"a\" value=\"1\" "
         "units=\"\"/>\n\t\t</G>\n\t</P>\n</System>\n",
         "1|"},
        {"UTF-16 is saved as UTF-8 with line feeds",
         utf16le(u"\uFEFF<System>\r\n<P>\r\n<G>\r\n<param name=\"\u00B5\" "
                 u"value=\"1\"/>\r\n</G>\r\n</P>\r\n</System>\r\n"),
         "<System>\n\t<P>\n\t\t<G>\n\t\t\t<param name=\"\xC2\xB5\" "
         "value=\"1\"/>\n\t\t</G>\n\t</P>\n</System>\n",
         "1|"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        FramePtr frame = load(c.loaded);
        sendMenuCommand(*frame, CMD_SAVE);
        EXPECT_EQ(scratch::readFile(path), c.saved);
        EXPECT_EQ(statusText(*frame), wxString::FromUTF8(path) + " loaded.");
        if (!c.shown)
            continue;
        wxWindow *first = page(*frame, 0);
        EXPECT_EQ(describe(childAt(first, 1)).content + "|" + describe(childAt(first, 2)).content, c.shown);
    }
}

TEST_F(SavingTest, TypedTextLosesTrailingWhiteSpaceOnlyAndNeverSavesEmpty)
{
    const struct
    {
        const char *typed; // UTF-8
        const char *saved;
    } cases[] = {
        {"", " "},
        {"abc   ", "abc"},
        {"   abc", "   abc"},
        {"  a b  ", "  a b"},
        {"   ", " "},
        {"x\xC2\xA0", "x\xC2\xA0"}, // a no-break space is no white space
        {"a < b & \"c\"", "a < b & \"c\""},
    };
    std::string xml = "<System><Page><Group>";
    for (size_t i = 0; i < std::size(cases); ++i)
        xml += "<param name=\"p" + std::to_string(i) + "\" value=\"old\"/>";
    xml += "</Group></Page></System>";
    FramePtr frame = load(xml);
    for (size_t i = 0; i < std::size(cases); ++i)
        type(*frame, i, text(cases[i].typed));

    sendMenuCommand(*frame, CMD_SAVE);

    std::vector<std::string> saved = savedValues(path);
    ASSERT_EQ(saved.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(testing::Message() << "typed \"" << cases[i].typed << "\"");
        EXPECT_EQ(saved[i], cases[i].saved);
        // The pages were rebuilt from the file: a blank shows as an empty field.
        const std::string shown = cases[i].saved == std::string(" ") ? "" : cases[i].saved;
        EXPECT_EQ(textField(*frame, i)->GetValue(), text(shown.c_str()));
    }
}

TEST_F(SavingTest, ParamWithoutValueKeepsNoneAndShowsEmptyAndRedAfterTheReload)
{
    FramePtr frame = load("<System><Page><Group>"
                          "<param name=\"NoValue\" units=\"m\"/>"
                          "<param name=\"Other\" value=\"1\"/>"
                          "<param name=\"Bare\" value units=\"u\"/>"
                          "<param name=\"Pick\"><option value=\"a\"/><option value=\"b\"/></param>"
                          "</Group></Page></System>");
    type(*frame, 0, "42");
    type(*frame, 1, "2");
    type(*frame, 2, "7"); // a value attribute without value takes the typed text
    EXPECT_FALSE(choiceField(*frame, 3)->IsEnabled()) << "no pick that the save would drop";

    sendMenuCommand(*frame, CMD_SAVE);

    EXPECT_EQ(savedValues(path), (std::vector<std::string>{"(none)", "2", "7", "(none)"}));
    EXPECT_EQ(scratch::readFile(path).find("42"), std::string::npos);
    EXPECT_EQ(textField(*frame, 2)->GetValue(), "7");
    wxTextCtrl *field = textField(*frame, 0);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetValue(), "");
    EXPECT_EQ(field->GetBackgroundColour(), *wxRED);
}

TEST_F(SavingTest, EveryShapeOfDocumentSavesEachValueIntoItsOwnParam)
{
    FramePtr frame =
        load("<System>"
             "<Mixed><Group>"
             "<param name=\"a\" value=\"1\"/><note text=\"no row\"/><param name=\"b\" value=\"2\"/>"
             "</Group><Second><param name=\"c\" value=\"3\"/></Second></Mixed>"
             "<EmptyFirst><Nothing/><Group><param name=\"d\" value=\"4\"/></Group></EmptyFirst>"
             "<Bare/>"
             "<Last><Group><param name=\"e\" value=\"5\"/>"
             "<param name=\"f\" value=\"6\"><option value=\"6\"/><option value=\"7\"/></param>"
             "<param name=\"g\" value=\"8\"/></Group></Last>"
             "</System>");
    ASSERT_EQ(frame->CurrentBook()->GetPageCount(), 4u);
    type(*frame, 0, "A");
    type(*frame, 1, "B");
    type(*frame, 2, "C");
    type(*frame, 3, "D");
    type(*frame, 4, "E");
    pick(choiceField(*frame, 5), 1);
    type(*frame, 6, "G");

    sendMenuCommand(*frame, CMD_SAVE);

    EXPECT_EQ(savedValues(path), (std::vector<std::string>{"A", "B", "C", "D", "E", "7", "G"}));
    EXPECT_NE(scratch::readFile(path).find("<note text=\"no row\"/>"), std::string::npos);
}

TEST_F(SavingTest, ChoiceKeepsAValueOutsideItsListUntilAnEntryIsPicked)
{
    FramePtr frame = load("<System><Page><Group>"
                          "<param name=\"Untouched\" value=\"medium\">"
                          "<option value=\"fast\"/><option value=\"slow\"/></param>"
                          "<param name=\"Picked\" value=\"medium\">"
                          "<option value=\"fast\"/><option value=\"slow \"/></param>"
                          "<param name=\"Listed\" value=\"slow\">"
                          "<option value=\"fast\"/><option value=\"slow\"/></param>"
                          "</Group></Page></System>");
    pick(choiceField(*frame, 1), 1);

    sendMenuCommand(*frame, CMD_SAVE);

    EXPECT_EQ(savedValues(path), (std::vector<std::string>{"medium", "slow", "slow"}));
}

// Typed text is written in the document's one encoding, so an edited
// legacy file is still read right by every reader of it.
TEST_F(SavingTest, UntouchedLegacyBytesSurviveAndTypedTextIsSavedInTheDocumentsEncoding)
{
    FramePtr frame = load("<System><Page><Group>"
                          "<param name=\"Place\" value=\"Caf\xE9 M\xFCnchen  \"/>"
                          "<param name=\"Typed\" value=\"x\"/>"
                          "<param name=\"Unit\" value=\"50\" units=\"\xB5s\"/>"
                          "</Group></Page></System>");
    type(*frame, 1,
         text("Gr\xC3\xBC\xC3\x9F"
              "e \xE2\x82\xAC"));

    sendMenuCommand(*frame, CMD_SAVE);

    const std::string file = scratch::readFile(path);
    EXPECT_NE(file.find("value=\"Caf\xE9 M\xFCnchen\""), std::string::npos) << file;
    EXPECT_NE(file.find("value=\"Gr\xFC\xDF"
                        "e \x80\""),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("units=\"\xB5s\""), std::string::npos) << file;
}

// ---------------------------------------------------------------- the document's encoding

// The same document in Windows-1252 and in UTF-8: shown alike, saved each in
// its own encoding.
struct EncodedFixture
{
    const char *file;
    const char *name;
    // In the file's encoding:
    const char *limit;   // "80 °C"
    const char *price;   // "3 €"
    const char *quote;   // "“fast”"
    const char *comment; // "<!-- “Bench” set-up, 25 °C -->"
    const char *typed;   // "25 °C € “x”"
};

const EncodedFixture ENCODED_FIXTURES[] = {
    // Octal escapes, so that no letter after a byte is read as part of it.
    {"windows1252.xml", "Windows-1252", "80 \260C", "3 \200", "\223fast\224",
     "<!-- \223Bench\224 set-up, 25 \260C -->", "25 \260C \200 \223x\224"},
    {"utf8.xml", "UTF-8", u8"80 °C", u8"3 €", u8"“fast”", u8"<!-- “Bench” set-up, 25 °C -->",
     u8"25 °C € “x”"},
};

TEST_F(SavingTest, EachDocumentIsShownAndSavedInItsOwnEncoding)
{
    for (const EncodedFixture &fixture : ENCODED_FIXTURES)
    {
        SCOPED_TRACE(fixture.name);
        FramePtr frame = load(scratch::readFile(std::string(GUI_TEST_DATA_DIR) + "/" + fixture.file));
        wxWindow *clock = page(*frame, 0);
        EXPECT_EQ(describe(childAt(clock, 2)).content, text(u8"µs"));
        EXPECT_EQ(describe(childAt(clock, 4)).content, text(u8"80 °C"));
        EXPECT_EQ(describe(childAt(clock, 7)).content, text(u8"3 €"));
        EXPECT_EQ(describe(childAt(clock, 10)).content, text(u8"“fast”"));
        type(*frame, 4, text(u8"25 °C € “x”"));

        sendMenuCommand(*frame, CMD_SAVE);

        EXPECT_EQ(statusText(*frame), wxString::FromUTF8(path) + " loaded.");
        EXPECT_EQ(savedValues(path), (std::vector<std::string>{"50", fixture.limit, fixture.price,
                                                               fixture.quote, fixture.typed}));
        EXPECT_NE(scratch::readFile(path).find(fixture.comment), std::string::npos);
    }
}

// A character that the document's encoding cannot hold is not saved in some
// other form: nothing is written, and the first such character is named.
TEST_F(SavingTest, TypedCharacterTheEncodingCannotHoldStopsTheSave)
{
    FramePtr frame = load(scratch::readFile(std::string(GUI_TEST_DATA_DIR) + "/windows1252.xml"));
    const std::string before = scratch::readFile(path);
    const wxString omega = text(u8"Ω"), zhe = text(u8"Ж");
    type(*frame, 4, "1 " + omega); // the second page
    type(*frame, 1, "2 " + zhe);   // the first page: first in page order
    type(*frame, 2, "3 " + omega);

    sendMenuCommand(*frame, CMD_SAVE);

    EXPECT_EQ(statusText(*frame),
              "ERROR: No XML file created! (cannot write \"" + zhe + "\" (U+0416) in Windows-1252)");
    EXPECT_EQ(scratch::readFile(path), before);
    EXPECT_EQ(textField(*frame, 1)->GetValue(), "2 " + zhe);
    EXPECT_EQ(textField(*frame, 4)->GetValue(), "1 " + omega);
    EXPECT_EQ(treeValues(*frame, folder / "tree.xml")[1], "80 \260C") << "nothing reached the tree";

    type(*frame, 1, "2");
    sendMenuCommand(*frame, CMD_SAVE);
    EXPECT_EQ(statusText(*frame),
              "ERROR: No XML file created! (cannot write \"" + omega + "\" (U+03A9) in Windows-1252)");

    // The same characters fit a UTF-8 document.
    FramePtr utf8 = load(scratch::readFile(std::string(GUI_TEST_DATA_DIR) + "/utf8.xml"));
    type(*utf8, 4, "1 " + omega);
    sendMenuCommand(*utf8, CMD_SAVE);
    EXPECT_EQ(savedValues(path).back(), "1 \xCE\xA9");
}

// A typed or pasted character that XML does not allow would make every other
// reader refuse the whole file: nothing is written, and the field and the
// character are named. A value the file already held, such a character and
// all, is written back as it was while its field is untouched.
TEST_F(SavingTest, TypedCharacterXmlDoesNotAllowStopsTheSave)
{
    FramePtr frame = load("<System><Run><Clock><param name='Time step' value='50'/>"
                          "<param name='Held' value='a\001b'/><param name='Steps' value='10'/>"
                          "</Clock></Run></System>");
    const std::string before = scratch::readFile(path);
    const struct
    {
        const char *what;
        size_t field;
        wxString typed;
        const char *reason;
    } cases[] = {
        {"U+0001", 0, "5\001" "0", "Time step holds the control character U+0001"},
        {"U+000B inside the value", 0, "5\v0", "Time step holds the control character U+000B"},
        {"U+001F", 2, "1\037", "Steps holds the control character U+001F"},
        {"U+FFFE", 0, wxString(L"5\uFFFE"), "Time step holds the noncharacter U+FFFE"},
        {"U+FFFF", 2, wxString(L"\uFFFF"), "Steps holds the noncharacter U+FFFF"},
        {"an edit of a value that held one", 1, "a\001bc", "Held holds the control character U+0001"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        type(*frame, c.field, c.typed);

        sendMenuCommand(*frame, CMD_SAVE);

        EXPECT_EQ(statusText(*frame), wxString("ERROR: No XML file created! (") + c.reason + ")");
        EXPECT_EQ(scratch::readFile(path), before);
        EXPECT_EQ(textField(*frame, c.field)->GetValue(), c.typed);
        FieldOf(textField(*frame, c.field))->Revert();
    }

    type(*frame, 0, "60");
    sendMenuCommand(*frame, CMD_SAVE);
    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(path) + " loaded.");
    EXPECT_EQ(savedValues(path), (std::vector<std::string>{"60", "a\001b", "10"}));
}

// ---------------------------------------------------------------- Save As

TEST_F(SavingTest, SaveAsWritesTheNewPathAndMakesItCurrent)
{
    FramePtr frame = load("<System><Page><Group><param name=\"p\" value=\"old\"/></Group></Page></System>");
    const std::string before = scratch::readFile(path);
    const std::string chosen = folder / "copy.xml";
    std::vector<DialogRecord> dialogs;
    answerFileDialogs(*frame, wxString::FromUTF8(chosen), &dialogs);
    type(*frame, 0, "new");

    sendMenuCommand(*frame, CMD_SAVE_AS);

    // The desktop's save dialog, at the current document's folder and name.
    EXPECT_EQ(dialogs, (std::vector<DialogRecord>{{frame.get(), "Save As", wxString::FromUTF8(folder.path()),
                                                   "parameters.xml", DOCUMENT_FILTERS, wxFD_SAVE}}));
    EXPECT_EQ(savedValues(chosen), std::vector<std::string>{"new"});
    EXPECT_EQ(scratch::readFile(path), before);
    EXPECT_EQ(frame->ParametersPath(), wxString::FromUTF8(chosen));
    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(chosen) + " loaded.");
    EXPECT_EQ(textField(*frame, 0)->GetValue(), "new");
}

TEST_F(SavingTest, SaveAsCancelledChangesNothing)
{
    FramePtr frame = load("<System><Page><Group><param name=\"p\" value=\"old\"/></Group></Page></System>");
    const std::string before = scratch::readFile(path);
    answerFileDialogs(*frame, wxEmptyString);
    type(*frame, 0, "typed");
    const wxString status = statusText(*frame);

    sendMenuCommand(*frame, CMD_SAVE_AS);

    EXPECT_EQ(frame->ParametersPath(), wxString::FromUTF8(path));
    EXPECT_EQ(statusText(*frame), status);
    EXPECT_EQ(textField(*frame, 0)->GetValue(), "typed");
    EXPECT_EQ(scratch::readFile(path), before);
    EXPECT_EQ(scratch::namesIn(folder.path()), std::set<std::string>{"parameters.xml"});
}

TEST_F(SavingTest, SaveAsWithoutDocumentWritesNothingAndOpensTheChosenFile)
{
    // Unformatted on purpose: a save would rewrite it in the formatted layout.
    const std::string chosen = writeDocument(
        folder, "chosen.xml", "<System><Page><Group><param name=\"p\" value=\"1\"/></Group></Page></System>");
    const std::string before = scratch::readFile(chosen);
    FramePtr frame = newFrame();
    answerFileDialogs(*frame, wxString::FromUTF8(chosen));

    sendMenuCommand(*frame, CMD_SAVE_AS);

    EXPECT_EQ(scratch::readFile(chosen), before);
    EXPECT_EQ(frame->ParametersPath(), wxString::FromUTF8(chosen));
    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(chosen) + " loaded.");
    EXPECT_EQ(frame->CurrentBook()->GetPageCount(), 1u);
}

TEST_F(SavingTest, SaveAsToTheCurrentPathSavesLikeSave)
{
    FramePtr frame = load("<System><Page><Group><param name=\"p\" value=\"old\"/></Group></Page></System>");
    answerFileDialogs(*frame, wxString::FromUTF8(path));
    type(*frame, 0, "new");

    sendMenuCommand(*frame, CMD_SAVE_AS);

    EXPECT_EQ(savedValues(path), std::vector<std::string>{"new"});
    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(path) + " loaded.");
    EXPECT_EQ(scratch::namesIn(folder.path()), std::set<std::string>{"parameters.xml"});
}

// Without a document, Save and Save As to a new name say that no document is
// loaded and nothing more: the reason a file did not load is no reason of
// theirs. Save As writes nothing and the current path stays.
TEST_F(SavingTest, WithoutDocumentSaveAndSaveAsToANewNameSayTheTextAlone)
{
    const wxString missing = wxString::FromUTF8(folder / "missing.xml");
    const wxString broken = wxString::FromUTF8(writeDocument(folder, "broken.xml", "<System><P>"));
    const struct
    {
        const char *state;
        wxString loaded;
    } states[] = {
        {"started without a document", wxString()},
        {"after a failed open of a missing file", missing},
        {"after a failed open of a broken file", broken},
    };
    const struct
    {
        const char *command;
        int id;
    } commands[] = {{"Save", CMD_SAVE}, {"Save As", CMD_SAVE_AS}};
    for (const auto &state : states)
    {
        for (const auto &command : commands)
        {
            SCOPED_TRACE(std::string(state.state) + ", " + command.command);
            FramePtr frame = newFrame();
            frame->LoadFromPath(state.loaded);
            const wxString pathBefore = frame->ParametersPath();
            answerFileDialogs(*frame, wxString::FromUTF8(folder / "new.xml"));

            sendMenuCommand(*frame, command.id);

            EXPECT_EQ(statusText(*frame).utf8_string(), "ERROR: No XML file loaded!");
            EXPECT_EQ(frame->ParametersPath().utf8_string(), pathBefore.utf8_string());
            EXPECT_EQ(scratch::namesIn(folder.path()), (std::set<std::string>{"broken.xml"}));
        }
    }
}

TEST_F(SavingTest, SaveWithoutDocumentReportsItAndWritesNothing)
{
    FramePtr frame = newFrame();
    frame->LoadFromPath(wxString::FromUTF8(folder / "missing.xml"));
    EXPECT_FALSE(frame->SaveDocumentTo(wxString::FromUTF8(folder / "out.xml")));
    EXPECT_EQ(statusText(*frame), "ERROR: No XML file loaded!");
    EXPECT_TRUE(scratch::namesIn(folder.path()).empty());
}

// ---------------------------------------------------------------- the file on disk

TEST_F(SavingTest, SaveThroughSymbolicLinkKeepsTheLinkAndItsTargetsPermissions)
{
    const std::string real = writeDocument(
        folder, "real.xml", "<System><Page><Group><param name=\"p\" value=\"old\"/></Group></Page></System>");
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    const std::string link = folder / "link.xml";
    ASSERT_EQ(symlink("real.xml", link.c_str()), 0);
    FramePtr frame = newFrame();
    frame->LoadFromPath(wxString::FromUTF8(link));
    type(*frame, 0, "new");

    sendMenuCommand(*frame, CMD_SAVE);

    EXPECT_TRUE(scratch::isSymbolicLink(link));
    EXPECT_EQ(savedValues(real), std::vector<std::string>{"new"});
    EXPECT_EQ(scratch::permissionsOf(real), 0640u);
    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(link) + " loaded.");
    EXPECT_EQ(scratch::namesIn(folder.path()), (std::set<std::string>{"link.xml", "real.xml"}));
}

TEST_F(SavingTest, NewFileFromSaveAsGetsReadWriteBitsLessTheUmask)
{
    FramePtr frame = load("<System><Page><Group><param name=\"p\" value=\"old\"/></Group></Page></System>");
    const std::string chosen = folder / "new.xml";
    answerFileDialogs(*frame, wxString::FromUTF8(chosen));
    const mode_t previous = umask(027);
    sendMenuCommand(*frame, CMD_SAVE_AS);
    umask(previous);
    EXPECT_EQ(scratch::permissionsOf(chosen), 0640u);
}

// ---------------------------------------------------------------- in place

using unprivileged::Unprivileged;

ino_t inodeOf(const std::string &path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Where replacing the file would lose something, it is written in place: a
// simulator that reads the document through another link sees the new
// values, and a folder that the user may not write does not stop the save
// of a file that the user may.
TEST_F(SavingTest, SaveWritesInPlaceWhereReplacingTheFileWouldLoseSomething)
{
    const struct
    {
        const char *what;
        bool hardLinked;         // the folder holds a second name of the document
        bool folderWithoutWrite; // and the save runs as a user whom that binds
    } cases[] = {
        {"document with a second hard link", true, false},
        {"writable document in a folder without write permission", false, true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        scratch::Folder caseFolder;
        ASSERT_TRUE(unprivileged::letIn(caseFolder));
        const std::string place = caseFolder / "simulation";
        ASSERT_EQ(mkdir(place.c_str(), 0755), 0);
        const std::string document = place + "/parameters.xml";
        const std::string linked = place + "/read-by-simulator.xml";
        scratch::writeFile(document, "<System><Page><Group>"
                                     "<param name=\"a\" value=\"1\"/><param name=\"b\" value=\"2\"/>"
                                     "</Group></Page></System>");
        std::set<std::string> names = {"parameters.xml"};
        if (c.hardLinked)
        {
            ASSERT_EQ(link(document.c_str(), linked.c_str()), 0);
            names.insert("read-by-simulator.xml");
        }
        if (c.folderWithoutWrite)
        {
            ASSERT_TRUE(unprivileged::giveAway(document));
            ASSERT_EQ(chmod(place.c_str(), 0555), 0);
        }
        const ino_t inode = inodeOf(document);
        FramePtr frame = newFrame();
        frame->LoadFromPath(wxString::FromUTF8(document));
        type(*frame, 0, "typed a");
        type(*frame, 1, "typed b");

        {
            std::optional<Unprivileged> user;
            if (c.folderWithoutWrite)
            {
                user.emplace();
                ASSERT_TRUE(user->ok());
            }
            sendMenuCommand(*frame, CMD_SAVE);
        }

        EXPECT_EQ(statusText(*frame), wxString::FromUTF8(document) + " loaded.");
        EXPECT_EQ(savedValues(document), (std::vector<std::string>{"typed a", "typed b"}));
        EXPECT_EQ(inodeOf(document), inode);
        if (c.hardLinked)
        {
            EXPECT_EQ(scratch::readFile(linked), scratch::readFile(document));
        }
        EXPECT_EQ(scratch::namesIn(place), names);
    }
}

// ---------------------------------------------------------------- failures keep what was typed

const char FAILURE_DOCUMENT[] = "<System><Page><Group>"
                                "<param name=\"a\" value=\"1\"/><param name=\"b\" value=\"2\"/>"
                                "</Group></Page></System>";

void typeAll(MyFrame &frame, const std::vector<std::string> &typed)
{
    for (size_t i = 0; i < typed.size(); ++i)
        type(frame, i, wxString::FromUTF8(typed[i]));
}

void expectTypedValuesKept(MyFrame &frame, const std::vector<std::string> &typed,
                           const std::string &scratchPath)
{
    for (size_t i = 0; i < typed.size(); ++i)
        EXPECT_EQ(textField(frame, i)->GetValue(), wxString::FromUTF8(typed[i])) << "field " << i;
    EXPECT_EQ(treeValues(frame, scratchPath), typed);
}

// Where a row's save fails: the folder its documents are in, made by the
// row's set-up before the document is loaded, and what the place does after
// the load and at the save.
struct FailurePlace
{
    scratch::Folder scratchFolder;
    std::unique_ptr<scratch::SmallTmpfs> disk;
    std::string folder;                      // where the documents are
    std::set<std::string> names;             // what the folder holds, before and after the save
    std::string whyNot;                      // why this machine cannot make the place: the row is skipped
    std::function<void()> afterLoad = [] {}; // before the typing and the save
    bool savesUnprivileged = false;          // saved as a user whom the permission bits bind
};

// Makes the place and writes each of `documents` (names) into it as
// FAILURE_DOCUMENT.
using PlaceSetUp = void (*)(const std::vector<std::string> &documents, FailurePlace *place);

void writeFailureDocuments(const std::vector<std::string> &documents, FailurePlace *place)
{
    for (const std::string &name : documents)
    {
        scratch::writeFile(place->folder + "/" + name, FAILURE_DOCUMENT);
        place->names.insert(name);
    }
}

void inScratchFolder(const std::vector<std::string> &documents, FailurePlace *place)
{
    place->folder = place->scratchFolder.path();
    writeFailureDocuments(documents, place);
}

// The first document read-only too, in a folder of root's that the
// unprivileged user may enter; the save runs as that user.
void inFolderWithoutWrite(const std::vector<std::string> &documents, FailurePlace *place)
{
    ASSERT_TRUE(unprivileged::letIn(place->scratchFolder));
    place->folder = place->scratchFolder / "locked";
    ASSERT_EQ(mkdir(place->folder.c_str(), 0755), 0);
    writeFailureDocuments(documents, place);
    const std::string document = place->folder + "/" + documents.front();
    ASSERT_TRUE(unprivileged::giveAway(document));
    ASSERT_EQ(chmod(document.c_str(), 0444), 0);
    ASSERT_EQ(chmod(place->folder.c_str(), 0555), 0);
    place->savesUnprivileged = true;
}

// A small tmpfs of its own: needs root. False, with the reason, when it
// cannot be mounted.
bool onSmallDisk(FailurePlace *place)
{
    place->disk = std::make_unique<scratch::SmallTmpfs>(64 * 1024);
    if (!place->disk->mounted())
    {
        place->whyNot = place->disk->whyNot();
        return false;
    }
    place->folder = place->disk->path();
    return true;
}

void onReadOnlyDisk(const std::vector<std::string> &documents, FailurePlace *place)
{
    if (!onSmallDisk(place))
        return;
    writeFailureDocuments(documents, place);
    ASSERT_TRUE(place->disk->makeReadOnly());
}

// The disk fills up while the document is open.
void onDiskFilledAfterLoad(const std::vector<std::string> &documents, FailurePlace *place)
{
    if (!onSmallDisk(place))
        return;
    writeFailureDocuments(documents, place);
    place->afterLoad = [place] {
        place->disk->fillUp();
        place->names.insert("filler");
    };
}

struct FailureCase
{
    const char *what;
    PlaceSetUp place;
    fileFaults::Fault fault; // a failing system call, beside what the place does
    bool saveAs;             // Save As over other.xml beside the document, instead of Save
    const char *reason;      // the system's reason in the status line
};

const fileFaults::Fault DISK_FULL_AT_SECOND_WRITE = {fileFaults::WRITE, 2, 0, ENOSPC};

const FailureCase FAILURE_CASES[] = {
    {"read-only document in a folder without write permission", inFolderWithoutWrite, fileFaults::NO_FAULT,
     false, "Permission denied"},
    {"read-only file system", onReadOnlyDisk, fileFaults::NO_FAULT, false, "Read-only file system"},
    {"short write, then the disk is full", inScratchFolder, DISK_FULL_AT_SECOND_WRITE, false,
     "No space left on device"},
    // Loading the chosen file after a failed write would throw away the
    // edits and end in "... loaded.", hiding the error.
    {"Save As keeps the edited document and its path", inScratchFolder, DISK_FULL_AT_SECOND_WRITE, true,
     "No space left on device"},
    {"full disk", onDiskFilledAfterLoad, fileFaults::NO_FAULT, false, "No space left on device"},
};

// A failed save: the error and its reason in the status line, the old file
// as it was, no temporary file beside it, the path still the current one,
// and the typed values in the fields and in the tree.
TEST_F(SavingTest, FailedSaveSaysWhyAndKeepsTheFileAndTheTypedValues)
{
    // Larger than anything that still fits once the small disk is full.
    const std::vector<std::string> typed = {"typed a", std::string(32 * 1024, 'b')};
    for (const FailureCase &c : FAILURE_CASES)
    {
        SCOPED_TRACE(c.what);
        FailurePlace place;
        ASSERT_TRUE(place.scratchFolder.ok());
        std::vector<std::string> documents = {"parameters.xml"};
        if (c.saveAs)
            documents.push_back("other.xml");
        ASSERT_NO_FATAL_FAILURE(c.place(documents, &place));
        if (!place.whyNot.empty())
        {
            std::cout << "[  SKIPPED ] row \"" << c.what << "\": " << place.whyNot << "\n";
            continue;
        }
        const std::string document = place.folder + "/parameters.xml";
        const std::string chosen = place.folder + "/other.xml";
        fileFaults::FaultyFileSystem faults(c.fault, true);
        FramePtr frame = newFrame();
        frame->LoadFromPath(wxString::FromUTF8(document));
        frame->SetFileOperations(faults.operations());
        place.afterLoad();
        answerFileDialogs(*frame, wxString::FromUTF8(chosen));
        if (c.saveAs)
            answerQuestions(*frame, {wxID_OK}); // replace the other file
        typeAll(*frame, typed);

        {
            std::optional<Unprivileged> user;
            if (place.savesUnprivileged)
            {
                user.emplace();
                ASSERT_TRUE(user->ok());
            }
            sendMenuCommand(*frame, c.saveAs ? CMD_SAVE_AS : CMD_SAVE);
        }

        EXPECT_EQ(statusText(*frame), wxString("ERROR: No XML file created! (") + c.reason + ")");
        if (c.fault.firstCall != 0)
        {
            EXPECT_EQ(faults.calls(c.fault.step), c.fault.firstCall) << "the planned failure was not reached";
        }
        EXPECT_EQ(scratch::readFile(document), FAILURE_DOCUMENT);
        if (c.saveAs)
        {
            EXPECT_EQ(scratch::readFile(chosen), FAILURE_DOCUMENT);
        }
        EXPECT_EQ(scratch::namesIn(place.folder), place.names);
        EXPECT_EQ(frame->ParametersPath(), wxString::FromUTF8(document));
        expectTypedValuesKept(*frame, typed, folder / "tree.xml");
    }
}

// An in-place write that fails and then cannot put the old bytes back has
// left the file damaged: the user must hear that, not only that it failed.
TEST_F(SavingTest, InPlaceSaveThatCannotPutTheOldContentBackSaysSo)
{
    fileFaults::FaultyFileSystem faults({fileFaults::WRITE, 2, 0, EIO}, true);
    FramePtr frame = load(FAILURE_DOCUMENT);
    ASSERT_EQ(link(path.c_str(), (folder / "linked.xml").c_str()), 0);
    frame->SetFileOperations(faults.operations());
    const std::vector<std::string> typed = {"typed a", "typed b"};
    typeAll(*frame, typed);

    sendMenuCommand(*frame, CMD_SAVE);

    EXPECT_EQ(statusText(*frame),
              "ERROR: No XML file created! (Input/output error; the old content could not be put back)");
    EXPECT_NE(scratch::readFile(path), FAILURE_DOCUMENT);
    expectTypedValuesKept(*frame, typed, folder / "tree.xml");
}

// With the old pages still on screen but no document behind them, a save
// writes nothing: neither the old file nor the one that failed to open.
TEST_F(SavingTest, SaveAfterAFailedOpenWritesNothing)
{
    for (const char *failing : {"missing.xml", "broken.xml"})
    {
        SCOPED_TRACE(failing);
        scratch::Folder place;
        const std::string document = writeDocument(place, "parameters.xml", FAILURE_DOCUMENT);
        const std::string broken = writeDocument(place, "broken.xml", "<Other/>");
        FramePtr frame = newFrame();
        frame->LoadFromPath(wxString::FromUTF8(document));
        type(*frame, 0, "typed");
        answerQuestions(*frame, {wxID_NO}); // go on to the other file
        answerFileDialogs(*frame, wxString::FromUTF8(place / failing));
        sendMenuCommand(*frame, CMD_OPEN_FILE);
        ASSERT_EQ(frame->CurrentBook()->GetPageCount(), 1u);

        sendMenuCommand(*frame, CMD_SAVE);

        EXPECT_EQ(statusText(*frame), "ERROR: No XML file loaded!");
        EXPECT_EQ(scratch::readFile(document), FAILURE_DOCUMENT);
        EXPECT_EQ(scratch::readFile(broken), "<Other/>");
        EXPECT_EQ(scratch::namesIn(place.path()), (std::set<std::string>{"broken.xml", "parameters.xml"}));
        EXPECT_EQ(textField(*frame, 0)->GetValue(), "typed");
    }
}

// ---------------------------------------------------------------- pages never shown

// Pages that were never shown are saved from the tree by the rule of a field
// left untouched: the file is the same whether only the first page was
// built or every page was shown.
TEST_F(SavingTest, PagesNeverShownSaveAsIfShownAndLeftAlone)
{
    for (const ShapeCase &c : AWKWARD_SHAPES)
    {
        SCOPED_TRACE(c.what);
        FramePtr asLoaded = load(c.xml);
        sendMenuCommand(*asLoaded, CMD_SAVE);
        const std::string savedAsLoaded = scratch::readFile(path);

        FramePtr everyPageShown = load(c.xml);
        for (size_t p = 0; p < everyPageShown->CurrentBook()->GetPageCount(); ++p)
            showPage(*everyPageShown, p);
        sendMenuCommand(*everyPageShown, CMD_SAVE);

        EXPECT_EQ(savedAsLoaded, scratch::readFile(path));
        EXPECT_EQ(statusText(*asLoaded), wxString::FromUTF8(path) + " loaded.");
    }
}

// A save that fails keeps the whole document: a later save writes every
// page, those never shown included, as a save that had not failed writes it.
TEST_F(SavingTest, SaveAfterAFailedSaveWritesWhatTheFailedOneWould)
{
    for (const ShapeCase &c : AWKWARD_SHAPES)
    {
        SCOPED_TRACE(c.what);
        FramePtr succeeding = load(c.xml);
        sendMenuCommand(*succeeding, CMD_SAVE);
        const std::string expected = scratch::readFile(path);

        FramePtr failing = load(c.xml);
        fileFaults::FaultyFileSystem faults({fileFaults::FSYNC, 1, 1, EIO});
        failing->SetFileOperations(faults.operations());
        sendMenuCommand(*failing, CMD_SAVE);
        ASSERT_EQ(statusText(*failing), "ERROR: No XML file created! (Input/output error)");
        ASSERT_EQ(scratch::readFile(path), c.xml);
        failing->SetFileOperations(systemFileOperations);
        sendMenuCommand(*failing, CMD_SAVE);

        EXPECT_EQ(scratch::readFile(path), expected);
    }
}

// ---------------------------------------------------------------- the window after a save

TEST_F(SavingTest, SaveKeepsTheWindowThePageAndTheFocusedField)
{
    FramePtr frame = load(documentOf({{2}, {1}, {3, 2}}));
    wxTextCtrl *typed = dynamic_cast<wxTextCtrl *>(childAt(showPage(*frame, 2), 4));
    ASSERT_NE(typed, nullptr);
    typed->ChangeValue("typed");
    typed->SetFocus();
    frame->SetSize(wxRect(40, 30, 700, 500));
    const wxRect window = frame->GetRect();

    sendMenuCommand(*frame, CMD_SAVE);

    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(path) + " loaded.");
    EXPECT_EQ(frame->GetRect(), window);
    wxNotebook *book = frame->CurrentBook();
    EXPECT_EQ(book->GetSelection(), 2);
    // A page shown before keeps its windows; one never shown still waits for its showing.
    EXPECT_NE(PageContent(book->GetPage(0)), nullptr);
    EXPECT_TRUE(book->GetPage(1)->GetChildren().empty());
    wxWindow *rows = PageContent(book->GetPage(2));
    ASSERT_NE(rows, nullptr);
    wxTextCtrl *field = dynamic_cast<wxTextCtrl *>(childAt(rows, 4));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetValue(), "typed");
    EXPECT_EQ(wxWindow::FindFocus(), field);
}

// Everything a user can see or be asked about in a page's window: what the
// page builder and the in-place refresh after a save must agree on.
struct WindowState
{
    Shown shown;
    wxUint32 background;
    bool ownBackground;
    wxString tooltip;
    bool editable;
    int selection;
    bool edited;

    bool operator==(const WindowState &o) const
    {
        return shown == o.shown && background == o.background && ownBackground == o.ownBackground &&
               tooltip == o.tooltip && editable == o.editable && selection == o.selection &&
               edited == o.edited;
    }
};

std::ostream &operator<<(std::ostream &out, const WindowState &s)
{
    return out << s.shown << " background " << std::hex << s.background << std::dec
               << (s.ownBackground ? " (own)" : "") << " tooltip \"" << s.tooltip.utf8_string() << "\""
               << (s.editable ? "" : " read-only") << " selection " << s.selection
               << (s.edited ? " edited" : "");
}

std::vector<WindowState> statesOf(wxWindow *content)
{
    std::vector<WindowState> states;
    for (wxWindow *child : content->GetChildren())
    {
        auto *entry = dynamic_cast<wxTextEntry *>(child);
        auto *choice = dynamic_cast<wxComboBox *>(child);
        states.push_back({describe(child), child->GetBackgroundColour().GetRGBA(), child->UseBgCol(),
                          child->GetToolTipText(), entry && entry->IsEditable(),
                          choice ? choice->GetSelection() : wxNOT_FOUND,
                          FieldOf(child) && FieldOf(child)->IsEdited()});
    }
    return states;
}

// A page's windows in a frame that opens the file afresh.
std::vector<WindowState> statesOpenedFrom(const std::string &path, size_t pageIndex)
{
    FramePtr opened = newFrame();
    opened->LoadFromPath(wxString::FromUTF8(path));
    return statesOf(showPage(*opened, pageIndex));
}

// After a save the shown page keeps its windows, and each shows the saved
// value as a page built from the saved file would: trimmed, blank and red,
// red no longer, the whole value as tooltip where it is cut, the entry of a
// choice, and nothing left to ask about before closing.
TEST_F(SavingTest, SaveShowsTheSavedValuesInTheSameWindowsAsOpeningTheFileWould)
{
    const std::string longValue = "a value much longer than its field can show at once";
    FramePtr frame =
        load("<System><First><G><param name='a' value='1'/></G></First><Second><G>"
             "<param name='trimmed' value='old'/>"
             "<param name='cleared' value='x'/>"
             "<param name='filled' value=' '/>"
             "<param name='shortened' value='" +
             longValue +
             "'/>"
             "<param name='lengthened' value='short'/>"
             "<param name='padded' value='short'/>"
             "<param name='unchanged' value='" +
             longValue +
             "'/>"
             "<param name='without' units='m'/>"
             "<param name='picked' value='fast'><option value='slow'/><option value='fast'/></param>"
             "<param name='outside' value='FAST'><option value='slow'/><option value='fast'/></param>"
             "</G></Second></System>");
    wxWindow *content = showPage(*frame, 1);
    ASSERT_NE(content, nullptr);
    const std::vector<wxWindow *> windows(content->GetChildren().begin(), content->GetChildren().end());
    ASSERT_EQ(windows.size(), 10u * 3 + 1);
    // Marked, because a window built again may take a freed one's address.
    for (wxWindow *window : windows)
        window->SetName("built before");
    auto field = [&](size_t row) { return dynamic_cast<wxTextEntry *>(windows[3 * row + 1]); };
    field(0)->SetValue("abc \t ");
    field(1)->SetValue("");
    field(2)->SetValue("5");
    field(3)->SetValue("short now");
    field(4)->SetValue(longValue + " typed");
    field(5)->SetValue("short" + std::string(80, ' ')); // cut until its blanks are trimmed
    pick(dynamic_cast<wxComboBox *>(windows[3 * 8 + 1]), 0);
    windows[3 * 4 + 1]->SetFocus();

    sendMenuCommand(*frame, CMD_SAVE);

    ASSERT_EQ(statusText(*frame), wxString::FromUTF8(path) + " loaded.");
    EXPECT_EQ(savedValues(path),
              (std::vector<std::string>{"1", "abc", " ", "5", "short now", longValue + " typed", "short",
                                        longValue, "(none)", "slow", "FAST"}));
    ASSERT_EQ(PageContent(frame->CurrentBook()->GetPage(1)), content);
    EXPECT_EQ(std::vector<wxWindow *>(content->GetChildren().begin(), content->GetChildren().end()), windows);
    for (wxWindow *window : content->GetChildren())
        EXPECT_EQ(window->GetName(), "built before");
    EXPECT_EQ(wxWindow::FindFocus(), windows[3 * 4 + 1]);
    EXPECT_EQ(statesOf(content), statesOpenedFrom(path, 1));
}

// Whether xmllint, as any standard reader would, takes the file for XML.
bool xmlReadersAccept(const std::string &path)
{
    return system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

// A file that other XML readers took before a save, they take after it, and
// our own loader reads it back to the same pages. A Windows-1252 document is
// saved with the declaration that says so; a UTF-8 one needs none.
TEST_F(SavingTest, SavedFilesAreXmlToOtherReadersAndReadBackToTheSamePages)
{
    const struct
    {
        const char *what;
        std::string loaded;
        bool xmlBefore;
        const char *savedStart;
    } cases[] = {
        {"empty attributes", "<System><P><G><param name='a' value='1' units=''/><param name='b' value=''/></G></P></System>",
         true, "<System>\n"},
        {"Windows-1252 from an ISO-8859-1 declaration",
         "<?xml version='1.0' encoding='ISO-8859-1'?>\n<System><P><G><param name='T' value='20' units='\260C'/>"
         "<param name='L' value='5' units='\265m'/></G></P></System>",
         true, "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<System>\n"},
        {"Windows-1252 without declaration", "<System><P><G><param name='T' value='20 \260C'/></G></P></System>",
         false, "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<System>\n"},
        {"UTF-16 in", utf16le(u"\uFEFF<?xml version='1.0' encoding='UTF-16'?><System><P><G><param name='\u00B5' "
                              u"value='1' units='\u00B0C'/></G></P></System>"),
         true, "<System>\n"},
        {"entities", "<System><P><G><param name='q' value='a &lt; b &amp; &quot;c&quot; &apos;d&apos;'/></G></P>"
                     "x &gt; y</System>",
         true, "<System>\n"},
        {"comments and CDATA", "<System><!-- note --><P><G><![CDATA[raw <x>]]><param value='1'/></G></P></System>", true,
         "<System>\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string original = writeDocument(folder, "original.xml", c.loaded);
        EXPECT_EQ(xmlReadersAccept(original), c.xmlBefore);
        FramePtr frame = load(c.loaded);

        sendMenuCommand(*frame, CMD_SAVE);

        EXPECT_EQ(statusText(*frame), wxString::FromUTF8(path) + " loaded.");
        EXPECT_EQ(scratch::readFile(path).rfind(c.savedStart, 0), 0u) << scratch::readFile(path);
        EXPECT_TRUE(xmlReadersAccept(path)) << scratch::readFile(path);
        EXPECT_EQ(statesOpenedFrom(path, 0), statesOpenedFrom(original, 0));
    }
}

// A UTF-8 document with one stray Latin-1 byte is still UTF-8: its units show
// as they are, and typed text is saved in UTF-8. The stray byte shows as
// U+FFFD and stays as it is while its field is untouched.
TEST_F(SavingTest, AStrayByteLeavesAUtf8DocumentUtf8)
{
    FramePtr frame = load(u8"<System><!-- f\xF6o --><P><G>"
                          u8"<param name='Size' value='3' units='µm'/>"
                          u8"<param name='Heat' value='20' units='°C'/>"
                          u8"<param name='Density' value='1' units='kg·m⁻³'/>"
                          "<param name='Stray' value='a\366b'/>"
                          "</G></P></System>");
    wxWindow *shown = page(*frame, 0);
    EXPECT_EQ(describe(childAt(shown, 2)).content, text(u8"µm"));
    EXPECT_EQ(describe(childAt(shown, 8)).content, text(u8"kg·m⁻³"));
    EXPECT_EQ(describe(childAt(shown, 10)).content, text(u8"a\uFFFDb"));
    type(*frame, 0, text(u8"5 µ"));

    sendMenuCommand(*frame, CMD_SAVE);

    EXPECT_EQ(savedValues(path), (std::vector<std::string>{u8"5 µ", "20", "1", "a\366b"}));
    type(*frame, 3, textField(*frame, 3)->GetValue() + "c");
    sendMenuCommand(*frame, CMD_SAVE);
    EXPECT_EQ(savedValues(path)[3], u8"a\uFFFDbc") << "an edited field is saved as shown";
}

struct RowsCase
{
    const char *what;
    const char *onDisk; // each page's group, as the file now has it
    bool windowsKept;
};

// A file changed on disk since the pages were built, read back as a save
// reads it. A built page keeps its windows only when its rows are the same;
// otherwise the shown page is built again and another one emptied. What is
// shown is the file as opening it would show it.
TEST_F(SavingTest, ReloadKeepsBuiltWindowsOnlyForTheSameRows)
{
    const char *const before = "<G><param name='a' value='1' units='m'/>"
                               "<param name='b' value='x'><option value='x'/><option value='y'/></param></G>";
    const RowsCase cases[] = {
        {"other values", "<G><param name='a' value=' ' units='m'/>"
                         "<param name='b' value='y'><option value='x'/><option value='y'/></param></G>", true},
        {"a param more", "<G><param name='a' value='1' units='m'/><param name='c' value='2'/>"
                         "<param name='b' value='x'><option value='x'/><option value='y'/></param></G>", false},
        {"another name", "<G><param name='A' value='1' units='m'/>"
                         "<param name='b' value='x'><option value='x'/><option value='y'/></param></G>", false},
        {"other units", "<G><param name='a' value='1' units='km'/>"
                        "<param name='b' value='x'><option value='x'/><option value='y'/></param></G>", false},
        {"no value any more", "<G><param name='a' units='m'/>"
                              "<param name='b' value='x'><option value='x'/><option value='y'/></param></G>", false},
        {"an option more", "<G><param name='a' value='1' units='m'/>"
                           "<param name='b' value='x'><option value='x'/><option value='y'/><option value='z'/>"
                           "</param></G>", false},
        {"another group title", "<H><param name='a' value='1' units='m'/>"
                                "<param name='b' value='x'><option value='x'/><option value='y'/></param></H>",
         false},
        {"another element between", "<G><param name='a' value='1' units='m'/><note/>"
                                    "<param name='b' value='x'><option value='x'/><option value='y'/></param></G>",
         true},
    };
    auto documentWith = [](const char *group) {
        return std::string("<System><P>") + group + "</P><Q>" + group + "</Q></System>";
    };
    for (const RowsCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        FramePtr frame = load(documentWith(before));
        wxNotebook *book = frame->CurrentBook();
        // The first page was built at the load; the second is shown.
        ASSERT_NE(showPage(*frame, 1), nullptr);
        // Marked, because a window built again may take a freed one's address.
        for (size_t p = 0; p < 2; ++p)
        {
            PageContent(book->GetPage(p))->SetName("built before");
            childAt(PageContent(book->GetPage(p)), 1)->SetName("built before");
        }
        scratch::writeFile(path, documentWith(c.onDisk));

        frame->ReloadDocument();

        wxWindow *shown = PageContent(book->GetPage(1));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetName() == "built before" && childAt(shown, 1)->GetName() == "built before",
                  c.windowsKept);
        EXPECT_EQ(statesOf(shown), statesOpenedFrom(path, 1));
        wxWindow *other = PageContent(book->GetPage(0));
        EXPECT_EQ(other != nullptr, c.windowsKept);
        if (other)
        {
            EXPECT_EQ(other->GetName(), "built before");
            EXPECT_EQ(statesOf(other), statesOpenedFrom(path, 0));
        }
    }
}

// A save keeps how the document is read: a Windows-1252 document is saved
// with the declaration that says so, and stays Windows-1252 when the bytes
// that are no UTF-8 (more than its UTF-8 characters) are typed away. The
// name's two bytes still read as "Ã©", as opening the saved file reads them.
TEST_F(SavingTest, SaveKeepsTheDocumentsEncodingThroughItsDeclaration)
{
    FramePtr frame = load("<System><P><G><param name='Caf\xC3\xA9' value='ok'/></G></P>"
                          "<Q><G><param name='Caf\xC3\xA9' value='\xB5\xB5\xB5s'/></G></Q></System>");
    wxWindow *content = showPage(*frame, 1);
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(childAt(content, 0)->GetLabel(), text("Caf\xC3\x83\xC2\xA9"));
    dynamic_cast<wxTextEntry *>(childAt(content, 1))->ChangeValue("x");

    sendMenuCommand(*frame, CMD_SAVE);

    EXPECT_EQ(scratch::readFile(path).rfind("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<System>", 0), 0u);
    wxWindow *shown = PageContent(frame->CurrentBook()->GetPage(1));
    EXPECT_EQ(shown, content) << "the same reading keeps the windows";
    EXPECT_EQ(childAt(content, 0)->GetLabel(), text("Caf\xC3\x83\xC2\xA9"));
    EXPECT_EQ(statesOf(content), statesOpenedFrom(path, 1));
}

struct ReloadCase
{
    const char *what;
    std::vector<std::vector<int>> after; // pages of the file reloaded
    int selected;                        // before the reload
    int shown;                           // after it
};

// A file that gained or lost pages since it was loaded: the tabs are new,
// and the page shown keeps its place while there is a page there.
TEST_F(SavingTest, ReloadWithOtherPagesKeepsTheSelectionByItsPlace)
{
    const ReloadCase cases[] = {
        {"a page more", {{1}, {1}, {1}, {1}}, 2, 2},
        {"a page less", {{1}, {1}}, 1, 1},
        {"the shown page gone", {{1}, {1}}, 2, 0},
        {"no pages left", {}, 2, -1},
    };
    for (const ReloadCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        FramePtr frame = load(documentOf({{1}, {2}, {3}}));
        showPage(*frame, c.selected);
        const wxRect window = frame->GetRect();
        scratch::writeFile(path, documentOf(c.after));

        frame->ReloadDocument();

        wxNotebook *book = frame->CurrentBook();
        EXPECT_EQ(book->GetPageCount(), c.after.size());
        EXPECT_EQ(book->GetSelection(), c.shown);
        if (c.shown >= 0)
        {
            EXPECT_NE(PageContent(book->GetPage(c.shown)), nullptr);
        }
        EXPECT_EQ(frame->GetRect(), window);
    }
}

// A save whose file does not read back leaves every page as it was: the
// built ones keep their windows and their edits, and one never shown is
// built, when it is shown, from what the save wrote. The status line says why
// nothing loaded, and the document stays what the save wrote, so that the
// edits can still be saved.
TEST_F(SavingTest, SaveWhoseFileDoesNotReadBackKeepsEveryPage)
{
    FramePtr frame =
        load("<System><Page0><G><param name='a' value='1'/></G></Page0>"
             "<Page1><G><param name='b' value='2  '/><param name='c' value=''/></G></Page1></System>");
    // Only the first page is built, as loaded.
    wxWindow *built = PageContent(frame->CurrentBook()->GetPage(0));
    ASSERT_NE(built, nullptr);
    wxTextCtrl *typedField = dynamic_cast<wxTextCtrl *>(childAt(built, 1));
    ASSERT_NE(typedField, nullptr);
    typedField->ChangeValue("typed");
    fileFaults::CutOffAfterPutInPlace cut{folder / "written.xml"};
    const FileOperations operations = cut.operations();
    frame->SetFileOperations(operations);

    sendMenuCommand(*frame, CMD_SAVE);

    ASSERT_EQ(savedValues(cut.written), (std::vector<std::string>{"typed", "2", " "}));
    EXPECT_EQ(treeValues(*frame, folder / "tree.xml"), savedValues(cut.written));
    EXPECT_TRUE(statusText(*frame).StartsWith("ERROR: No XML file loaded! (")) << statusText(*frame);
    EXPECT_EQ(PageContent(frame->CurrentBook()->GetPage(0)), built);
    EXPECT_EQ(childAt(built, 1), typedField);
    EXPECT_EQ(typedField->GetValue(), "typed");
    EXPECT_TRUE(FieldOf(typedField)->IsEdited()) << "the file does not hold it: Exit must still ask";
    wxWindow *neverShown = showPage(*frame, 1);
    ASSERT_NE(neverShown, nullptr);
    EXPECT_EQ(statesOf(neverShown), statesOpenedFrom(cut.written, 1));

    frame->SetFileOperations(systemFileOperations);
    sendMenuCommand(*frame, CMD_SAVE);
    EXPECT_EQ(savedValues(path), (std::vector<std::string>{"typed", "2", " "}));
    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(path) + " loaded.");
}

// The loader's memory estimate may refuse the read-back (memory grew short
// since the open). The file then holds exactly the text written, whose tree
// existed a moment ago: the document stays, and so does the next save.
TEST_F(SavingTest, SaveWhoseReadBackTheEstimateRefusesKeepsTheDocument)
{
    FramePtr frame = load("<System><Page><G><param name='a' value='1'/><param name='b' value='2'/></G></Page></System>");
    static size_t available;
    available = scratch::readFile(path).size() * 4; // room for the text, not for the estimate of its tree
    static const LoaderMemoryProbes probes = {[] { return available; }, [] { return SIZE_MAX; }};
    setLoaderMemoryProbes(&probes);
    type(*frame, 0, "typed");

    sendMenuCommand(*frame, CMD_SAVE);
    const bool keptAfterFirst = !frame->Document().isNull();
    type(*frame, 1, "again");
    sendMenuCommand(*frame, CMD_SAVE);
    setLoaderMemoryProbes(nullptr);

    EXPECT_TRUE(keptAfterFirst);
    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(path) + " loaded.");
    EXPECT_EQ(savedValues(path), (std::vector<std::string>{"typed", "again"}));
    EXPECT_FALSE(FieldOf(textField(*frame, 1))->IsEdited()) << "saved: nothing left to ask about";
}

// ---------------------------------------------------------------- another path, another program

// A save to another path reads back that file, which becomes the document's
// file: the window shows the typed value as saved, the old file is left
// alone, and another program's change is looked for in the new one.
TEST_F(SavingTest, SaveToAnotherPathReadsBackThatFileAndMakesItCurrent)
{
    FramePtr frame = load("<System><Page><Group><param name=\"p\" value=\"old\"/></Group></Page></System>");
    const std::string before = scratch::readFile(path);
    const std::string other = folder / "other.xml";
    type(*frame, 0, "new");

    EXPECT_TRUE(frame->SaveDocumentTo(wxString::FromUTF8(other)));

    EXPECT_EQ(savedValues(other), std::vector<std::string>{"new"});
    EXPECT_EQ(scratch::readFile(path), before);
    EXPECT_EQ(frame->ParametersPath(), wxString::FromUTF8(other));
    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(other) + " loaded.");
    EXPECT_EQ(textField(*frame, 0)->GetValue(), "new");
    EXPECT_FALSE(FieldOf(textField(*frame, 0))->IsEdited()) << "the file read back holds it";

    scratch::writeFile(path, "<System><Page><Group><param name=\"p\" value=\"moved on\"/></Group></Page></System>");
    frame->CheckFileOnDisk(MyFrame::DiskLook::Stamp);
    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(other) + " loaded.") << "the old file is no longer ours";
    scratch::writeFile(other, "<System><Page><Group><param name=\"p\" value=\"theirs\"/></Group></Page></System>");
    frame->CheckFileOnDisk(MyFrame::DiskLook::Stamp);
    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(other) + " changed on disk and was loaded again.");
    EXPECT_EQ(textField(*frame, 0)->GetValue(), "theirs");
}

const std::string THEIR_VERSION = "<System><Page><Group><param name=\"p\" value=\"theirs\"/></Group></Page></System>";

// A version written while ours goes to disk is not replaced unasked: the
// question is the one for any change nobody has seen; Cancel leaves their
// version and the typed value, says why nothing was written, and is not
// asked again by the look that follows; Replace writes ours after all.
TEST_F(SavingTest, VersionWrittenWhileTheSaveGoesToDiskIsAskedAbout)
{
    const QuestionRecord askReplace{"QUORVEX Settings",
                                    "parameters.xml changed on disk since it was loaded. Replace it?",
                                    {"Replace", "Cancel"}};
    const struct
    {
        const char *what;
        bool inPlace; // the document has another hard link
        int answer;
    } cases[] = {
        {"renamed over, kept", false, wxID_CANCEL},
        {"renamed over, replaced", false, wxID_OK},
        {"written in place, kept", true, wxID_CANCEL},
        {"written in place, replaced", true, wxID_OK},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        scratch::Folder caseFolder;
        ASSERT_TRUE(caseFolder.ok());
        FramePtr frame =
            frameWithDocument(caseFolder, "<System><Page><Group><param name=\"p\" value=\"old\"/></Group></Page></System>");
        const std::string document = caseFolder / "parameters.xml";
        std::set<std::string> names = {"parameters.xml"};
        if (c.inPlace)
        {
            ASSERT_EQ(link(document.c_str(), (caseFolder / "linked.xml").c_str()), 0);
            names.insert("linked.xml");
        }
        fileFaults::WriterMeanwhile other(document, THEIR_VERSION);
        frame->SetFileOperations(other.operations());
        std::vector<QuestionRecord> seen;
        answerQuestions(*frame, {c.answer}, &seen);
        type(*frame, 0, "typed");

        sendMenuCommand(*frame, CMD_SAVE);
        frame->SetFileOperations(systemFileOperations);
        // As the watcher looks once the save is over.
        frame->CheckFileOnDisk(MyFrame::DiskLook::Stamp);

        EXPECT_EQ(seen, std::vector<QuestionRecord>{askReplace});
        EXPECT_EQ(scratch::namesIn(caseFolder.path()), names);
        wxTextCtrl *field = textField(*frame, 0);
        EXPECT_EQ(field->GetValue(), "typed");
        if (c.answer == wxID_CANCEL)
        {
            EXPECT_EQ(statusText(*frame),
                      "ERROR: No XML file created! (parameters.xml changed on disk while it was being saved)");
            EXPECT_EQ(scratch::readFile(document), THEIR_VERSION);
            EXPECT_TRUE(FieldOf(field)->IsEdited());
        }
        else
        {
            EXPECT_EQ(statusText(*frame), wxString::FromUTF8(document) + " loaded.");
            EXPECT_EQ(savedValues(document), std::vector<std::string>{"typed"});
            EXPECT_FALSE(FieldOf(field)->IsEdited());
        }
    }
}

} // namespace
