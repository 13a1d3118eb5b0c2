// The document rules of the write-back: what a field's bytes become in a
// param, and a value that cannot be stored or may not be, which must fail
// the save.
#include "allocationRecorder.h"
#include "parameterDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Parses one fragment whose root is the param itself. The callers assert that the handle is not
// null before they use it, so a mistyped case stops the test instead of passing unnoticed.
ElementHandle paramOf(const char *xml)
{
    return parseDocumentText(xml, "param", nullptr);
}

// `failing`: the heap request that fails during the store (0: none).
TEST(StoreValue, FailsOnlyWhereAValueCouldNotBeStored)
{
    const struct
    {
        const char *what;
        const char *param;
        const char *bytes;
        // A case with 1 here that still expects `stored` to be true shows that the outcome does
        // not hang on the first heap request: the equal value and the missing attribute both get
        // by without it.
        int failing;
        bool stored;
        const char *value; // afterwards; null: no value attribute
    } cases[] = {
        {"a new value", "<param value='old'/>", "new ", 0, true, "new"},
        {"its copy fails: the old value stays", "<param value='old'/>", "new", 1, false, "old"},
        {"an equal value is not copied", "<param value='same'/>", "same", 1, true, "same"},
        {"a bare value gets the blank value", "<param value/>", "", 0, true, " "},
        {"without value attribute nothing is stored, and nothing fails", "<param name='x'/>", "typed", 1, true,
         nullptr},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        ElementHandle param = paramOf(c.param);
        ASSERT_FALSE(param.isNull());
        bool stored = false;
        // Only the store runs inside the lambda, so request 1 is the store's own first one and not
        // one of the parser's above.
        allocationsDuring([&] { stored = StoreValue(param, c.bytes); }, c.failing);
        EXPECT_EQ(stored, c.stored);
        // Checked apart from the text, since a store must not add the attribute either: for
        // `<param name='x'/>` the typed bytes are dropped and the param still has no value.
        EXPECT_EQ(param.hasAttribute("value"), c.value != nullptr);
        if (c.value)
        {
            EXPECT_STREQ(param.attributeNamed("value"), c.value);
        }
    }
}

// Which new value a save refuses for a character that XML does not allow,
// byte by byte in each encoding; a value the param holds is never refused.
TEST(DisallowedInNewValue, NamesTheFirstCharacterThatXmlDoesNotAllow)
{
    const DocumentEncoding utf8 = DocumentEncoding::Utf8, legacy = DocumentEncoding::Windows1252;
    const struct
    {
        const char *what;
        const char *param;
        // Where a letter from a to f follows a hex escape, the literal is split, as in "\x0C" "b";
        // unsplit, the escape would take the b as one more digit.
        std::string bytes;
        DocumentEncoding encoding;
        // 0 means that nothing is refused. No case holds a NUL byte, so 0 cannot be mistaken for a
        // character found. "a\x01\x02" expects 0x01, the first of its two.
        char32_t disallowed;
    } cases[] = {
        {"tab, line feed and carriage return are allowed", "<param value='1'/>", "a\tb\nc\rd", utf8, 0},
        {"DEL and the C1 controls are allowed", "<param value='1'/>", "\x7F\xC2\x85\xC2\x9F", utf8, 0},
        {"U+0001, the first of several", "<param value='1'/>", "a\x01\x02", utf8, 0x01},
        {"U+0008", "<param value='1'/>", "\x08", utf8, 0x08},
        {"U+000B and U+000C inside", "<param value='1'/>", "a\x0B\x0C" "b", utf8, 0x0B},
        {"U+000B and U+000C at the end are trimmed", "<param value='1'/>", "a\x0B\x0C", utf8, 0},
        {"U+000E", "<param value='1'/>", "\x0E", utf8, 0x0E},
        {"U+001F", "<param value='1'/>", "\x1F", utf8, 0x1F},
        {"U+FFFE", "<param value='1'/>", "x\xEF\xBF\xBE", utf8, 0xFFFE},
        {"U+FFFF", "<param value='1'/>", "\xEF\xBF\xBF", utf8, 0xFFFF},
        {"U+FFFD is allowed", "<param value='1'/>", "\xEF\xBF\xBD", utf8, 0},
        {"in Windows-1252 those bytes are three letters", "<param value='1'/>", "\xEF\xBF\xBE", legacy, 0},
        {"a control character in Windows-1252", "<param value='1'/>", "\x1B", legacy, 0x1B},
        {"the value the param holds", "<param value='a\x01b'/>", "a\x01b", utf8, 0},
        {"the value it holds, but for trailing blanks", "<param value='a\x01b  '/>", "a\x01b \t", utf8, 0},
        {"an edit of the value it holds", "<param value='a\x01b'/>", "a\x01" "bc", utf8, 0x01},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        const ElementHandle param = paramOf(c.param);
        // Some cases hold U+0001 in the param already, so the parser has to let it through. A
        // failure here ends the whole test, not just this case.
        ASSERT_FALSE(param.isNull());
        EXPECT_EQ(DisallowedInNewValue(param, c.bytes, c.encoding), c.disallowed);
    }
    // The code point is padded to four hex digits, and the wording tells control characters from
    // noncharacters.
    EXPECT_EQ(DisallowedReason(0x01), "holds the control character U+0001");
    EXPECT_EQ(DisallowedReason(0xFFFF), "holds the noncharacter U+FFFF");
}

TEST(StoreUntouchedValues, SaysWhenAValueCouldNotBeStored)
{
    // Storing the first value drops its two trailing blanks, which takes a new copy, so there is a
    // heap request to fail.
    ElementHandle page = parseDocumentText("<P><G><param value='1  '/><param value='2'/></G></P>", "P", nullptr);
    // Starts as true, so that only the call's own result can make it false.
    bool stored = true;
    allocationsDuring([&] { stored = StoreUntouchedValues(page); }, 1);
    EXPECT_FALSE(stored);
    // The same page again with memory available: the failed attempt must leave it fit for a retry,
    // after which "1  " has become "1".
    EXPECT_TRUE(StoreUntouchedValues(page));
    EXPECT_STREQ(page.childAt(0).childAt(0).attributeNamed("value"), "1");
}

} // namespace
