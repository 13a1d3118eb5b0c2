// Element tree: handle reference counting, array growth, searches with
// cursors, content order, and the empty results of the failure paths.
#include "allocationRecorder.h"
#include "xmlParser.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <malloc.h>
#include <optional>
#include <stdlib.h>
#include <string.h>
#include <vector>

namespace
{

// The record takes ownership of the name, so it must be a heap copy and never the literal itself.
// adopt leaves the count at the 1 that createElement set.
ElementHandle newRoot(const char *name)
{
    return ElementHandle::adopt(createElement(nullptr, strdup(name), 0));
}

// Reads through the record, so the handle must not be empty.
int refCountOf(const ElementHandle &handle)
{
    return handle.record()->refCount;
}

// The handle appendChild returns is dropped at once, which leaves each new child held by its slot
// in the parent alone.
void appendChildren(ElementHandle &parent, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        parent.appendChild(strdup(name), 0);
}

// ---------------------------------------------------------------- reference counting

struct Handles
{
    // a and b hold their records through the whole table of steps, so both counts can be read
    // after each one.
    ElementHandle a;
    ElementHandle b;
    // Starts empty and is the target of the assignments.
    ElementHandle spare;
    // Optional, so that a step can run the copy constructor and another the destructor at a chosen
    // moment.
    std::optional<ElementHandle> copy;
};

// Assigns through a reference so that the compiler sees no self-assignment.
void assignTo(ElementHandle &target, const ElementHandle &source)
{
    target = source;
}

// One action and the counts expected after it. The steps build on each other: with the spare
// holding a the counts are 2 and 1, and assigning b over it must give 1 and 2. A row that is moved
// or removed changes what the rows after it should expect.
struct CountStep
{
    const char *what;
    void (*act)(Handles &);
    int countA;
    int countB;
};

TEST(ElementHandleRefCount, CopyAssignAndDestroyChangeCountsExactly)
{
    Handles h;
    h.a = newRoot("a");
    h.b = newRoot("b");
    // The handles in `h` are the only holders; a and b each start at 1.
    const CountStep steps[] = {
        {"copy-construct from a", [](Handles &x) { x.copy.emplace(x.a); }, 2, 1},
        {"destroy the copy", [](Handles &x) { x.copy.reset(); }, 1, 1},
        {"self-assign a", [](Handles &x) { assignTo(x.a, x.a); }, 1, 1},
        {"assign a to an empty handle", [](Handles &x) { x.spare = x.a; }, 2, 1},
        {"assign a again to the handle holding a", [](Handles &x) { x.spare = x.a; }, 2, 1},
        {"self-assign the spare", [](Handles &x) { assignTo(x.spare, x.spare); }, 2, 1},
        {"assign b over a", [](Handles &x) { x.spare = x.b; }, 1, 2},
        {"assign the empty handle over b", [](Handles &x) { x.spare = emptyHandle; }, 1, 1},
        {"copy-construct the empty handle", [](Handles &x) { x.copy.emplace(emptyHandle); }, 1, 1},
        {"destroy the empty copy", [](Handles &x) { x.copy.reset(); }, 1, 1},
        {"share a's record", [](Handles &x) { x.spare = ElementHandle::share(x.a.record()); }, 2, 1},
        {"release the share", [](Handles &x) { x.spare = ElementHandle(); }, 1, 1},
        {"copy-construct from b, then assign a over the copy",
         [](Handles &x)
         {
             // The copy first raises b to 2. The assignment then has to release b and take a,
             // which ends at 2 and 1.
             x.copy.emplace(x.b);
             *x.copy = x.a;
         },
         2, 1},
        {"destroy that copy", [](Handles &x) { x.copy.reset(); }, 1, 1},
    };
    for (const CountStep &step : steps)
    {
        // All steps act on the same handles, so one miscounted step can make the later ones fail
        // too; the first message is the one to look at.
        step.act(h);
        EXPECT_EQ(refCountOf(h.a), step.countA) << step.what;
        EXPECT_EQ(refCountOf(h.b), step.countB) << step.what;
        EXPECT_FALSE(h.a.isNull()) << step.what;
        // Reading the names shows that the records are still usable, not just that their counts
        // look right.
        EXPECT_STREQ(h.a.elementName(), "a") << step.what;
        EXPECT_STREQ(h.b.elementName(), "b") << step.what;
    }
}

TEST(ElementHandleRefCount, AdoptKeepsTheCountAndShareRaisesIt)
{
    // The raw pointer stays usable to the end of the test because owner keeps its reference until
    // then.
    ElementData *record = createElement(nullptr, strdup("r"), 0);
    ASSERT_EQ(record->refCount, 1);
    ElementHandle owner = ElementHandle::adopt(record);
    EXPECT_EQ(record->refCount, 1);
    {
        // Lives only to the end of this block, where its destructor takes the count from 2 back to
        // 1.
        ElementHandle shared = ElementHandle::share(record);
        EXPECT_EQ(record->refCount, 2);
        EXPECT_EQ(shared.record(), record);
    }
    EXPECT_EQ(record->refCount, 1);
}

TEST(ElementHandleRefCount, ChildIsHeldByItsSlotPlusEachHandle)
{
    ElementHandle root = newRoot("root");
    // Kept without a reference of its own. It stays valid as long as root lives, since root's slot
    // holds the record.
    ElementData *child;
    {
        ElementHandle appended = root.appendChild(strdup("child"), 0);
        child = appended.record();
        EXPECT_EQ(child->refCount, 2) << "slot + returned handle";
        EXPECT_EQ(child->parent, root.record());
    }
    EXPECT_EQ(child->refCount, 1) << "the slot alone";
    {
        ElementHandle byIndex = root.childAt(0);
        ElementHandle byName = root.childNamed("child");
        ElementHandle byNth = root.nthChildNamed("child", 0);
        EXPECT_EQ(byIndex.record(), child);
        // The slot and the three handles: each way of finding a child returns a handle that counts
        // once.
        EXPECT_EQ(child->refCount, 4);
    }
    EXPECT_EQ(child->refCount, 1);
    // A counted reference to the parent would form a cycle, and neither count could ever reach 0.
    EXPECT_EQ(refCountOf(root), 1) << "children hold no reference to their parent";
}

TEST(ElementHandleRefCount, ReleasingOneOfTwoRootHandlesKeepsTheTree)
{
    ElementHandle root = newRoot("root");
    appendChildren(root, {"x", "y"});
    ElementHandle second = root;
    // Gives up one of the two references. The count goes from 2 to 1 and nothing is freed.
    root = ElementHandle();
    EXPECT_EQ(refCountOf(second), 1);
    ASSERT_EQ(second.childCount(), 2);
    EXPECT_STREQ(second.childAt(1).elementName(), "y");
}

TEST(ElementHandleRefCount, HeldGrandchildSurvivesReleaseOfItsRootDetached)
{
    ElementHandle root = newRoot("root");
    ElementHandle grandchild;
    ElementHandle heldChild;
    {
        // child and other are local to this block, so after it only grandchild and heldChild still
        // hold something below the root.
        ElementHandle child = root.appendChild(strdup("child"), 0);
        root.appendChild(strdup("sibling"), 0).appendText(strdup("sibling text"));
        // Created as a declaration so that the flag can be checked after the release along with
        // the name and the content.
        grandchild = child.appendChild(strdup("grandchild"), 1);
        grandchild.appendAttribute(strdup("x"), strdup("1"));
        grandchild.appendText(strdup("kept text"));
        grandchild.appendChild(strdup("leaf"), 0);
        ElementHandle other = root.appendChild(strdup("other"), 0);
        heldChild = other.appendChild(strdup("heldChild"), 0);
    }
    // One reference from the slot in child, one from the handle.
    ASSERT_EQ(refCountOf(grandchild), 2);

    root = ElementHandle(); // frees root, child, sibling and other

    EXPECT_EQ(refCountOf(grandchild), 1);
    // The former parent is freed, so the link to it has to be cleared or it would point to
    // released memory.
    EXPECT_EQ(grandchild.record()->parent, nullptr);
    EXPECT_STREQ(grandchild.elementName(), "grandchild");
    EXPECT_EQ(grandchild.isDeclaration(), 1);
    EXPECT_STREQ(grandchild.attributeNamed("x"), "1");
    // The attribute, the text and the leaf, in the order they were appended, which puts the text
    // at position 1 below.
    ASSERT_EQ(grandchild.contentCount(), 3);
    ContentKind kind;
    EXPECT_STREQ(static_cast<const char *>(contentAt(grandchild.record(), 1, &kind)), "kept text");
    ElementHandle leaf = grandchild.childAt(0);
    EXPECT_STREQ(leaf.elementName(), "leaf");
    EXPECT_EQ(leaf.record()->parent, grandchild.record()) << "the subtree below stays linked";

    // A second survivor under another branch, which shows that each held element is detached and
    // not just one.
    EXPECT_EQ(heldChild.record()->parent, nullptr);
    EXPECT_EQ(refCountOf(heldChild), 1);
}

TEST(ElementHandleRefCount, ReleaseElementIgnoresNull)
{
    // There is nothing to compare; the test passes if the call returns.
    releaseElement(nullptr);
}

// ---------------------------------------------------------------- records

TEST(ElementRecord, CreateElementStartsEmptyWithOneReference)
{
    ElementHandle parent = newRoot("parent");
    // Kept in a variable so that the pointers can be compared: an equal address means the string
    // was taken over.
    char *name = strdup("decl");
    ElementData *record = createElement(parent.record(), name, 1);
    EXPECT_EQ(record->name, name) << "ownership is taken, not copied";
    EXPECT_EQ(record->parent, parent.record());
    EXPECT_EQ(record->isDeclaration, 1);
    EXPECT_EQ(record->refCount, 1);
    EXPECT_EQ(record->childCount + record->textCount + record->clearCount + record->attributeCount, 0);
    // No array is allocated before the first entry of its kind, so code that walks an element has
    // to go by the counts.
    EXPECT_EQ(record->children, nullptr);
    EXPECT_EQ(record->texts, nullptr);
    EXPECT_EQ(record->clears, nullptr);
    EXPECT_EQ(record->attributes, nullptr);
    EXPECT_EQ(record->order, nullptr);
    // record has no handle, so its single reference is given back by hand.
    releaseElement(record);
}

TEST(ElementRecord, AppendsStoreTheGivenStringsAndReturnTheirEntries)
{
    ElementHandle root = newRoot("root");
    // Named arrays, so that the addresses can be compared below. The element stores these pointers
    // and does not own them.
    static const char openTag[] = "<!--";
    static const char closeTag[] = "-->";
    char *attributeName = strdup("name");
    char *attributeValue = strdup("value");
    char *text = strdup("text");
    char *clearValue = strdup(" note ");

    AttributeEntry *attribute = root.appendAttribute(attributeName, attributeValue);
    // The returned entry lies inside the element's array, so a later append that grows the array
    // can leave this pointer stale.
    EXPECT_EQ(attribute, &root.record()->attributes[0]);
    EXPECT_EQ(attribute->name, attributeName);
    EXPECT_EQ(attribute->value, attributeValue);

    // For a text the result is the string itself, not the address of its slot, so growth of the
    // array does not affect it.
    EXPECT_EQ(root.appendText(text), text);
    EXPECT_EQ(root.record()->texts[0], text);

    ClearEntry *clear = root.appendClear(clearValue, openTag, closeTag);
    EXPECT_EQ(clear, &root.record()->clears[0]);
    EXPECT_EQ(clear->openTag, openTag);
    EXPECT_EQ(clear->value, clearValue);
    EXPECT_EQ(clear->closeTag, closeTag);

    ElementHandle declaration = root.appendChild(strdup("?xml"), 1);
    EXPECT_EQ(declaration.isDeclaration(), 1);
    // childAt counts children only: the declaration is child 0 although three other items come
    // before it in content order.
    EXPECT_EQ(root.childAt(0).record(), declaration.record());
    EXPECT_EQ(root.appendChild(strdup("plain"), 0).isDeclaration(), 0);

    AttributeEntry *valueless = root.appendAttribute(strdup("flag"), nullptr);
    EXPECT_EQ(valueless->value, nullptr);
    EXPECT_EQ(root.record()->attributeCount, 2);
    // Two attributes, one text, one verbatim section and two children.
    EXPECT_EQ(root.contentCount(), 6);
}

// ---------------------------------------------------------------- array growth

const AllocationEvent *eventFor(const std::vector<AllocationEvent> &events, const void *previous,
                                const void *result)
{
    // Only addresses are compared, never read, because previous may already have been released. A
    // null previous stands for a fresh allocation.
    for (const AllocationEvent &event : events)
        if (event.previous == previous && event.result == result)
            return &event;
    // Null means that no such event was recorded. A result that is not null points into the vector
    // and is valid only as long as the vector is.
    return nullptr;
}

bool touches(const std::vector<AllocationEvent> &events, const void *block)
{
    // Looks at the old address of each event, so it tells whether the block was handed to a
    // reallocation, wherever the result ended up.
    for (const AllocationEvent &event : events)
        if (event.previous == block)
            return true;
    return false;
}

// Checks one append against the growth rule: the first entry allocates
// `chunk` entries, an entry whose new count is a multiple of `chunk` grows the
// block to count + chunk entries, and every other entry leaves it alone.
void expectGrowthStep(const std::vector<AllocationEvent> &events, const void *before, const void *after,
                      int newCount, int chunk, size_t entrySize)
{
    // A fatal assertion ends only this helper; the loop in the calling test goes on with its next
    // entry.
    ASSERT_NE(after, nullptr);
    if (newCount == 1)
    {
        const AllocationEvent *first = eventFor(events, nullptr, after);
        ASSERT_NE(first, nullptr) << "the first entry allocates the block";
        EXPECT_EQ(first->size, chunk * entrySize);
    }
    else if (newCount % chunk == 0)
    {
        const AllocationEvent *growth = eventFor(events, before, after);
        ASSERT_NE(growth, nullptr) << "entry " << newCount << " must grow the block";
        // With a chunk of 50, entry 50 brings the block to 100 entries and entry 100 to 150. The
        // block grows as soon as it is full, so there is room for the next entry after each
        // append.
        EXPECT_EQ(growth->size, (newCount + chunk) * entrySize);
    }
    else
    {
        EXPECT_EQ(after, before);
        // An unchanged address alone would not prove this, since a reallocation can return the
        // block where it was.
        EXPECT_FALSE(touches(events, before)) << "entry " << newCount << " must fit the block";
    }
}

// One kind of content with what a growth test needs to know about it: how to add an entry, where
// the block is and how big an entry is.
struct ArrayCase
{
    const char *what;
    ContentKind kind;
    void (*append)(ElementHandle &);
    // A function and not a stored pointer, because the block moves as it grows and its address has
    // to be read afresh.
    const void *(*array)(const ElementData *);
    size_t entrySize;
};

// appendOfKind searches this table too. A kind without a row here would be skipped there without
// any message.
const ArrayCase arrayCases[] = {
    {"children", CONTENT_CHILD, [](ElementHandle &e) { e.appendChild(strdup("c"), 0); },
     [](const ElementData *r) -> const void * { return r->children; }, sizeof(ElementData *)},
    {"attributes", CONTENT_ATTRIBUTE, [](ElementHandle &e) { e.appendAttribute(strdup("a"), strdup("v")); },
     [](const ElementData *r) -> const void * { return r->attributes; }, sizeof(AttributeEntry)},
    {"texts", CONTENT_TEXT, [](ElementHandle &e) { e.appendText(strdup("t")); },
     [](const ElementData *r) -> const void * { return r->texts; }, sizeof(char *)},
    {"clears", CONTENT_CLEAR, [](ElementHandle &e) { e.appendClear(strdup("c"), "<!--", "-->"); },
     [](const ElementData *r) -> const void * { return r->clears; }, sizeof(ClearEntry)},
};

TEST(ElementArrays, GrowInChunksOfFiftyAtTheFiftiethAndHundredthEntry)
{
    for (const ArrayCase &arrayCase : arrayCases)
    {
        SCOPED_TRACE(arrayCase.what);
        ElementHandle root = newRoot("root");
        // Runs past both growth points, 50 and 100, and ends one entry later to see that the block
        // is left alone again.
        for (int newCount = 1; newCount <= 101; ++newCount)
        {
            const void *before = arrayCase.array(root.record());
            // An append can also allocate the string copy and the order array, which is why the
            // check looks events up by address and does not expect just one.
            std::vector<AllocationEvent> events = allocationsDuring([&] { arrayCase.append(root); });
            const void *after = arrayCase.array(root.record());
            expectGrowthStep(events, before, after, newCount, ELEMENT_ARRAY_CHUNK, arrayCase.entrySize);
        }
        EXPECT_EQ(root.contentCount(), 101);
    }
}

TEST(ElementArrays, EntriesSurviveGrowth)
{
    ElementHandle root = newRoot("root");
    char name[16];
    // 120 entries take each array through its growth at 50 and at 100.
    for (int i = 0; i < 120; ++i)
    {
        // The same buffer is used for every name, so each append gets its own copy.
        snprintf(name, sizeof name, "c%d", i);
        root.appendChild(strdup(name), 0);
        snprintf(name, sizeof name, "v%d", i);
        root.appendAttribute(strdup("a"), strdup(name));
    }
    // All the attributes share one name, so the cursor has to step through them one by one and
    // return the values in the order they were appended.
    int cursor = 0;
    for (int i = 0; i < 120; ++i)
    {
        snprintf(name, sizeof name, "c%d", i);
        EXPECT_STREQ(root.childAt(i).elementName(), name);
        EXPECT_EQ(root.childAt(i).record()->parent, root.record());
        snprintf(name, sizeof name, "v%d", i);
        EXPECT_STREQ(root.attributeNamed("a", &cursor), name);
    }
}

// Kind of the i-th item appended by the mixed growth test below.
ContentKind mixedKind(int i)
{
    // The kinds rotate with a period of four, which makes both the kind and the index of an item
    // computable from its position.
    static const ContentKind kinds[] = {CONTENT_ATTRIBUTE, CONTENT_TEXT, CONTENT_CHILD, CONTENT_CLEAR};
    return kinds[i % 4];
}

void appendOfKind(ElementHandle &element, ContentKind kind)
{
    // Leaves finding the right append to the table, so the growth tests share one way to add each
    // kind.
    for (const ArrayCase &arrayCase : arrayCases)
        if (arrayCase.kind == kind)
            arrayCase.append(element);
}

TEST(ElementArrays, ContentOrderGrowsAtOneHundredFiftyAndThreeHundredAndKeepsKindAndIndex)
{
    ElementHandle root = newRoot("root");
    // One entry past the second growth of the order array, at 2 * 150.
    const int total = 301;
    for (int newCount = 1; newCount <= total; ++newCount)
    {
        // The order array takes one entry for each item of any kind, so newCount is the total here
        // and not the count of one kind.
        const void *before = root.record()->order;
        ContentKind kind = mixedKind(newCount - 1);
        std::vector<AllocationEvent> events = allocationsDuring([&] { appendOfKind(root, kind); });
        SCOPED_TRACE(newCount);
        expectGrowthStep(events, before, root.record()->order, newCount, ORDER_ARRAY_CHUNK, sizeof(int));
    }
    // Has to hold before the loop reads order up to total.
    ASSERT_EQ(root.contentCount(), total);
    for (int i = 0; i < total; ++i)
    {
        ContentKind expectedKind = mixedKind(i);
        // Position 10 is the third of its group of four, so a child, and 10 / 4 = 2 makes it child
        // number 2.
        int expectedIndex = i / 4;
        int index = -1;
        // An order entry packs the kind and the index into one int; this unpacks it, and the
        // contentAt call below must come to the same kind.
        EXPECT_EQ(contentOrderKind(root.record()->order[i], &index), expectedKind) << "entry " << i;
        EXPECT_EQ(index, expectedIndex) << "entry " << i;
        ContentKind kind;
        contentAt(root.record(), i, &kind);
        EXPECT_EQ(kind, expectedKind) << "entry " << i;
    }
}

struct GrowCase
{
    // The count with the new entry already included.
    int newCount;
    int chunk;
    size_t entrySize;
    size_t expectedBytes; // 0: the block is returned unchanged
};

TEST(GrowArray, FollowsTheChunkRule)
{
    // 1550 entries are 31 chunks of 50 and gain one more chunk, 1600. At 1600, which is 32 chunks,
    // the block doubles to 3200, so 1650 and 2400 need nothing and 3200 doubles again. With a
    // chunk of 150 the same change falls at 4800.
    const GrowCase cases[] = {
        {2, 50, 8, 0},    {49, 50, 8, 0},         {50, 50, 8, 100 * 8},
        {51, 50, 8, 0},   {100, 50, 8, 150 * 8},  {100, 50, 24, 150 * 24},
        {149, 150, 4, 0}, {150, 150, 4, 300 * 4}, {300, 150, 4, 450 * 4},
        // From 32 chunks on the block doubles, so many entries cost linear time.
        {1550, 50, 8, 1600 * 8}, {1600, 50, 8, 3200 * 8}, {1650, 50, 8, 0},
        {2400, 50, 8, 0},        {3200, 50, 8, 6400 * 8}, {4800, 50, 8, 0},
        {4650, 150, 4, 4800 * 4}, {4800, 150, 4, 9600 * 4}, {9600, 150, 4, 19200 * 4},
    };
    for (const GrowCase &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "newCount " << c.newCount << ", chunk " << c.chunk);
        void *block = nullptr;
        std::vector<AllocationEvent> first =
            allocationsDuring([&] { block = growArray(1, nullptr, c.chunk, c.entrySize); });
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].size, c.chunk * c.entrySize);

        // The first block is one chunk long whatever newCount the case has, so only this many
        // bytes can be filled and compared.
        size_t used = c.chunk * c.entrySize;
        // A recognisable pattern, so that a byte not carried over to the new block shows up.
        memset(block, 0x5A, used);
        void *grown = nullptr;
        std::vector<AllocationEvent> events =
            allocationsDuring([&] { grown = growArray(c.newCount, block, c.chunk, c.entrySize); });
        if (c.expectedBytes == 0)
        {
            EXPECT_EQ(grown, block);
            // Not even a reallocation to the same size may take place.
            EXPECT_TRUE(events.empty());
        }
        else
        {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].previous, block);
            EXPECT_EQ(events[0].size, c.expectedBytes);
            EXPECT_EQ(events[0].result, grown);
            const unsigned char *bytes = static_cast<const unsigned char *>(grown);
            for (size_t i = 0; i < used; ++i)
                ASSERT_EQ(bytes[i], 0x5A) << "byte " << i << " lost in the reallocation";
            // Must come after the comparison, as it overwrites the pattern.
            memset(grown, 0, c.expectedBytes); // the whole new block is writable
        }
        // grown is either the old block itself or its replacement, so a single free covers both
        // outcomes.
        free(grown);
    }
}

