// The one list of a document's params: their pages, groups, names and
// places in the order of the pages' rows, the numbering of params that
// share a path, and the paths and values as the command line prints them.
#include "parameterList.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

ElementHandle systemOf(const std::string &text)
{
    return parseDocumentText(text.c_str(), "System", nullptr);
}

// An entry as the tests compare it.
struct Listed
{
    std::string page, group, name;
    int pageIndex, row, occurrence;
    std::string value;

    bool operator==(const Listed &other) const
    {
        return page == other.page && group == other.group && name == other.name &&
               pageIndex == other.pageIndex && row == other.row && occurrence == other.occurrence &&
               value == other.value;
    }
};

void PrintTo(const Listed &entry, std::ostream *out)
{
    *out << entry.page << "/" << entry.group << "/" << entry.name << " {" << entry.pageIndex << ", "
         << entry.row << "} #" << entry.occurrence << " = " << entry.value;
}

std::vector<Listed> listed(const ElementHandle &system)
{
    std::vector<Listed> entries;
    for (const ParameterEntry &entry : ListParameters(system))
    {
        const char *value = entry.param.attributeNamed("value");
        entries.push_back({entry.page, entry.group, entry.name, entry.place.page, entry.place.row,
                           entry.occurrence, value ? value : ""});
    }
    return entries;
}

std::vector<std::string> printedPaths(const ElementHandle &system, DocumentEncoding encoding)
{
    std::vector<std::string> paths;
    for (const ParameterEntry &entry : ListParameters(system))
        paths.push_back(PrintedPath(entry, encoding));
    return paths;
}

// A row is a param child of a group, whatever its letter case; a param
// deeper down or directly on a page is no row, and an empty page is still a
// page: the next one's index counts it.
TEST(ListParameters, GivesEveryRowWithItsPageGroupAndPlaceInThePagesOrder)
{
    const ElementHandle system = systemOf(R"(<System>
	<Engine>
		<Timing>
			<param name="Step" value="1"/>
			<option value="not a param"/>
			<PARAM name="Mode" value="fast"><option value="fast"/></PARAM>
			<Nested><param name="Deeper" value="2"/></Nested>
		</Timing>
		<param name="On the page" value="3"/>
		<Limits>
			<param name="Step" value="9"/>
		</Limits>
	</Engine>
	<Empty/>
	<Output>
		<Files>
			<param name="Folder" value="out"/>
		</Files>
	</Output>
</System>
)");
    ASSERT_FALSE(system.isNull());
    const std::vector<Listed> expected = {
        {"Engine", "Timing", "Step", 0, 0, 1, "1"},
        {"Engine", "Timing", "Mode", 0, 1, 1, "fast"},
        {"Engine", "Limits", "Step", 0, 2, 1, "9"},
        {"Output", "Files", "Folder", 2, 0, 1, "out"},
    };
    EXPECT_EQ(listed(system), expected);
}

TEST(ListParameters, ListsNothingOfADocumentWithoutRows)
{
    EXPECT_TRUE(ListParameters(ElementHandle()).empty());
    EXPECT_TRUE(ListParameters(systemOf("<System/>")).empty());
    EXPECT_TRUE(ListParameters(systemOf("<System><Page/><Other><Group/></Other></System>")).empty());
}

// A param without a name has the empty name; two of them in one group share
// a path like any two others. Parts that run together differently
// ("ab" + "c", "a" + "bc") make other paths.
TEST(ListParameters, NumbersTheParamsThatShareAPathInDocumentOrder)
{
    const ElementHandle system = systemOf("<System>"
                                          "<P><G><param name='A'/><param name='B'/><param name='A'/>"
                                          "<param value='1'/><param value='2'/><param name='A'/></G>"
                                          "<H><param name='A'/></H></P>"
                                          "<Q><G><param name='A'/></G></Q>"
                                          "<ab><c><param name='x'/></c></ab><a><bc><param name='x'/></bc></a>"
                                          "<P><G><param name='A'/></G></P>"
                                          "</System>");
    const std::vector<std::string> expected = {"P/G/A", "P/G/B", "P/G/A[2]", "P/G/",   "P/G/[2]", "P/G/A[3]",
                                               "P/H/A", "Q/G/A", "ab/c/x",   "a/bc/x", "P/G/A[4]"};
    EXPECT_EQ(printedPaths(system, DocumentEncoding::Utf8), expected);
}

