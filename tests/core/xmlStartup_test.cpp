// A parse that runs before main, from a global object's constructor in
// another translation unit, finds the library's tables filled: they are
// built by the compiler, not by start-up code whose order is not ours.
#include "xmlParser.h"
#include "xmlTreeDump.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct ParsedAtStartUp
{
    std::string tree;
    std::string escaped;

    ParsedAtStartUp()
    {
        tree = xmltest::dumpTree(parseDocumentText("<a b=\"&lt;1&gt;\">\ttext <c/></a>", nullptr, nullptr));
        char buffer[64];
        escaped = escapeEntities(buffer, "<\"&'>");
    }
};

const ParsedAtStartUp parsedAtStartUp;

TEST(StartUp, ParsingBeforeMainUsesFilledTables)
{
    EXPECT_EQ("{a{@b=<1> \"text\" c{}}}", parsedAtStartUp.tree);
    EXPECT_EQ("&lt;&quot;&amp;&apos;&gt;", parsedAtStartUp.escaped);
}

} // namespace