// One of an element's arrays, beside the room the growth rule gives it: up
// to a whole chunk more than its count.
struct ElementArray
{
    // Borrowed from the element, so an append can make it stale; call arraysOf again after one.
    const void *block;
    int count;
    int chunk;
    size_t entrySize;

    // For 3 entries and a chunk of 50 this is one chunk, for 50 entries it is two, as the growth
    // rule gives. It does not cover the doubling from 32 chunks on.
    size_t grownBytes() const { return static_cast<size_t>(count / chunk + 1) * chunk * entrySize; }
    // malloc_usable_size reports at least the size asked for and possibly a little more. A trimmed
    // block therefore reads as grown only if that surplus fills the missing room, which the small
    // counts used here keep far away.
    bool hasGrownRoom() const { return malloc_usable_size(const_cast<void *>(block)) >= grownBytes(); }
};

// The arrays that hold something.
std::vector<ElementArray> arraysOf(const ElementData *e)
{
    // The order array has no count of its own; its length is the sum of the other four.
    const int total = e->childCount + e->textCount + e->clearCount + e->attributeCount;
    const ElementArray all[] = {{e->children, e->childCount, ELEMENT_ARRAY_CHUNK, sizeof(ElementData *)},
                                {e->texts, e->textCount, ELEMENT_ARRAY_CHUNK, sizeof(char *)},
                                {e->clears, e->clearCount, ELEMENT_ARRAY_CHUNK, sizeof(ClearEntry)},
                                {e->attributes, e->attributeCount, ELEMENT_ARRAY_CHUNK, sizeof(AttributeEntry)},
                                {e->order, total, ORDER_ARRAY_CHUNK, sizeof(int)}};
    std::vector<ElementArray> held;
    // Arrays that were never allocated are left out, so the size of the result also tells how many
    // are in use.
    for (const ElementArray &array : all)
        if (array.block)
            held.push_back(array);
    return held;
}