// Enough params that the table of paths grows many times and its slots
// collide, in a pattern that no small document shows.
TEST(ListParameters, NumbersSharedPathsInALargeDocument)
{
    std::string text = "<System>";
    for (int page = 0; page < 4; ++page)
    {
        text += "<Page" + std::to_string(page % 2) + ">";
        for (int group = 0; group < 5; ++group)
        {
            text += "<G" + std::to_string(group % 3) + ">";
            for (int row = 0; row < 300; ++row)
                text += "<param name='n" + std::to_string(row % 37) + "'/>";
            text += "</G" + std::to_string(group % 3) + ">";
        }
        text += "</Page" + std::to_string(page % 2) + ">";
    }
    text += "</System>";
    const ElementHandle system = systemOf(text);
    ASSERT_FALSE(system.isNull());

    const std::vector<ParameterEntry> entries = ListParameters(system);
    ASSERT_EQ(entries.size(), 4u * 5u * 300u);
    std::map<std::string, int> seen;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const ParameterEntry &entry = entries[i];
        const int expected = ++seen[std::string(entry.page) + '\0' + entry.group + '\0' + entry.name];
        ASSERT_EQ(entry.occurrence, expected) << "entry " << i;
    }
}

// What a path's part escapes. Windows-1252 bytes are in octal: Ü and µ.
TEST(PrintedPath, EscapesWhatWouldReadAsAPathsOwnSyntax)
{
    const DocumentEncoding utf8 = DocumentEncoding::Utf8, legacy = DocumentEncoding::Windows1252;
    const struct
    {
        const char *what;
        const char *nameXml;
        DocumentEncoding encoding;
        const char *path;
    } cases[] = {
        {"a plain name", "Time step", utf8, "Page/Group/Time step"},
        {"slash, bracket, equals sign and backslash", "a/b[1]=c\\d", utf8, "Page/Group/a\\/b\\[1]\\=c\\\\d"},
        {"a closing bracket alone", "a]", utf8, "Page/Group/a]"},
        {"tab and line feed", "a\tb\nc", utf8, "Page/Group/a\\tb\\nc"},
        {"UTF-8 as it is", "Größe", utf8, "Page/Group/Größe"},
        {"Windows-1252 in UTF-8", "\334ber \265s", legacy, "Page/Group/Über µs"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        const ElementHandle system = systemOf(std::string("<System><Page><Group><param name=\"") + c.nameXml +
                                              "\"/></Group></Page></System>");
        EXPECT_EQ(printedPaths(system, c.encoding), std::vector<std::string>{c.path});
    }
}

TEST(PrintedPath, EscapesAPartAloneAsInAPath)
{
    std::string part;
    AppendPrintedPathPart(part, "a/b[2]=\\\t", DocumentEncoding::Utf8);
    EXPECT_EQ(part, "a\\/b\\[2]\\=\\\\\\t");
}

// What a value escapes; a Windows-1252 µ is in octal.
TEST(AppendPrintedValue, EscapesTabsLineFeedsAndBackslashesOnly)
{
    const DocumentEncoding utf8 = DocumentEncoding::Utf8, legacy = DocumentEncoding::Windows1252;
    const struct
    {
        const char *what;
        const char *bytes;
        DocumentEncoding encoding;
        const char *printed;
    } cases[] = {
        {"a path's syntax stays", "a/b[1]=c", utf8, "a/b[1]=c"},
        {"tab, line feed and backslash", "a\tb\nc\\d", utf8, "a\\tb\\nc\\\\d"},
        {"the blank value prints nothing", " ", utf8, ""},
        {"no value prints nothing", nullptr, utf8, ""},
        {"Windows-1252 in UTF-8", "50 \265s", legacy, "50 µs"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string printed = "=";
        AppendPrintedValue(printed, c.bytes, c.encoding);
        EXPECT_EQ(printed, std::string("=") + c.printed);
    }
}

} // namespace
