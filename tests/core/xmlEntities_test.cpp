// Entity escaping and decoding, and the report of an unknown entity.
#include "allocationRecorder.h"
#include "xmlParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace
{

struct FreeDeleter
{
    void operator()(char *block) const { free(block); }
};
using HeapText = std::unique_ptr<char, FreeDeleter>;

// A heap copy of exactly the given bytes plus a terminator, so that the
// sanitizer build catches any read past the end of the text.
HeapText exactCopy(const std::string &bytes)
{
    char *block = static_cast<char *>(malloc(bytes.size() + 1));
    memcpy(block, bytes.data(), bytes.size());
    block[bytes.size()] = '\0';
    return HeapText(block);
}

struct Decoded
{
    char *result;       // as returned; freed by the caller when a real buffer
    std::string output; // what was printed to standard output meanwhile
    std::vector<AllocationEvent> allocations;
};

Decoded decode(const char *source, int length)
{
    Decoded decoded;
    testing::internal::CaptureStdout();
    decoded.allocations = allocationsDuring([&] { decoded.result = unescapeEntities(source, length); });
    fflush(stdout);
    decoded.output = testing::internal::GetCapturedStdout();
    return decoded;
}

// ---------------------------------------------------------------- escaping

TEST(EscapeEntities, WritesTheFiveEntitiesAndCountsTheirLength)
{
    const struct
    {
        const char *source;
        const char *escaped;
    } cases[] = {
        {"a<b", "a&lt;b"},
        {"", ""},
        {"\"'&", "&quot;&apos;&amp;"},
        {"<>&'\"", "&lt;&gt;&amp;&apos;&quot;"},
        {"plain text", "plain text"},
        {"\xC3\xA9\x80\xFF", "\xC3\xA9\x80\xFF"}, // high bytes stand for themselves
        {"a&amp;", "a&amp;amp;"},
        {"x > 1 && y < 2", "x &gt; 1 &amp;&amp; y &lt; 2"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.source);
        const size_t length = escapedLength(c.source);
        EXPECT_EQ(length, strlen(c.escaped));
        HeapText destination(static_cast<char *>(malloc(length + 1)));
        memset(destination.get(), '#', length + 1);
        EXPECT_EQ(escapeEntities(destination.get(), c.source), destination.get());
        EXPECT_STREQ(destination.get(), c.escaped);

        HeapText escaped = exactCopy(c.escaped);
        Decoded back = decode(escaped.get(), length);
        ASSERT_NE(back.result, UNESCAPE_UNKNOWN_ENTITY);
        EXPECT_STREQ(back.result, c.source) << "decoding undoes escaping";
        free(back.result);
    }
}

// The one table the escaper and the unescaper read (and the benchmark's
// generator too): its lengths must match its names.
TEST(XmlEntities, TheTableHoldsTheFiveWithTheirNameLengths)
{
    std::string characters;
    for (int i = 0; i < XML_ENTITY_COUNT; ++i)
    {
        const XmlEntity &entity = XML_ENTITIES[i];
        SCOPED_TRACE(entity.name);
        EXPECT_EQ(entity.nameLength, static_cast<int>(strlen(entity.name)));
        characters += entity.character;
    }
    EXPECT_EQ("\"&'<>", characters);
}

// ---------------------------------------------------------------- decoding

struct DecodeCase
{
    std::string source; // may hold a NUL
    int length;
    std::string decoded;
};

TEST(UnescapeEntities, DecodesTheFirstLengthCharactersWithOneExactAllocation)
{
    const DecodeCase cases[] = {
        {"x&amp;y", 7, "x&y"},
        {"x&amp;y", 2, "x&"}, // the entity starting inside the length is decoded whole
        {"x&amp;y", 3, "x&"},
        {"x&amp;y", 1, "x"},
        {"ab&lt;", 3, "ab<"},
        {"&GT;", 4, ">"},
        {"&gt;", 4, ">"},
        {"&Gt;", 4, ">"},
        {"&gT;", 4, ">"},
        {"&LT;&Amp;&APOS;&QuOt;", 21, "<&'\""},
        {"&lt;&gt;&amp;&apos;&quot;", 24, "<>&'\""},
        {"&amp;amp;", 9, "&amp;"}, // decoded once, not again
        {"hello", 3, "hel"},
        {"hello", 5, "hello"},
        {"\xC3\xA9&lt;\xFF", 7, "\xC3\xA9<\xFF"},
        {std::string("ab\0cd", 5), 5, "ab"}, // a NUL inside the length ends the text
        {std::string("\0&nbsp;", 7), 7, ""},
        {"ab&nbsp;", 2, "ab"}, // an ampersand past the length is not looked at
        {"abc", 0, ""},
        {"abc", -4, ""},
        {"", 0, ""},
    };
    for (const DecodeCase &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "'" << c.source << "' length " << c.length);
        HeapText source = exactCopy(c.source);
        Decoded decoded = decode(source.get(), c.length);
        ASSERT_NE(decoded.result, nullptr);
        ASSERT_NE(decoded.result, UNESCAPE_UNKNOWN_ENTITY);
        EXPECT_EQ(std::string(decoded.result), c.decoded);
        EXPECT_EQ(decoded.output, "");
        ASSERT_EQ(decoded.allocations.size(), 1u) << "one allocation";
        EXPECT_EQ(decoded.allocations[0].size, c.decoded.size() + 1) << "of exactly the decoded size";
        free(decoded.result);
    }
}

TEST(UnescapeEntities, NullSourceGivesNull)
{
    Decoded decoded = decode(nullptr, 5);
    EXPECT_EQ(decoded.result, nullptr);
    EXPECT_EQ(decoded.output, "");
    EXPECT_NE(UNESCAPE_UNKNOWN_ENTITY, nullptr) << "the failure signal differs from a failed copy";
}

// ---------------------------------------------------------------- unknown entity

struct UnknownCase
{
    const char *source;
    int length;
    const char *printed; // the text after "&" in the message
};

TEST(UnescapeEntities, UnknownEntityIsReportedAndReturnedWithoutExiting)
{
    const UnknownCase cases[] = {
        {"&nbsp;", 6, "nbsp;"},
        {"a & b", 5, " b"},
        {"&#60;", 5, "#60;"},
        {"&lt", 3, "lt"},
        {"&amp", 4, "amp"},
        {"&", 1, ""},
        {"&abcdefghijkl", 13, "abcdefghijk"},   // no ";": eleven characters
        {"&abcdefghij;xyz", 15, "abcdefghij;"}, // ";" as the eleventh is printed
        {"&abcdefghijk;", 13, "abcdefghijk"},   // ";" as the twelfth is not
        {"&lt;&foo;", 9, "foo;"},
        {"a&b c=\"d\"", 3, "b c=\"d\""}, // the report reads past the length
        {"x&quo;", 6, "quo;"},
    };
    for (const UnknownCase &c : cases)
    {
        SCOPED_TRACE(c.source);
        HeapText source = exactCopy(c.source);
        Decoded decoded = decode(source.get(), c.length);
        EXPECT_EQ(decoded.result, UNESCAPE_UNKNOWN_ENTITY);
        EXPECT_EQ(decoded.output, std::string("unknown escape character: '&") + c.printed + "'\n");
    }

    // Still running, and decoding goes on normally afterwards.
    Decoded after = decode("&lt;", 4);
    ASSERT_NE(after.result, UNESCAPE_UNKNOWN_ENTITY);
    EXPECT_STREQ(after.result, "<");
    free(after.result);
}

} // namespace