// The parser trims the arrays of an element whose child it left open; the
// appends give them back their room before they store anything.
TEST(ElementArrays, TrimmedElementTakesNewEntriesOfEveryKind)
{
    // System gets an attribute, a text, a verbatim section and two children, so all five arrays
    // exist. The last page is never closed, which is the state the trimming applies to.
    ElementHandle system = parseDocumentText("<?xml version=\"1.0\"?><System a=\"1\">t<!--c--><page/><page>", "System",
                                             nullptr);
    ElementData *record = system.record();
    ASSERT_EQ(arraysOf(record).size(), 5u);
    for (const ElementArray &array : arraysOf(record))
        ASSERT_FALSE(array.hasGrownRoom()) << "the parser trims every array";
    // Only the address is of interest: the append may move the block, so this must not be read
    // through afterwards.
    const void *trimmedChildren = record->children;
    std::vector<AllocationEvent> events =
        allocationsDuring([&] { system.appendChild(strdup("page"), 0); });
    const AllocationEvent *restored = eventFor(events, trimmedChildren, record->children);
    ASSERT_NE(restored, nullptr) << "the children's block is given its room back";
    // Two children and the new one fit a single chunk, so the block comes back at exactly that
    // size.
    EXPECT_EQ(restored->size, ELEMENT_ARRAY_CHUNK * sizeof(ElementData *));
    // The arrays are collected again because the append may have moved each of them, not only the
    // one for children.
    for (const ElementArray &array : arraysOf(record))
        EXPECT_TRUE(array.hasGrownRoom()) << "one append gives every array its room back";

    // Past a chunk of every kind: a write beyond a block shows under the sanitizer.
    for (int i = 0; i < 2 * ELEMENT_ARRAY_CHUNK; ++i)
    {
        system.appendChild(strdup("p"), 0);
        system.appendAttribute(strdup("n"), strdup("v"));
        system.appendText(strdup("x"));
        system.appendClear(strdup("c"), "<!--", "-->");
    }
    // Two pages from the text, one appended above and one from each round of the loop.
    EXPECT_EQ(record->childCount, 3 + 2 * ELEMENT_ARRAY_CHUNK);
    EXPECT_EQ(record->attributeCount, 1 + 2 * ELEMENT_ARRAY_CHUNK);
    EXPECT_EQ(record->textCount, 1 + 2 * ELEMENT_ARRAY_CHUNK);
    EXPECT_EQ(record->clearCount, 1 + 2 * ELEMENT_ARRAY_CHUNK);
    EXPECT_STREQ(system.childAt(2).elementName(), "page");
    EXPECT_STREQ(system.childAt(3 + 2 * ELEMENT_ARRAY_CHUNK - 1).elementName(), "p");
    ContentKind kind;
    // Each round ends with a text and then a verbatim section, so the last text is the item before
    // the last.
    EXPECT_STREQ(static_cast<const char *>(contentAt(record, system.contentCount() - 2, &kind)), "x");
    EXPECT_EQ(kind, CONTENT_TEXT);
}

