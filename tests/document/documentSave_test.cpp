// What one composition of a save writes: each page's values as the page book
// or the command line gives them, the pages they do not give as left
// untouched, in the text that both the editor and quorvex-params write.
#include "documentSave.h"

#include "parameterDocument.h"
#include "parameterList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Two groups, an element that is no param between two params, a param
// without a value, and pages whose values are not given.
const std::string DOCUMENT =
    "<System><P0><G><param name='a' value='1'/><note/><param name='b' value='2'/></G>"
    "<H><param name='c' value='3'/><param name='none'/></H></P0>"
    "<P1><G><param name='d' value='4  '/></G></P1>"
    "<P2><G><param name='e' value=''/></G></P2></System>";

// The value of each param of the saved text, in order; "" for none.
std::vector<std::string> savedValues(const DocumentSave &save)
{
    ParseReport report = PARSE_REPORT_NONE;
    const ElementHandle saved = loadDocumentText(save.Text(), save.Size(), "System", &report);
    std::vector<std::string> values;
    for (const ParameterEntry &entry : ListParameters(saved))
        values.push_back(BytesOf(entry.param.attributeNamed("value")));
    return values;
}

} // namespace

TEST(DocumentSave, StoresEachPageAsItsValuesSay)
{
    const struct
    {
        const char *what;
        std::vector<PageValues> pages;
        std::vector<std::string> saved;
    } cases[] = {
        {"none given: every value as left untouched", {}, {"1", "2", "3", "", "4", " "}},
        {"one page given, in WalkPage's order, trimmed",
         {{true, {"A  ", "  B", "", "typed"}}},
         {"A", "  B", " ", "", "4", " "}},
        {"a page not given between given ones",
         {{true, {"A", "B", "C", ""}}, {false, {"ignored"}}, {true, {"E"}}},
         {"A", "B", "C", "", "4", "E"}},
        {"a row without a value goes back untouched", {{true, {"A"}}}, {"A", "2", "3", "", "4", " "}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        ParseReport report = PARSE_REPORT_NONE;
        const ElementHandle system = parseDocumentText(DOCUMENT.c_str(), "System", &report);
        ASSERT_FALSE(system.isNull());

        const DocumentSave save(system, DocumentEncoding::Utf8, c.pages);

        ASSERT_TRUE(save.HasText());
        EXPECT_EQ(savedValues(save), c.saved);
    }
}
