// The document rules of the write-back: what a field's bytes become in a
// param, and a value that cannot be stored, which must fail the save.
#include "allocationRecorder.h"
#include "parameterDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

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
        allocationsDuring([&] { stored = StoreValue(param, c.bytes); }, c.failing);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(param.hasAttribute("value"), c.value != nullptr);
        if (c.value)
        {
            EXPECT_STREQ(param.attributeNamed("value"), c.value);
        }
    }
}

TEST(StoreUntouchedValues, SaysWhenAValueCouldNotBeStored)
{
    ElementHandle page = parseDocumentText("<P><G><param value='1  '/><param value='2'/></G></P>", "P", nullptr);
    bool stored = true;
    allocationsDuring([&] { stored = StoreUntouchedValues(page); }, 1);
    EXPECT_FALSE(stored);
    EXPECT_TRUE(StoreUntouchedValues(page));
    EXPECT_STREQ(page.childAt(0).childAt(0).attributeNamed("value"), "1");
}

} // namespace