// Every element the parser reads, closed or left open by the end of the
// text, the root included, gets arrays as long as its counts: no grown room,
// which would otherwise make a tree many times its text.
TEST(ElementArrays, ParserLeavesNoGrownRoomInAnyElement)
{
    // Covers closed elements, elements cut off at several depths, and content below a declaration.
    const char *const texts[] = {
        "<a><b/>t</a><c/>", "<a><b>", "<a><b><c/></b>", "<?xml?><a/>", "<?xml?><a><b>",
        "<g x=\"1\"><p n=\"a\" v=\"1\"/><!--c-->text<p n=\"b\" v=\"2\"><o v=\"1\"/></p></g>",
    };
    for (const char *text : texts)
    {
        SCOPED_TRACE(text);
        ElementHandle root = parseDocumentText(text, nullptr, nullptr);
        ASSERT_FALSE(root.isNull());
        // A worklist visits the whole tree. The pointers in it are borrowed, and root keeps all of
        // them alive.
        std::vector<const ElementData *> pending = {root.record()};
        while (!pending.empty())
        {
            const ElementData *e = pending.back();
            pending.pop_back();
            // The unnamed root has a null name, which must not reach the trace as a C string.
            SCOPED_TRACE(e->name ? e->name : "()");
            for (const ElementArray &array : arraysOf(e))
                EXPECT_FALSE(array.hasGrownRoom());
            for (int i = 0; i < e->childCount; ++i)
                pending.push_back(e->children[i]);
        }
    }
}

// ---------------------------------------------------------------- searches

TEST(ElementSearch, ChildNamedCursorVisitsEveryMatchInOrder)
{
    ElementHandle root = newRoot("root");
    appendChildren(root, {"param", "group", "PARAM", "param", "Param", "other"});
    // "group" at 1 and "other" at 5 do not match; the remaining names differ from the searched one
    // in case alone.
    const int expectedIndex[] = {0, 2, 3, 4};
    int cursor = 0;
    for (int index : expectedIndex)
    {
        ElementHandle match = root.childNamed("param", &cursor);
        EXPECT_EQ(match.record(), root.childAt(index).record()) << "match at " << index;
        // The cursor is set from the position found, so items skipped on the way are passed too:
        // after the match at 0 it is 1, and the match at 2 moves it to 3.
        EXPECT_EQ(cursor, index + 1);
    }
    EXPECT_TRUE(root.childNamed("param", &cursor).isNull());
    EXPECT_EQ(cursor, 5) << "no match leaves the cursor one past the last match";
    // Asking again after the end gives the same answer, so a loop may simply run until the handle
    // is empty.
    EXPECT_TRUE(root.childNamed("param", &cursor).isNull());
    EXPECT_EQ(cursor, 5);

    EXPECT_EQ(root.childNamed("param").record(), root.childAt(0).record()) << "no cursor: search from 0";
    EXPECT_EQ(root.childNamed("param").record(), root.childAt(0).record());
    // Item 3 is itself a match, so this shows that the cursor's own position is included in the
    // search.
    cursor = 3;
    EXPECT_EQ(root.childNamed("param", &cursor).record(), root.childAt(3).record())
        << "search starts at the cursor";
    cursor = 0;
    EXPECT_TRUE(root.childNamed("missing", &cursor).isNull());
    EXPECT_EQ(cursor, 0);
}

TEST(ElementSearch, ChildAtOutsideTheRangeIsEmpty)
{
    ElementHandle root = newRoot("root");
    appendChildren(root, {"a", "b", "c"});
    // An index outside the range yields an empty handle, so callers can test the result and need
    // not compare with the count first.
    EXPECT_TRUE(root.childAt(-1).isNull());
    EXPECT_TRUE(root.childAt(3).isNull());
    EXPECT_TRUE(root.childAt(1 << 30).isNull());
    EXPECT_STREQ(root.childAt(0).elementName(), "a");
    EXPECT_STREQ(root.childAt(2).elementName(), "c");
}

TEST(ElementSearch, NthChildNamedBounds)
{
    ElementHandle root = newRoot("root");
    appendChildren(root, {"x", "param", "y", "PARAM", "z"});
    const struct
    {
        // Counts the matches from 0, not the children: n = 1 finds "PARAM" at index 3. A negative
        // n is treated as 0.
        int n;
        int expectedIndex; // -1: empty handle
    } cases[] = {{-3, 1}, {-1, 1}, {0, 1}, {1, 3}, {2, -1}, {5, -1}};
    for (const auto &c : cases)
    {
        ElementHandle found = root.nthChildNamed("param", c.n);
        if (c.expectedIndex < 0)
            EXPECT_TRUE(found.isNull()) << "n = " << c.n;
        else
            EXPECT_EQ(found.record(), root.childAt(c.expectedIndex).record()) << "n = " << c.n;
    }
    EXPECT_TRUE(root.nthChildNamed("none", 0).isNull());
}

TEST(ElementSearch, NamesMatchWholeAndIgnoreOnlyAsciiCase)
{
    // Each pair runs through all the searches by name, which must agree. The two accented letters
    // differ only in the bit 0x20 of their last byte, so folding case on bytes above 0x7F would
    // wrongly match them.
    const struct
    {
        const char *stored;
        const char *searched;
        bool matches;
    } cases[] = {
        {"param", "param", true},
        {"param", "PARAM", true},
        {"Param", "pARAM", true},
        {"value_1", "VALUE_1", true},
        {"param", "para", false},
        {"param", "params", false},
        {"param", "", false},
        {"@x", "`x", false}, // 0x40 and 0x60 differ only in the case bit
        {"[a", "{a", false},
        {"^", "~", false},
        {"\xC3\x89", "\xC3\xA9", false}, // UTF-8 capital and small e acute
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9", true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "stored '" << c.stored << "', searched '" << c.searched << "'");
        // A fresh element for each pair, so the value replaced in one case cannot affect the next.
        ElementHandle root = newRoot("root");
        root.appendChild(strdup(c.stored), 0);
        root.appendAttribute(strdup(c.stored), strdup("v"));

        EXPECT_EQ(root.childNamed(c.searched).isNull(), !c.matches);
        EXPECT_EQ(root.nthChildNamed(c.searched, 0).isNull(), !c.matches);
        EXPECT_EQ(root.attributeNamed(c.searched) != nullptr, c.matches);
        // Comes after the lookups because a match changes the stored value.
        EXPECT_EQ(root.replaceAttributeValue(c.searched, "w") != nullptr, c.matches);
        // Reads by the stored name, which always matches, so "v" proves that a failed search has
        // replaced nothing.
        EXPECT_STREQ(root.attributeNamed(c.stored), c.matches ? "w" : "v");
    }
}

TEST(ElementSearch, AttributeNamedCursorAndValuelessAttributes)
{
    ElementHandle root = newRoot("root");
    root.appendAttribute(strdup("value"), strdup("1"));
    root.appendAttribute(strdup("flag"), nullptr);
    root.appendAttribute(strdup("VALUE"), strdup("2"));

    // The result belongs to the element, so it must not be freed and ends with the attribute's
    // value.
    EXPECT_EQ(root.attributeNamed("value"), root.record()->attributes[0].value)
        << "the stored pointer, not a copy";
    // A valueless and a missing attribute both give null. The cursor below tells them apart, since
    // it moves only on a match.
    EXPECT_EQ(root.attributeNamed("flag"), nullptr) << "valueless";
    EXPECT_EQ(root.attributeNamed("missing"), nullptr);

    int cursor = 0;
    EXPECT_STREQ(root.attributeNamed("value", &cursor), "1");
    EXPECT_EQ(cursor, 1);
    EXPECT_STREQ(root.attributeNamed("value", &cursor), "2");
    EXPECT_EQ(cursor, 3);
    EXPECT_EQ(root.attributeNamed("value", &cursor), nullptr);
    EXPECT_EQ(cursor, 3);

    cursor = 0;
    EXPECT_EQ(root.attributeNamed("flag", &cursor), nullptr);
    // The flag is at index 1, so the cursor ends at 2. A loop that stopped at the first null would
    // miss the attributes behind it.
    EXPECT_EQ(cursor, 2) << "a valueless match still moves the cursor";
    cursor = 1;
    EXPECT_EQ(root.attributeNamed("missing", &cursor), nullptr);
    EXPECT_EQ(cursor, 1);
}

TEST(ElementSearch, ReplaceAttributeValueStoresACopyAndNeverCreates)
{
    ElementHandle root = newRoot("root");
    root.appendAttribute(strdup("value"), strdup("old"));
    root.appendAttribute(strdup("flag"), nullptr);

    // A writable array, so that it can be changed after the call to show that the element does not
    // refer to it.
    char replacement[] = "new";
    const char *stored = root.replaceAttributeValue("VALUE", replacement);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, replacement) << "a copy is stored";
    EXPECT_STREQ(stored, "new");
    replacement[0] = 'X';
    EXPECT_STREQ(root.attributeNamed("value"), "new");
    EXPECT_EQ(root.attributeNamed("value"), stored);

    EXPECT_STREQ(root.replaceAttributeValue("flag", "set"), "set") << "a valueless attribute gets a value";
    EXPECT_STREQ(root.attributeNamed("flag"), "set");

    // Null comes back both here, where the value was cleared, and for a missing name, so the
    // result alone does not tell whether anything matched.
    EXPECT_EQ(root.replaceAttributeValue("value", nullptr), nullptr);
    EXPECT_EQ(root.attributeNamed("value"), nullptr) << "a null value clears it";

    int cursor = 0;
    EXPECT_EQ(root.replaceAttributeValue("missing", "v", &cursor), nullptr);
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(root.record()->attributeCount, 2) << "never creates an attribute";
    // The content order must not gain an entry either.
    EXPECT_EQ(root.contentCount(), 2);
}

// The value given may be the stored one itself: it is copied before the old one goes.
TEST(ElementSearch, ReplaceAttributeValueWithItsOwnValue)
{
    ElementHandle root = newRoot("root");
    root.appendAttribute(strdup("v"), strdup("a value longer than a heap block's bookkeeping"));
    // The argument points at the very string the call replaces, so releasing it before copying
    // would read freed memory.
    const char *stored = root.replaceAttributeValue("v", root.attributeNamed("v"));
    EXPECT_STREQ(stored, "a value longer than a heap block's bookkeeping");
    EXPECT_STREQ(root.attributeNamed("v"), "a value longer than a heap block's bookkeeping");
}

// A negative cursor searches from the start, as 0 does.
TEST(ElementSearch, NegativeCursorStartsAtTheBeginning)
{
    ElementHandle root = newRoot("root");
    appendChildren(root, {"x", "param"});
    root.appendAttribute(strdup("other"), strdup("1"));
    root.appendAttribute(strdup("v"), strdup("2"));
    // Below zero it must not be used as an index; after the match at index 1 the cursor is an
    // ordinary 2.
    int cursor = -7;
    EXPECT_EQ(root.childNamed("param", &cursor).record(), root.childAt(1).record());
    EXPECT_EQ(cursor, 2);
    cursor = -1;
    EXPECT_STREQ(root.attributeNamed("v", &cursor), "2");
    EXPECT_EQ(cursor, 2);
    // The extreme value, where arithmetic on the cursor before it is raised to 0 could overflow.
    cursor = INT_MIN;
    EXPECT_STREQ(root.replaceAttributeValue("v", "3", &cursor), "3");
    EXPECT_EQ(cursor, 2);
}

TEST(ElementSearch, ReplaceAttributeValueCursorWalksDuplicates)
{
    ElementHandle root = newRoot("root");
    root.appendAttribute(strdup("v"), strdup("a"));
    root.appendAttribute(strdup("other"), strdup("b"));
    root.appendAttribute(strdup("V"), strdup("c"));
    int cursor = 0;
    // The matches are at 0 and 2, so the cursor goes 0, 1, 3 and passes "other" on the second
    // call.
    EXPECT_STREQ(root.replaceAttributeValue("v", "1", &cursor), "1");
    EXPECT_EQ(cursor, 1);
    EXPECT_STREQ(root.replaceAttributeValue("v", "2", &cursor), "2");
    EXPECT_EQ(cursor, 3);
    EXPECT_EQ(root.replaceAttributeValue("v", "3", &cursor), nullptr);
    EXPECT_EQ(cursor, 3);
    EXPECT_STREQ(root.record()->attributes[0].value, "1");
    // The attribute between the two matches keeps its value.
    EXPECT_STREQ(root.record()->attributes[1].value, "b");
    EXPECT_STREQ(root.record()->attributes[2].value, "2");
}

// ---------------------------------------------------------------- content order

TEST(ContentOrder, ContentAtYieldsItemsInAppendOrderWithKindAndIndex)
{
    ElementHandle root = newRoot("root");
    // The entry pointers are kept for the comparison below. That works because two attributes and
    // one verbatim section stay within their first block, so no entry moves.
    AttributeEntry *firstAttribute = root.appendAttribute(strdup("a"), strdup("1"));
    char *text = root.appendText(strdup("text"));
    ElementHandle child = root.appendChild(strdup("child"), 0);
    AttributeEntry *secondAttribute = root.appendAttribute(strdup("b"), strdup("2"));
    ClearEntry *clear = root.appendClear(strdup("cdata"), "<![CDATA[", "]]>");
    char *secondText = root.appendText(strdup("more"));

    const struct
    {
        ContentKind kind;
        // The position among items of the same kind, not in the content as a whole: the second
        // attribute is item 3 but has index 1.
        int index;
        const void *entry;
    } expected[] = {
        {CONTENT_ATTRIBUTE, 0, firstAttribute},
        {CONTENT_TEXT, 0, text},
        {CONTENT_CHILD, 0, child.record()},
        {CONTENT_ATTRIBUTE, 1, secondAttribute},
        {CONTENT_CLEAR, 0, clear},
        {CONTENT_TEXT, 1, secondText},
    };
    ASSERT_EQ(root.contentCount(), 6);
    for (int i = 0; i < 6; ++i)
    {
        // Starts at a value no entry can have, so an index that was never stored shows up.
        int index = -1;
        EXPECT_EQ(contentOrderKind(root.record()->order[i], &index), expected[i].kind) << "entry " << i;
        EXPECT_EQ(index, expected[i].index) << "entry " << i;
        ContentKind kind = CONTENT_CLEAR;
        EXPECT_EQ(contentAt(root.record(), i, &kind), expected[i].entry) << "entry " << i;
        EXPECT_EQ(kind, expected[i].kind) << "entry " << i;
    }
}

// ---------------------------------------------------------------- empty results

TEST(EmptyHandle, AnswersEmptyEverywhere)
{
    // Default-made, copied from the shared empty handle, and copied once more by name; all three
    // must behave the same.
    ElementHandle handles[] = {ElementHandle(), emptyHandle, ElementHandle(emptyHandle)};
    for (ElementHandle &empty : handles)
    {
        EXPECT_TRUE(empty.isNull());
        EXPECT_EQ(empty.record(), nullptr);
        EXPECT_EQ(empty.elementName(), nullptr);
        EXPECT_EQ(empty.isDeclaration(), 0);
        EXPECT_EQ(empty.childCount(), 0);
        EXPECT_EQ(empty.contentCount(), 0);
        EXPECT_TRUE(empty.childAt(0).isNull());
        // Shared by the searches below, none of which may move it.
        int cursor = 0;
        EXPECT_TRUE(empty.childNamed("x", &cursor).isNull());
        EXPECT_TRUE(empty.childNamed("x").isNull());
        EXPECT_TRUE(empty.nthChildNamed("x", 0).isNull());
        EXPECT_EQ(empty.attributeNamed("x", &cursor), nullptr);
        EXPECT_EQ(empty.replaceAttributeValue("x", "v", &cursor), nullptr);
        EXPECT_EQ(cursor, 0);
        // Set to 1 before each call, so the 0 expected below shows that the length is stored even
        // though there is no text.
        size_t length = 1;
        EXPECT_EQ(empty.serializeTree(1, &length), nullptr);
        EXPECT_EQ(length, 0u);
        length = 1;
        EXPECT_EQ(empty.serializeTree(0, &length), nullptr);
        EXPECT_EQ(length, 0u);
        EXPECT_FALSE(empty.hasAttribute("x"));
        EXPECT_EQ(empty.serializeTree(1), nullptr);
    }
    EXPECT_TRUE(emptyHandle.isNull()) << "nothing above changed the shared empty handle";
}

TEST(EmptyResults, NullNamesAndValuesAddNothing)
{
    static const char openTag[] = "<!--";
    static const char closeTag[] = "-->";
    ElementHandle root = newRoot("root");

    EXPECT_TRUE(root.appendChild(nullptr, 0).isNull());
    // The result is a shared static entry and not null, so a caller can read its members without a
    // check. It must stay empty, as the checks further down confirm.
    EXPECT_EQ(root.appendAttribute(nullptr, nullptr), &emptyAttributeEntry);
    EXPECT_EQ(root.appendText(nullptr), nullptr);
    EXPECT_EQ(root.appendClear(nullptr, openTag, closeTag), &emptyClearEntry);

    const ElementData *record = root.record();
    EXPECT_EQ(root.contentCount(), 0);
    EXPECT_EQ(record->children, nullptr);
    EXPECT_EQ(record->attributes, nullptr);
    EXPECT_EQ(record->texts, nullptr);
    EXPECT_EQ(record->clears, nullptr);
    // An order entry without an item behind it would make contentAt look for something that was
    // never stored.
    EXPECT_EQ(record->order, nullptr);
    EXPECT_EQ(emptyAttributeEntry.name, nullptr);
    EXPECT_EQ(emptyAttributeEntry.value, nullptr);
    EXPECT_EQ(emptyClearEntry.openTag, nullptr) << "the static entry must not take the delimiters";
    EXPECT_EQ(emptyClearEntry.value, nullptr);
    EXPECT_EQ(emptyClearEntry.closeTag, nullptr);

    // On an element that already has content, the counts and order stay put too.
    root.appendText(strdup("t"));
    root.appendChild(strdup("c"), 0);
    // The declaration flag makes no difference; the null name alone decides that nothing is added.
    root.appendChild(nullptr, 1);
    root.appendAttribute(nullptr, nullptr);
    root.appendText(nullptr);
    root.appendClear(nullptr, openTag, closeTag);
    EXPECT_EQ(root.contentCount(), 2);
    EXPECT_EQ(record->childCount, 1);
    EXPECT_EQ(record->textCount, 1);
    EXPECT_EQ(record->attributeCount, 0);
    EXPECT_EQ(record->clearCount, 0);
}

} // namespace
