// XML document library: element tree, entities, parser, serializer, file loader.
#include "xmlParser.h"
#include "utf16.h"
#include "utf8.h"

#include <assert.h>
#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Out of memory: every allocation is checked. A failed append releases the
// strings it was given and leaves the element as it was; the parser then
// stops with PARSE_ERR_OUT_OF_MEMORY and releases the partial tree.

// ================================================================ element tree

const ElementHandle emptyHandle;
AttributeEntry emptyAttributeEntry = {nullptr, nullptr};
ClearEntry emptyClearEntry = {nullptr, nullptr, nullptr};

static constexpr unsigned char lowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? (unsigned char)(c + ('a' - 'A')) : c;
}

static constexpr unsigned char upperAscii(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? (unsigned char)(c - ('a' - 'A')) : c;
}

// The one comparison of names, entities and tags: how many leading
// characters of a and b agree without regard to ASCII case, at most `limit`.
// A terminator agrees only with a terminator, and the count stops there.
static size_t sameLengthIgnoringCase(const char *a, const char *b, size_t limit)
{
    size_t i = 0;
    while (i < limit && a[i] && lowerAscii((unsigned char)a[i]) == lowerAscii((unsigned char)b[i]))
        i++;
    return i;
}

static bool equalsIgnoringCase(const char *a, const char *b, size_t n)
{
    return sameLengthIgnoringCase(a, b, n) == n;
}

// Element and attribute names compare whole and without regard to ASCII case.
static bool namesEqual(const char *a, const char *b)
{
    if (!a || !b)
        return false;
    size_t i = sameLengthIgnoringCase(a, b, SIZE_MAX);
    return !a[i] && !b[i];
}

// Exactly `length` characters (0 included) into a new heap string.
static char *copyRange(const char *source, int length)
{
    char *copy = (char *)malloc((size_t)length + 1);
    if (!copy)
        return nullptr;
    memcpy(copy, source, (size_t)length);
    copy[length] = 0;
    return copy;
}

// Up to GEOMETRIC_GROWTH_CHUNKS chunks an array grows one chunk at a time;
// beyond that it doubles, so that an element with very many entries is not
// copied over and over (growth by a fixed step costs quadratic time).
// The capacity still follows from the count alone.
static bool isPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

void *growArray(int newCount, void *array, int chunk, size_t entrySize)
{
    if (!array)
        return malloc((size_t)chunk * entrySize);
    if (newCount % chunk != 0)
        return array;
    const int threshold = GEOMETRIC_GROWTH_CHUNKS * chunk;
    if (newCount < threshold)
        return realloc(array, ((size_t)newCount + chunk) * entrySize);
    if (newCount % threshold == 0 && isPowerOfTwo(newCount / threshold))
        return realloc(array, (size_t)newCount * 2 * entrySize);
    return array;
}

// The capacity the growth rule gives an array that holds `count` entries.
static size_t grownCapacity(int count, int chunk)
{
    const int threshold = GEOMETRIC_GROWTH_CHUNKS * chunk;
    if (count < threshold)
        return (size_t)(count / chunk + 1) * (size_t)chunk;
    size_t capacity = (size_t)threshold * 2;
    while (capacity <= (size_t)count)
        capacity *= 2;
    return capacity;
}

// Gives a trimmed array back its grown capacity; false when memory runs out
// (the array is then left as it was).
static bool restoreCapacity(void **array, int count, int chunk, size_t entrySize)
{
    if (!*array)
        return true;
    void *restored = realloc(*array, grownCapacity(count, chunk) * entrySize);
    if (!restored)
        return false;
    *array = restored;
    return true;
}

static inline int contentTotal(const ElementData *e)
{
    return e->childCount + e->textCount + e->clearCount + e->attributeCount;
}

// The parser leaves the arrays of an element it has read exactly as long as
// their counts; one that is appended to afterwards gets its room back first.
static bool readyForAppend(ElementData *e)
{
    if (!e->arraysTrimmed)
        return true;
    bool restored = restoreCapacity((void **)&e->children, e->childCount, ELEMENT_ARRAY_CHUNK, sizeof(ElementData *)) &&
                    restoreCapacity((void **)&e->texts, e->textCount, ELEMENT_ARRAY_CHUNK, sizeof(char *)) &&
                    restoreCapacity((void **)&e->clears, e->clearCount, ELEMENT_ARRAY_CHUNK, sizeof(ClearEntry)) &&
                    restoreCapacity((void **)&e->attributes, e->attributeCount, ELEMENT_ARRAY_CHUNK,
                                    sizeof(AttributeEntry)) &&
                    restoreCapacity((void **)&e->order, contentTotal(e), ORDER_ARRAY_CHUNK, sizeof(int));
    if (restored)
        e->arraysTrimmed = 0;
    return restored;
}

// Whether growArray would do anything for this count; checked inline, so
// that the common append (room left) costs no call.
static inline bool mayGrow(int newCount, const void *array, int chunk)
{
    return !array || newCount % chunk == 0;
}

// Makes room for one more entry of a kind: in its own array and in the
// content order. Nothing is counted yet, so a failure leaves the element whole.
static inline bool roomForEntry(ElementData *e, void **array, int count, size_t entrySize)
{
    if (e->arraysTrimmed && !readyForAppend(e))
        return false;
    if (mayGrow(count + 1, *array, ELEMENT_ARRAY_CHUNK))
    {
        void *grown = growArray(count + 1, *array, ELEMENT_ARRAY_CHUNK, entrySize);
        if (!grown)
            return false;
        *array = grown;
    }
    const int orderCount = contentTotal(e) + 1;
    if (mayGrow(orderCount, e->order, ORDER_ARRAY_CHUNK))
    {
        int *order = (int *)growArray(orderCount, e->order, ORDER_ARRAY_CHUNK, sizeof(int));
        if (!order)
            return false;
        e->order = order;
    }
    return true;
}

// Records the entry in the content order; counted before the caller raises its own count.
static void appendContentOrder(ElementData *e, ContentKind kind, int index)
{
    e->order[contentTotal(e)] = contentOrderEntry(kind, index);
}

ElementData *createElement(ElementData *parent, char *name, int isDeclaration)
{
    ElementData *e = (ElementData *)malloc(sizeof(ElementData));
    if (!e)
    {
        free(name);
        return nullptr;
    }
    e->name = name;
    e->childCount = e->textCount = e->clearCount = e->attributeCount = 0;
    e->isDeclaration = isDeclaration ? 1 : 0;
    e->parent = parent;
    e->children = nullptr;
    e->texts = nullptr;
    e->clears = nullptr;
    e->attributes = nullptr;
    e->order = nullptr;
    e->refCount = 1;
    e->arraysTrimmed = 0;
    return e;
}

// The record-level appends; the handle operations wrap them. Each takes
// the strings given, also when it fails.
static ElementData *appendChildRecord(ElementData *e, char *name, int isDeclaration)
{
    if (!name)
        return nullptr;
    if (!roomForEntry(e, (void **)&e->children, e->childCount, sizeof(ElementData *)))
    {
        free(name);
        return nullptr;
    }
    ElementData *child = createElement(e, name, isDeclaration);
    if (!child)
        return nullptr;
    e->children[e->childCount] = child; // the creating reference moves into the slot
    appendContentOrder(e, CONTENT_CHILD, e->childCount);
    e->childCount++;
    return child;
}

static AttributeEntry *appendAttributeRecord(ElementData *e, char *name, char *value)
{
    if (!name || !roomForEntry(e, (void **)&e->attributes, e->attributeCount, sizeof(AttributeEntry)))
    {
        free(name);
        free(value);
        return &emptyAttributeEntry;
    }
    AttributeEntry *entry = &e->attributes[e->attributeCount];
    entry->name = name;
    entry->value = value;
    appendContentOrder(e, CONTENT_ATTRIBUTE, e->attributeCount);
    e->attributeCount++;
    return entry;
}

static char *appendTextRecord(ElementData *e, char *value)
{
    if (!value)
        return nullptr;
    if (!roomForEntry(e, (void **)&e->texts, e->textCount, sizeof(char *)))
    {
        free(value);
        return nullptr;
    }
    e->texts[e->textCount] = value;
    appendContentOrder(e, CONTENT_TEXT, e->textCount);
    e->textCount++;
    return value;
}

static ClearEntry *appendClearRecord(ElementData *e, char *value, const char *openTag, const char *closeTag)
{
    if (!value)
        return &emptyClearEntry;
    if (!roomForEntry(e, (void **)&e->clears, e->clearCount, sizeof(ClearEntry)))
    {
        free(value);
        return &emptyClearEntry;
    }
    ClearEntry *entry = &e->clears[e->clearCount];
    entry->openTag = openTag;
    entry->value = value;
    entry->closeTag = closeTag;
    appendContentOrder(e, CONTENT_CLEAR, e->clearCount);
    e->clearCount++;
    return entry;
}

void *contentAt(const ElementData *record, int i, ContentKind *kind)
{
    assert(record);
    assert(i >= 0 && i < contentTotal(record));
    int index;
    *kind = contentOrderKind(record->order[i], &index);
    switch (*kind)
    {
    case CONTENT_CHILD:
        return record->children[index];
    case CONTENT_ATTRIBUTE:
        return &record->attributes[index];
    case CONTENT_TEXT:
        return record->texts[index];
    case CONTENT_CLEAR:
        return &record->clears[index];
    }
    return nullptr;
}

void releaseElement(ElementData *record)
{
    if (!record)
        return;
    if (--record->refCount > 0)
        return;
    for (int i = 0; i < record->childCount; i++)
    {
        record->children[i]->parent = nullptr;
        releaseElement(record->children[i]);
    }
    free(record->children);
    for (int i = 0; i < record->textCount; i++)
        free(record->texts[i]);
    free(record->texts);
    for (int i = 0; i < record->clearCount; i++)
        free(record->clears[i].value);
    free(record->clears);
    for (int i = 0; i < record->attributeCount; i++)
    {
        free(record->attributes[i].name);
        free(record->attributes[i].value);
    }
    free(record->attributes);
    free(record->order);
    free(record->name);
    free(record);
}

// ---------------------------------------------------------------- handle

ElementHandle::ElementHandle(const ElementHandle &other) : d(other.d)
{
    if (d)
        d->refCount++;
}

ElementHandle &ElementHandle::operator=(const ElementHandle &other)
{
    if (this == &other)
        return *this;
    ElementData *old = d;
    d = other.d;
    if (d)
        d->refCount++;
    releaseElement(old);
    return *this;
}

ElementHandle::~ElementHandle()
{
    releaseElement(d);
}

ElementHandle ElementHandle::adopt(ElementData *record)
{
    ElementHandle h;
    h.d = record;
    return h;
}

ElementHandle ElementHandle::share(ElementData *record)
{
    ElementHandle h;
    h.d = record;
    if (record)
        record->refCount++;
    return h;
}

const char *ElementHandle::elementName() const
{
    return d ? d->name : nullptr;
}

int ElementHandle::isDeclaration() const
{
    return d ? d->isDeclaration : 0;
}

int ElementHandle::childCount() const
{
    return d ? d->childCount : 0;
}

int ElementHandle::contentCount() const
{
    return d ? contentTotal(d) : 0;
}

ElementHandle ElementHandle::childAt(int index) const
{
    if (!d || index < 0 || index >= d->childCount)
        return emptyHandle;
    return share(d->children[index]);
}

ElementHandle ElementHandle::childNamed(const char *name, int *cursor) const
{
    if (!d)
        return emptyHandle;
    for (int i = cursor && *cursor > 0 ? *cursor : 0; i < d->childCount; i++)
    {
        if (namesEqual(d->children[i]->name, name))
        {
            if (cursor)
                *cursor = i + 1;
            return share(d->children[i]);
        }
    }
    return emptyHandle;
}

ElementHandle ElementHandle::nthChildNamed(const char *name, int n) const
{
    int cursor = 0;
    // Once the matches run out every further call answers empty: stop there.
    for (int i = 0; i < n; i++)
        if (childNamed(name, &cursor).isNull())
            return emptyHandle;
    return childNamed(name, &cursor);
}

static AttributeEntry *findAttribute(ElementData *d, const char *name, int *cursor)
{
    if (!d)
        return nullptr;
    for (int i = cursor && *cursor > 0 ? *cursor : 0; i < d->attributeCount; i++)
    {
        if (namesEqual(d->attributes[i].name, name))
        {
            if (cursor)
                *cursor = i + 1;
            return &d->attributes[i];
        }
    }
    return nullptr;
}

const char *ElementHandle::attributeNamed(const char *name, int *cursor) const
{
    AttributeEntry *entry = findAttribute(d, name, cursor);
    return entry ? entry->value : nullptr;
}

bool ElementHandle::hasAttribute(const char *name) const
{
    return findAttribute(d, name, nullptr) != nullptr;
}

const char *ElementHandle::replaceAttributeValue(const char *name, const char *newValue, int *cursor)
{
    AttributeEntry *entry = findAttribute(d, name, cursor);
    if (!entry)
        return nullptr;
    // Copied before the old value goes: newValue may be that very value.
    char *copy = nullptr;
    if (newValue && !(copy = copyRange(newValue, (int)strlen(newValue))))
        return nullptr;
    free(entry->value);
    entry->value = copy;
    return copy;
}

ElementHandle ElementHandle::appendChild(char *name, int isDeclaration)
{
    assert(d);
    return share(appendChildRecord(d, name, isDeclaration));
}

AttributeEntry *ElementHandle::appendAttribute(char *name, char *value)
{
    assert(d);
    return appendAttributeRecord(d, name, value);
}

char *ElementHandle::appendText(char *value)
{
    assert(d);
    return appendTextRecord(d, value);
}

ClearEntry *ElementHandle::appendClear(char *value, const char *openTag, const char *closeTag)
{
    assert(d);
    return appendClearRecord(d, value, openTag, closeTag);
}

// ================================================================ entities

// The name is stored without its "&" and ";". The escaper, its stop set and
// the unescaper all read this table.
constexpr XmlEntity XML_ENTITIES[XML_ENTITY_COUNT] = {
    {'"', "quot", 4}, {'&', "amp", 3}, {'\'', "apos", 4}, {'<', "lt", 2}, {'>', "gt", 2}};

// For each byte, 1 + the index of its entity, or 0 for a byte that stands for itself.
struct EntityIndexTable
{
    unsigned char of[256];
};

static constexpr EntityIndexTable buildEntityIndex()
{
    EntityIndexTable table{};
    for (int i = 0; i < XML_ENTITY_COUNT; i++)
        table.of[(unsigned char)XML_ENTITIES[i].character] = (unsigned char)(i + 1);
    return table;
}
static constexpr EntityIndexTable entityIndex = buildEntityIndex();

// The five characters as a set for strcspn.
struct EntityStopSet
{
    char characters[XML_ENTITY_COUNT + 1];
};

static constexpr EntityStopSet buildEntityStopSet()
{
    EntityStopSet set{};
    for (int i = 0; i < XML_ENTITY_COUNT; i++)
        set.characters[i] = XML_ENTITIES[i].character;
    return set;
}
static constexpr EntityStopSet entityStops = buildEntityStopSet();

static inline const XmlEntity &entityOf(char c)
{
    return XML_ENTITIES[entityIndex.of[(unsigned char)c] - 1];
}

size_t escapedLength(const char *source)
{
    assert(source);
    size_t length = 0;
    const char *p = source;
    for (;;)
    {
        size_t run = strcspn(p, entityStops.characters);
        length += run;
        p += run;
        if (!*p)
            return length;
        length += 2u + (size_t)entityOf(*p++).nameLength; // "&", name, ";"
    }
}

// Writes the escaped form and its terminator; answers the characters written.
static size_t escapeInto(char *destination, const char *source)
{
    char *out = destination;
    const char *p = source;
    for (;;)
    {
        size_t run = strcspn(p, entityStops.characters);
        memcpy(out, p, run);
        out += run;
        p += run;
        if (!*p)
            break;
        const XmlEntity &entity = entityOf(*p++);
        *out++ = '&';
        memcpy(out, entity.name, (size_t)entity.nameLength);
        out += entity.nameLength;
        *out++ = ';';
    }
    *out = 0;
    return (size_t)(out - destination);
}

char *escapeEntities(char *destination, const char *source)
{
    assert(destination && source);
    escapeInto(destination, source);
    return destination;
}

static char unknownEntityMarker;
char *const UNESCAPE_UNKNOWN_ENTITY = &unknownEntityMarker;

// The entity whose name and ";" start at `text`, compared ignoring ASCII
// case, or null.
static const XmlEntity *matchEntity(const char *text)
{
    for (const XmlEntity &entity : XML_ENTITIES)
        if (equalsIgnoringCase(text, entity.name, (size_t)entity.nameLength) && text[entity.nameLength] == ';')
            return &entity;
    return nullptr;
}

// Prints what follows the ampersand: up to and including the first ";", at
// most eleven characters, never past the terminator.
static void reportUnknownEntity(const char *afterAmpersand)
{
    int k = 0;
    while (k < 10 && afterAmpersand[k] != ';' && afterAmpersand[k] != 0)
        k++;
    int shown = afterAmpersand[k] != 0 ? k + 1 : k;
    printf("unknown escape character: '&%.*s'\n", shown, afterAmpersand);
    fflush(stdout);
}

char *unescapeEntities(const char *source, int length)
{
    if (!source)
        return nullptr;
    if (length <= 0)
        return (char *)calloc(1, 1);

    // Most values hold no ampersand and no NUL: one exact copy.
    if (!memchr(source, '&', (size_t)length) && !memchr(source, 0, (size_t)length))
        return copyRange(source, length);

    // Counting pass: a whole entity costs its full length of the range.
    int remaining = length;
    int count = 0;
    const char *p = source;
    while (remaining > 0)
    {
        char c = *p++;
        remaining--;
        if (c == 0)
            break;
        if (c == '&')
        {
            const XmlEntity *entity = matchEntity(p);
            if (!entity)
            {
                reportUnknownEntity(p);
                return UNESCAPE_UNKNOWN_ENTITY;
            }
            p += entity->nameLength + 1;
            remaining -= entity->nameLength + 1;
        }
        count++;
    }

    char *result = (char *)malloc((size_t)count + 1);
    if (!result)
        return nullptr;
    p = source;
    for (int i = 0; i < count; i++)
    {
        char c = *p++;
        if (c == '&')
        {
            const XmlEntity *entity = matchEntity(p);
            c = entity->character;
            p += entity->nameLength + 1;
        }
        result[i] = c;
    }
    result[count] = 0;
    return result;
}

// ================================================================ tokenizer

// The tokenizer reads the text one token at a time for the parser: a word,
// a quoted value, the marks of tags, or the opener of a clear section.
enum TokenKind
{
    TOKEN_WORD = 0,
    TOKEN_QUOTED = 1,
    TOKEN_TAG_OPEN = 2,
    TOKEN_END_TAG_OPEN = 3,
    TOKEN_TAG_CLOSE = 4,
    TOKEN_EQUALS = 5,
    TOKEN_DECLARATION_OPEN = 6,
    TOKEN_EMPTY_CLOSE = 7,
    TOKEN_CLEAR_OPEN = 8,
    TOKEN_END = 9
};

struct ClearTagPair
{
    const char *open;
    const char *close;
    size_t openLength; // counted once, by the compiler: names are checked against every opener
    size_t closeLength;
};

static constexpr size_t constantLength(const char *text)
{
    size_t length = 0;
    while (text[length])
        length++;
    return length;
}

static constexpr ClearTagPair clearTag(const char *open, const char *close)
{
    return {open, close, constantLength(open), constantLength(close)};
}

static constexpr ClearTagPair clearTagTable[] = {
    clearTag("<![CDATA[", "]]>"), clearTag("<PRE>", "</PRE>"), clearTag("<Script>", "</Script>"),
    clearTag("<!--", "-->"),      clearTag("<!DOCTYPE", ">"),  {nullptr, nullptr, 0, 0}};

// What the parser has read of the elements still open: one stack for the
// whole parse, each open element's entries above its ancestors'. When an
// element is done its entries move into arrays of exactly their size, so that
// no array grows by a chunk and is then trimmed, and nothing is copied twice.
struct PendingEntry
{
    ContentKind kind;
    union
    {
        ElementData *child;
        char *text;
        ClearEntry clear;
        AttributeEntry attribute;
    };
};

struct PendingContent
{
    PendingEntry *entries;
    size_t count;
    size_t capacity;
};

// Where the parse stands among the elements that can be the required one:
// those that only declarations enclose (findRequiredTag). Each declaration
// there holds the rest of its parent's content, so they form one chain, and
// the first element of the chain that is no declaration ends it.
struct RequiredCandidates
{
    // The chain's element that is no declaration, once the parse is inside
    // it; null while only declarations are open.
    const ElementData *outermost = nullptr;
    // The chain's declarations that are open outside it.
    int declarations = 0;
};

// A repair as the parse meets it: what, where in the text, and the candidates
// that enclose the repaired element, so that only those inside the required
// element are reported, without a walk to the top for each.
struct RepairSeen
{
    ParseRepair kind;
    ptrdiff_t offset;
    RequiredCandidates around;
};

struct RepairLog
{
    RepairSeen *entries;
    size_t count;
    size_t capacity;
};

struct TextPlaceCursor
{
    const char *counted;   // the lines before this byte are counted
    const char *lineStart; // the first byte of the line it is on
    int line;              // 1-based
};

struct ParseState
{
    const char *text = nullptr;        // the whole text, NUL-terminated
    ptrdiff_t index = 0;               // where the next token is looked for
    ParseError error = PARSE_ERR_NONE; // the first failure, which ends the parse
    // An end tag read inside an element that it does not name: its name, in
    // the text, waits for the enclosing element that it names.
    const char *pendingEndTag = nullptr;
    int pendingEndTagLength = 0; // 0 when no end tag is pending
    // The element being read is the unnamed root, whose content starts at
    // once: it has no start tag.
    int first = 1;
    int depth = 0; // nesting of the element being parsed; the root is 0
    // The innermost element still open when the text ended, or null: it and
    // its ancestors were never closed.
    const ElementData *openAtEnd = nullptr;
    PendingContent pending = {nullptr, 0, 0}; // the entries of the elements still open
    // The last quoted token holds an "&": only then does it need decoding,
    // since its scan ended at the quote, before any NUL.
    bool quotedHasAmpersand = false;
    // Every repair met, wherever it lies: which count is known only once the
    // required element is found.
    RepairLog repairs = {nullptr, 0, 0};
    // The candidates for the required element that enclose what is read now.
    RequiredCandidates candidates;
    // The error is a clear section that the text ends in, inside openAtEnd.
    bool sectionCutOff = false;
    // From the report, or null: told where each element starts.
    const ParseElementListener *elementListener = nullptr;
    // How far the lines are counted for the listener: start tags come in
    // the order of the text, so each byte is counted once.
    TextPlaceCursor placeCursor = {nullptr, nullptr, 1};
};

// Character classes, one table lookup per byte in the hot loops.
enum
{
    CLASS_BLANK = 1,             // TAB, LF, CR, SPACE (not VT or FF)
    CLASS_WORD_STOP = 2,         // terminator, blank, "<", "=", ">", "/" (the last only before ">")
    CLASS_DELIMITER = 4,         // name delimiters: blanks, "/", "<", ">", "="
    CLASS_DOUBLE_QUOTE_STOP = 8, // ends a scan for a closing double quote: it, "<", terminator; "&" pauses it
    CLASS_APOSTROPHE_STOP = 16,  // the same for an apostrophe
    CLASS_CLEAR_SECOND = 32      // second character of some clear-section opener, either case
};

struct CharClassTable
{
    unsigned char of[256];
};

static constexpr CharClassTable buildCharClasses()
{
    CharClassTable table{};
    const unsigned char blanks[] = {'\t', '\n', '\r', ' '};
    for (unsigned char c : blanks)
        table.of[c] = CLASS_BLANK | CLASS_WORD_STOP | CLASS_DELIMITER;
    const unsigned char stops[] = {'<', '=', '>', '/'};
    for (unsigned char c : stops)
        table.of[c] = CLASS_WORD_STOP | CLASS_DELIMITER;
    table.of[0] = CLASS_WORD_STOP | CLASS_DOUBLE_QUOTE_STOP | CLASS_APOSTROPHE_STOP;
    table.of[(unsigned char)'<'] |= CLASS_DOUBLE_QUOTE_STOP | CLASS_APOSTROPHE_STOP;
    table.of[(unsigned char)'&'] |= CLASS_DOUBLE_QUOTE_STOP | CLASS_APOSTROPHE_STOP;
    table.of[(unsigned char)'"'] |= CLASS_DOUBLE_QUOTE_STOP;
    table.of[(unsigned char)'\''] |= CLASS_APOSTROPHE_STOP;
    // Only a "<" followed by one of these can open a clear section.
    for (const ClearTagPair *row = clearTagTable; row->open; row++)
    {
        unsigned char second = (unsigned char)row->open[1];
        table.of[lowerAscii(second)] |= CLASS_CLEAR_SECOND;
        table.of[upperAscii(second)] |= CLASS_CLEAR_SECOND;
    }
    return table;
}
// Built by the compiler: a parse that runs before main (from another
// translation unit's start-up) finds it filled.
static constexpr CharClassTable charClass = buildCharClasses();

static inline bool isBlank(char c)
{
    return charClass.of[(unsigned char)c] & CLASS_BLANK;
}

static char skipWhitespace(ParseState *pXML)
{
    assert(pXML);
    const char *p = pXML->text + pXML->index;
    while (isBlank(*p))
        p++;
    char c = *p;
    if (c)
        p++;
    pXML->index = p - pXML->text;
    return c;
}

// Reads a word from `start` (its first character always belongs to it).
// Leaves the index past a blank that ended it, on any other stopper.
static const char *readWord(ParseState *pXML, const char *start, int *length)
{
    const char *p = start + 1;
    for (;;)
    {
        while (!(charClass.of[(unsigned char)*p] & CLASS_WORD_STOP))
            p++;
        if (*p == '/' && p[1] != '>')
        {
            p++;
            continue;
        }
        break;
    }
    *length = (int)(p - start);
    pXML->index = (p - pXML->text) + (isBlank(*p) ? 1 : 0);
    return start;
}

// The partner of the quote at `start`, or null when a "<" or the end of the
// text comes first (the quote then begins a word). Notes whether the quoted
// text holds an "&".
static const char *closingQuote(ParseState *pXML, const char *start)
{
    const char quote = *start;
    const unsigned char stop = quote == '"' ? CLASS_DOUBLE_QUOTE_STOP : CLASS_APOSTROPHE_STOP;
    const char *p = start + 1;
    bool ampersand = false;
    for (;;)
    {
        while (!(charClass.of[(unsigned char)*p] & stop))
            p++;
        if (*p != '&')
            break;
        ampersand = true;
        p++;
    }
    pXML->quotedHasAmpersand = ampersand;
    return *p == quote ? p : nullptr;
}

// Leaves the index past a quoted token that ends at `closing`, and the blanks after it.
static void passQuoted(ParseState *pXML, const char *closing)
{
    const char *p = closing + 1;
    while (isBlank(*p))
        p++;
    pXML->index = p - pXML->text;
}

static const char *nextToken(ParseState *pXML, TokenKind *kind, int *length, const ClearTagPair **row)
{
    char c = skipWhitespace(pXML);
    if (!c)
    {
        *kind = TOKEN_END;
        *length = 0;
        return nullptr;
    }
    const char *start = pXML->text + pXML->index - 1;
    if (c == '<')
    {
        bool mayOpenClear = charClass.of[(unsigned char)start[1]] & CLASS_CLEAR_SECOND;
        for (const ClearTagPair *r = clearTagTable; mayOpenClear && r->open; r++)
        {
            // The opener's terminator ends the comparison: no length to count first.
            size_t matched = sameLengthIgnoringCase(r->open, start, SIZE_MAX);
            if (!r->open[matched])
            {
                pXML->index = (start - pXML->text) + (ptrdiff_t)matched;
                *kind = TOKEN_CLEAR_OPEN;
                *length = 0;
                *row = r;
                return start;
            }
        }
        char next = start[1];
        if (next == '/' || next == '?')
        {
            pXML->index++;
            *kind = next == '/' ? TOKEN_END_TAG_OPEN : TOKEN_DECLARATION_OPEN;
            *length = 2;
            return start;
        }
        *kind = TOKEN_TAG_OPEN;
        *length = 1;
        return start;
    }
    switch (c)
    {
    case '"':
    case '\'':
    {
        const char *closing = closingQuote(pXML, start);
        if (closing)
        {
            *kind = TOKEN_QUOTED;
            *length = (int)(closing - start) + 1;
            passQuoted(pXML, closing);
            return start;
        }
        break; // no partner: a word that begins with the quote
    }
    case '/':
        if (start[1] == '>')
        {
            pXML->index++;
            *kind = TOKEN_EMPTY_CLOSE;
            *length = 2;
            return start;
        }
        break;
    case '=':
        *kind = TOKEN_EQUALS;
        *length = 1;
        return start;
    case '>':
        *kind = TOKEN_TAG_CLOSE;
        *length = 1;
        return start;
    default:
        break;
    }
    *kind = TOKEN_WORD;
    return readWord(pXML, start, length);
}

// The common shape name="value", read at once after the name: the "=" and a
// quoted value, as the two tokens would give them. Takes nothing unless both
// are there, so that any other shape is read token by token. Answers the
// quoted token, quotes included.
static const char *quotedValueAfterName(ParseState *pXML, int *length)
{
    const char *p = pXML->text + pXML->index;
    while (isBlank(*p))
        p++;
    if (*p != '=')
        return nullptr;
    do
        p++;
    while (isBlank(*p));
    if (*p != '"' && *p != '\'')
        return nullptr;
    const char *closing = closingQuote(pXML, p);
    if (!closing)
        return nullptr;
    *length = (int)(closing - p) + 1;
    passQuoted(pXML, closing);
    return p;
}

// ================================================================ parser

static bool tagNameMatches(const char *name, const char *position)
{
    if (!name)
        return false;
    size_t i = sameLengthIgnoringCase(name, position, SIZE_MAX);
    return !name[i] && (charClass.of[(unsigned char)position[i]] & CLASS_DELIMITER) != 0;
}

// A name is stored only if it reads back as the same name once written: a
// leading quote would be read as a quoted value, a trailing "/" as the "/>"
// that closes a tag.
static bool isWritableName(const char *name, int length)
{
    return *name != '"' && *name != '\'' && name[length - 1] != '/';
}

// The same for an element name, written right after "<" (or "<?"): it must
// not turn that into an end tag, a declaration or a clear section. (An
// opener that ends in ">", such as "<PRE>", is the writer's concern.) After
// "<?" a leading "?" is read back as part of the name.
static bool isWritableElementName(const char *name, int length, bool declaration)
{
    if (!isWritableName(name, length) || *name == '/' || (*name == '?' && !declaration))
        return false;
    for (const ClearTagPair *row = clearTagTable; row->open; row++)
    {
        const char *rest = row->open + 1;
        const size_t restLength = row->openLength - 1;
        if (rest[restLength - 1] != '>' && restLength <= (size_t)length && equalsIgnoringCase(name, rest, restLength))
            return false;
    }
    return true;
}

static void trimTrailingWhitespace(const char *lpszToken, int *pcbText)
{
    assert(lpszToken && pcbText);
    int cbText = *pcbText;
    while (cbText > 0 && isBlank(lpszToken[cbText - 1]))
        cbText--;
    // Only text runs are trimmed, and a run starts with a token, which never
    // starts with a blank: something is always left.
    assert(cbText > 0);
    *pcbText = cbText;
}

static char *duplicateString(const char *source, int length)
{
    if (!source)
        return nullptr;
    return copyRange(source, length ? length : (int)strlen(source));
}

static bool failParse(ParseState *pXML, ParseError error, const char *stop)
{
    pXML->error = error;
    if (stop)
        pXML->index = stop - pXML->text;
    return false;
}

static bool failOutOfMemory(ParseState *pXML)
{
    pXML->error = PARSE_ERR_OUT_OF_MEMORY;
    return false;
}

// Makes room for one more pending entry; false when memory runs out.
static bool roomForPending(PendingContent *pending)
{
    if (pending->count < pending->capacity)
        return true;
    const size_t capacity = pending->capacity ? pending->capacity * 2 : 64;
    PendingEntry *grown = (PendingEntry *)realloc(pending->entries, capacity * sizeof(PendingEntry));
    if (!grown)
        return false;
    pending->entries = grown;
    pending->capacity = capacity;
    return true;
}

// The pushes take the strings given, also when they fail, as the appends do.
static ElementData *pushChild(ParseState *pXML, ElementData *parent, char *name, int isDeclaration)
{
    if (!name)
        return nullptr;
    if (!roomForPending(&pXML->pending))
    {
        free(name);
        return nullptr;
    }
    ElementData *child = createElement(parent, name, isDeclaration);
    if (!child)
        return nullptr;
    PendingEntry &entry = pXML->pending.entries[pXML->pending.count++];
    entry.kind = CONTENT_CHILD;
    entry.child = child; // the creating reference moves into the entry
    return child;
}

static void releasePending(PendingEntry *entries, size_t count)
{
    for (size_t i = 0; i < count; i++)
    {
        PendingEntry &entry = entries[i];
        switch (entry.kind)
        {
        case CONTENT_CHILD:
            entry.child->parent = nullptr;
            releaseElement(entry.child);
            break;
        case CONTENT_ATTRIBUTE:
            free(entry.attribute.name);
            free(entry.attribute.value);
            break;
        case CONTENT_TEXT:
            free(entry.text);
            break;
        case CONTENT_CLEAR:
            free(entry.clear.value);
            break;
        }
    }
}

// Puts an entry on the stack; when there is no room, releases what it holds.
static bool pushPending(ParseState *pXML, PendingEntry entry)
{
    if (!roomForPending(&pXML->pending))
    {
        releasePending(&entry, 1);
        return false;
    }
    pXML->pending.entries[pXML->pending.count++] = entry;
    return true;
}

static bool pushAttribute(ParseState *pXML, char *name, char *value)
{
    if (!name)
    {
        free(value);
        return false;
    }
    PendingEntry entry;
    entry.kind = CONTENT_ATTRIBUTE;
    entry.attribute = {name, value};
    return pushPending(pXML, entry);
}

static bool pushText(ParseState *pXML, char *value)
{
    if (!value)
        return false;
    PendingEntry entry;
    entry.kind = CONTENT_TEXT;
    entry.text = value;
    return pushPending(pXML, entry);
}

static bool pushClear(ParseState *pXML, char *value, const ClearTagPair *row)
{
    if (!value)
        return false;
    PendingEntry entry;
    entry.kind = CONTENT_CLEAR;
    entry.clear = {row->open, value, row->close};
    return pushPending(pXML, entry);
}

// An array for `count` entries, or null for none; `ok` turns false when
// memory runs out.
static void *exactArray(int count, size_t entrySize, bool *ok)
{
    if (count == 0)
        return nullptr;
    void *array = malloc((size_t)count * entrySize);
    if (!array)
        *ok = false;
    return array;
}

// Moves the entries pending since `base` into the element's arrays, which
// then hold exactly their counts (arraysTrimmed). When memory runs out the
// entries are released and the element stays empty.
static bool settleElement(ElementData *e, ParseState *pXML, size_t base)
{
    PendingEntry *entries = pXML->pending.entries + base;
    const size_t total = pXML->pending.count - base;
    pXML->pending.count = base;
    int counts[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < total; i++)
        counts[entries[i].kind]++;

    bool ok = true;
    e->children = (ElementData **)exactArray(counts[CONTENT_CHILD], sizeof(ElementData *), &ok);
    e->texts = (char **)exactArray(counts[CONTENT_TEXT], sizeof(char *), &ok);
    e->clears = (ClearEntry *)exactArray(counts[CONTENT_CLEAR], sizeof(ClearEntry), &ok);
    e->attributes = (AttributeEntry *)exactArray(counts[CONTENT_ATTRIBUTE], sizeof(AttributeEntry), &ok);
    e->order = (int *)exactArray((int)total, sizeof(int), &ok);
    e->arraysTrimmed = 1;
    if (!ok)
    {
        free(e->children);
        free(e->texts);
        free(e->clears);
        free(e->attributes);
        free(e->order);
        e->children = nullptr;
        e->texts = nullptr;
        e->clears = nullptr;
        e->attributes = nullptr;
        e->order = nullptr;
        releasePending(entries, total);
        return false;
    }

    for (size_t i = 0; i < total; i++)
    {
        const PendingEntry &entry = entries[i];
        int index = 0;
        switch (entry.kind)
        {
        case CONTENT_CHILD:
            index = e->childCount++;
            e->children[index] = entry.child;
            break;
        case CONTENT_ATTRIBUTE:
            index = e->attributeCount++;
            e->attributes[index] = entry.attribute;
            break;
        case CONTENT_TEXT:
            index = e->textCount++;
            e->texts[index] = entry.text;
            break;
        case CONTENT_CLEAR:
            index = e->clearCount++;
            e->clears[index] = entry.clear;
            break;
        }
        e->order[i] = contentOrderEntry(entry.kind, index);
    }
    return true;
}

// Stores the text run from `runStart` up to `runEnd`, if one is pending.
static bool storeRun(ParseState *pXML, const char *&runStart, const char *runEnd)
{
    if (!runStart)
        return true;
    int length = (int)(runEnd - runStart);
    trimTrailingWhitespace(runStart, &length);
    char *value = unescapeEntities(runStart, length);
    const char *start = runStart;
    runStart = nullptr;
    if (value == UNESCAPE_UNKNOWN_ENTITY)
        return failParse(pXML, PARSE_ERR_UNKNOWN_ENTITY, start + length);
    if (!pushText(pXML, value))
        return failOutOfMemory(pXML);
    return true;
}

// Notes a repair of an element whose name starts at `place` and which the
// candidates `around` enclose. Repairs are rare, so the log grows only when
// one is met.
static bool noteRepair(ParseState *pXML, ParseRepair kind, const char *place, RequiredCandidates around)
{
    RepairLog &log = pXML->repairs;
    if (log.count == log.capacity)
    {
        const size_t capacity = log.capacity ? log.capacity * 2 : 8;
        RepairSeen *grown = (RepairSeen *)realloc(log.entries, capacity * sizeof(RepairSeen));
        if (!grown)
            return failOutOfMemory(pXML);
        log.entries = grown;
        log.capacity = capacity;
    }
    log.entries[log.count++] = {kind, place - pXML->text, around};
    return true;
}

static bool parseClearSection(ParseState *pXML, ElementData *element, const ClearTagPair *row)
{
    const char *start = pXML->text + pXML->index;
    const char *end = strstr(start, row->close);
    if (!end)
    {
        // The text ends inside the section, and so inside its element.
        pXML->sectionCutOff = true;
        pXML->openAtEnd = element;
        return failParse(pXML, PARSE_ERR_UNMATCHED_END_TAG, nullptr);
    }
    pXML->index = (end - pXML->text) + (ptrdiff_t)row->closeLength;
    if (!pushClear(pXML, copyRange(start, (int)(end - start)), row))
        return failOutOfMemory(pXML);
    return true;
}

static bool parseElement(ElementData *element, ParseState *pXML);

enum ChildOutcome
{
    CHILD_FAILED,     // an error, or the end of the text inside the child
    ELEMENT_CLOSED,   // an end tag closed the child and this element
    CONTINUE_CONTENT
};

// Stores an attribute of the tag being read: its name, and its value token,
// a word or a quoted token with its quotes. In a declaration a "?" that ends
// the value belongs to the closing "?>".
static bool storeAttribute(ParseState *pXML, const ElementData *element, const char *name, int nameLength,
                           const char *token, int length, TokenKind kind)
{
    if (element->isDeclaration && token[length - 1] == '?')
        length--;
    if (kind == TOKEN_QUOTED)
    {
        token++;
        length -= 2;
    }
    const bool plain = kind == TOKEN_QUOTED && !pXML->quotedHasAmpersand;
    char *value = plain ? copyRange(token, length) : unescapeEntities(token, length);
    if (value == UNESCAPE_UNKNOWN_ENTITY)
        return failParse(pXML, PARSE_ERR_UNKNOWN_ENTITY, nullptr);
    if (!value)
        return failOutOfMemory(pXML);
    if (!pushAttribute(pXML, duplicateString(name, nameLength), value))
        return failOutOfMemory(pXML);
    return true;
}

// Tells the element listener where `element`'s name starts.
static void tellElementStarted(ParseState *pXML, const ElementData *element, const char *name)
{
    TextPlaceCursor &cursor = pXML->placeCursor;
    if (!cursor.counted)
        cursor.counted = cursor.lineStart = pXML->text;
    for (const char *p; (p = (const char *)memchr(cursor.counted, '\n', (size_t)(name - cursor.counted))) != nullptr;)
    {
        cursor.line++;
        cursor.counted = cursor.lineStart = p + 1;
    }
    cursor.counted = name;
    pXML->elementListener->started(pXML->elementListener->context, element, cursor.line,
                                   (int)(name - cursor.lineStart) + 1);
}

// Reads the name after "<" or "<?", appends the child and parses it.
static ChildOutcome parseChild(ElementData *element, ParseState *pXML, TokenKind opener)
{
    TokenKind kind;
    int length;
    const ClearTagPair *row;
    const char *name = nextToken(pXML, &kind, &length, &row);
    const bool declaration = opener == TOKEN_DECLARATION_OPEN;
    // "<?xml?>": the "?" belongs to the closing "?>", not to the name, or the
    // name would grow by a "?" on every save.
    if (kind == TOKEN_WORD && declaration && name[length] == '>' && name[length - 1] == '?')
        length--;
    if (kind != TOKEN_WORD || length == 0 || !isWritableElementName(name, length, declaration))
    {
        failParse(pXML, PARSE_ERR_START_TAG_NAME, nullptr);
        return CHILD_FAILED;
    }
    if (pXML->depth >= MAX_NESTING_DEPTH)
    {
        failParse(pXML, PARSE_ERR_TOO_DEEP, name + length);
        return CHILD_FAILED;
    }

    ElementData *child = pushChild(pXML, element, duplicateString(name, length), declaration);
    if (!child)
    {
        failOutOfMemory(pXML);
        return CHILD_FAILED;
    }
    if (pXML->elementListener)
        tellElementStarted(pXML, child, name);
    const RequiredCandidates around = pXML->candidates;
    if (declaration && !noteRepair(pXML, PARSE_REPAIR_NESTED_DECLARATION, name, around))
        return CHILD_FAILED;
    if (!around.outermost)
    {
        if (declaration)
            pXML->candidates.declarations++;
        else
            pXML->candidates.outermost = child;
    }
    pXML->depth++;
    bool closed = parseElement(child, pXML);
    pXML->depth--;
    pXML->candidates = around;
    if (!closed)
        return CHILD_FAILED;
    if (!pXML->pendingEndTagLength)
        return CONTINUE_CONTENT;
    // Closed by an end tag of another name: one that an enclosing element
    // may match. (A declaration never has an end tag of its own.)
    if (!declaration && !noteRepair(pXML, PARSE_REPAIR_UNCLOSED_ELEMENT, name, around))
        return CHILD_FAILED;
    if (!element->name)
    {
        failParse(pXML, PARSE_ERR_UNMATCHED_END_TAG, nullptr);
        return CHILD_FAILED;
    }
    if (!element->isDeclaration && tagNameMatches(element->name, pXML->pendingEndTag))
        pXML->pendingEndTagLength = 0;
    return ELEMENT_CLOSED; // a pending end tag is left for the enclosing element
}

// The text ended inside `element`: it and its ancestors stay open.
static bool textEndedInside(const ElementData *element, ParseState *pXML)
{
    if (!pXML->openAtEnd)
        pXML->openAtEnd = element;
    return false;
}

enum StartTag
{
    START_TAG_FAILED, // an error, or the end of the text inside the tag
    START_TAG_EMPTY,  // "/>": the element is complete
    START_TAG_OPEN    // ">": the content follows
};

static StartTag failStartTag(ParseState *pXML, ParseError error)
{
    failParse(pXML, error, nullptr);
    return START_TAG_FAILED;
}

// Reads the attributes of the start tag whose name has been read, up to its
// ">" or "/>". An attribute is a name, alone or with "=" and a value.
static StartTag readStartTag(ElementData *element, ParseState *pXML)
{
    enum Expecting
    {
        EXPECT_NAME,
        HAVE_NAME, // a name, which "=" and a value may follow
        EXPECT_VALUE
    };
    Expecting expecting = EXPECT_NAME;
    const char *pendingName = nullptr;
    int pendingNameLength = 0;
    for (;;)
    {
        TokenKind kind;
        int length;
        const ClearTagPair *row = nullptr;
        const char *token = nextToken(pXML, &kind, &length, &row);
        if (kind == TOKEN_END)
        {
            textEndedInside(element, pXML);
            return START_TAG_FAILED;
        }
        // A declaration is never closed by its own tag: what follows is its
        // content, as the written "?>" will say when it is read again.
        if (kind == TOKEN_EMPTY_CLOSE && element->isDeclaration)
            kind = TOKEN_TAG_CLOSE;
        if (kind == TOKEN_WORD && expecting != EXPECT_VALUE && !isWritableName(token, length))
            return failStartTag(pXML, PARSE_ERR_UNEXPECTED_TOKEN);
        switch (expecting)
        {
        case EXPECT_NAME:
            if (kind == TOKEN_WORD)
            {
                int valueLength;
                const char *value = quotedValueAfterName(pXML, &valueLength);
                if (value)
                {
                    if (!storeAttribute(pXML, element, token, length, value, valueLength, TOKEN_QUOTED))
                        return START_TAG_FAILED;
                    break;
                }
                pendingName = token;
                pendingNameLength = length;
                expecting = HAVE_NAME;
            }
            else if (kind == TOKEN_TAG_CLOSE)
                return START_TAG_OPEN;
            else if (kind == TOKEN_EMPTY_CLOSE)
                return START_TAG_EMPTY;
            else
                return failStartTag(pXML, PARSE_ERR_UNEXPECTED_TOKEN);
            break;
        case HAVE_NAME:
            if (kind == TOKEN_WORD)
            {
                if (!pushAttribute(pXML, duplicateString(pendingName, pendingNameLength), nullptr))
                    return failStartTag(pXML, PARSE_ERR_OUT_OF_MEMORY);
                pendingName = token;
                pendingNameLength = length;
            }
            else if (kind == TOKEN_EQUALS)
                expecting = EXPECT_VALUE;
            else if (kind == TOKEN_TAG_CLOSE || kind == TOKEN_EMPTY_CLOSE)
            {
                // The "?" of "?>" is no part of the name, which must read back without it.
                if (element->isDeclaration && pendingName[pendingNameLength - 1] == '?')
                {
                    pendingNameLength--;
                    if (pendingNameLength > 0 && !isWritableName(pendingName, pendingNameLength))
                        return failStartTag(pXML, PARSE_ERR_UNEXPECTED_TOKEN);
                }
                if (pendingNameLength > 0 &&
                    !pushAttribute(pXML, duplicateString(pendingName, pendingNameLength), nullptr))
                    return failStartTag(pXML, PARSE_ERR_OUT_OF_MEMORY);
                return kind == TOKEN_EMPTY_CLOSE ? START_TAG_EMPTY : START_TAG_OPEN;
            }
            else
                return failStartTag(pXML, PARSE_ERR_UNEXPECTED_TOKEN);
            break;
        case EXPECT_VALUE:
            if (kind != TOKEN_WORD && kind != TOKEN_QUOTED)
                return failStartTag(pXML, PARSE_ERR_UNEXPECTED_TOKEN);
            if (!storeAttribute(pXML, element, pendingName, pendingNameLength, token, length, kind))
                return START_TAG_FAILED;
            expecting = EXPECT_NAME;
            break;
        }
    }
}

// Reads the name and ">" of an end tag whose "</" has been read. One that
// does not close `element` is left pending for the element that it names.
static bool readEndTag(const ElementData *element, ParseState *pXML)
{
    TokenKind kind;
    int nameLength, length;
    const ClearTagPair *row;
    const char *name = nextToken(pXML, &kind, &nameLength, &row);
    if (kind != TOKEN_WORD)
        return failParse(pXML, PARSE_ERR_END_TAG_NAME, nullptr);
    nextToken(pXML, &kind, &length, &row);
    if (kind != TOKEN_TAG_CLOSE)
        return failParse(pXML, PARSE_ERR_END_TAG_NAME, nullptr);
    // A declaration ends only with an element that encloses it.
    if (element->isDeclaration || !tagNameMatches(element->name, name))
    {
        pXML->pendingEndTag = name;
        pXML->pendingEndTagLength = nameLength;
    }
    return true;
}

// Reads the content of `element` up to an end tag: text runs, children and
// clear sections. False on an error and at the end of the text.
static bool readContent(ElementData *element, ParseState *pXML)
{
    const char *runStart = nullptr; // the text run being read, not yet stored
    for (;;)
    {
        TokenKind kind;
        int length;
        const ClearTagPair *row = nullptr;
        const char *token = nextToken(pXML, &kind, &length, &row);
        switch (kind)
        {
        case TOKEN_END:
            return textEndedInside(element, pXML);
        case TOKEN_WORD:
        case TOKEN_QUOTED:
        case TOKEN_EQUALS:
            if (!runStart)
                runStart = token;
            break;
        case TOKEN_TAG_OPEN:
        case TOKEN_DECLARATION_OPEN:
        {
            if (!storeRun(pXML, runStart, token))
                return false;
            ChildOutcome outcome = parseChild(element, pXML, kind);
            if (outcome == CHILD_FAILED)
                return false;
            if (outcome == ELEMENT_CLOSED)
                return true;
            break;
        }
        case TOKEN_END_TAG_OPEN:
            // A stray end tag ends the document's text, as its end does: text
            // left in the unnamed root there could not be read back.
            if (!element->name)
                runStart = nullptr;
            if (!storeRun(pXML, runStart, token))
                return false;
            return readEndTag(element, pXML);
        case TOKEN_TAG_CLOSE:
        case TOKEN_EMPTY_CLOSE:
            return failParse(pXML, PARSE_ERR_UNEXPECTED_TOKEN, nullptr);
        case TOKEN_CLEAR_OPEN:
            if (!storeRun(pXML, runStart, token))
                return false;
            if (!parseClearSection(pXML, element, row))
                return false;
            break;
        }
    }
}

// Reads an element after its name, or the unnamed root: true when an end
// tag closed it, or its own "/>".
static bool readElement(ElementData *element, ParseState *pXML)
{
    if (pXML->first)
        pXML->first = 0;
    else
    {
        switch (readStartTag(element, pXML))
        {
        case START_TAG_FAILED:
            return false;
        case START_TAG_EMPTY:
            return true;
        case START_TAG_OPEN:
            break;
        }
    }
    return readContent(element, pXML);
}

// Reads the element and gives it what it holds, closed or not: a tree the
// parse leaves behind is whole, also after an error.
static bool parseElement(ElementData *element, ParseState *pXML)
{
    const size_t base = pXML->pending.count;
    const bool closed = readElement(element, pXML);
    if (!settleElement(element, pXML, base))
        return failOutOfMemory(pXML);
    return closed;
}

static void computeLineColumn(const char *lpXML, ptrdiff_t offset, ParseReport *pResults)
{
    assert(lpXML && pResults);
    int line = 1;
    const char *lineStart = lpXML;
    const char *end = lpXML + offset;
    for (const char *p = lpXML; (p = (const char *)memchr(p, '\n', (size_t)(end - p))) != nullptr; p++)
    {
        line++;
        lineStart = p + 1;
    }
    pResults->line = line;
    pResults->column = (int)(end - lineStart) + 1;
}

static void setReport(ParseReport *report, ParseError error)
{
    if (!report)
        return;
    report->error = error;
    report->line = 0;
    report->column = 0;
}

// The required element at the top level, or inside a top-level declaration.
static ElementHandle findRequiredTag(const ElementHandle &root, const char *requiredTag)
{
    ElementHandle current = root;
    int i = 0;
    while (i < current.childCount())
    {
        ElementHandle c = current.childAt(i);
        if (namesEqual(c.elementName(), requiredTag))
            return c;
        if (c.isDeclaration())
        {
            current = c;
            i = 0;
        }
        else
            i++;
    }
    return emptyHandle;
}

// Whether `element` was still open when the text ended: it is the innermost
// element open there, or one of its ancestors.
static bool leftOpenAtEnd(const ElementData *element, const ParseState *state)
{
    for (const ElementData *open = state->openAtEnd; open; open = open->parent)
        if (open == element)
            return true;
    return false;
}

static void setReportAt(ParseReport *report, ParseError error, const char *text, ptrdiff_t index)
{
    if (!report)
        return;
    report->error = error;
    computeLineColumn(text, index, report);
}

// Whether the repaired element lies inside `found`, below it. `found` is a
// candidate (findRequiredTag); `declarationsAbove` counts its ancestors but
// the root, all of them declarations of the chain.
static bool repairInside(const RepairSeen *repair, const ElementData *found, int declarationsAbove)
{
    if (!found->isDeclaration)
        return repair->around.outermost == found;
    // A declaration of the chain encloses whatever has more of the chain's
    // declarations around it than it has itself.
    return repair->around.declarations > declarationsAbove;
}

static int compareRepairOffsets(const void *a, const void *b)
{
    const ptrdiff_t x = ((const RepairSeen *)a)->offset, y = ((const RepairSeen *)b)->offset;
    return (x > y) - (x < y);
}

// Counts the repairs inside `found` into the report and tells the listener
// of each, in the order of the text. Lines are counted in one sweep.
static void reportRepairsInside(const ElementData *found, RepairLog *log, const char *text, ParseReport *report)
{
    int declarationsAbove = 0;
    for (const ElementData *e = found->parent; e && e->parent; e = e->parent)
        declarationsAbove++;
    size_t inside = 0;
    for (size_t i = 0; i < log->count; i++)
        if (repairInside(&log->entries[i], found, declarationsAbove))
            log->entries[inside++] = log->entries[i];
    // With no repair the log has no array at all, which qsort may not be given.
    if (inside > 1)
        qsort(log->entries, inside, sizeof(RepairSeen), compareRepairOffsets);
    report->repairCount = (int)(inside < (size_t)INT_MAX ? inside : (size_t)INT_MAX);
    int line = 1;
    const char *lineStart = text, *counted = text;
    for (size_t i = 0; i < inside; i++)
    {
        const char *place = text + log->entries[i].offset;
        for (const char *p; (p = (const char *)memchr(counted, '\n', (size_t)(place - counted))) != nullptr;)
        {
            line++;
            counted = lineStart = p + 1;
        }
        counted = place;
        const ParseRepairPlace repair = {log->entries[i].kind, line, (int)(place - lineStart) + 1};
        if (i == 0)
            report->firstRepair = repair;
        if (report->repairListener && report->repairListener->repaired)
            report->repairListener->repaired(report->repairListener->context, &repair);
    }
}

// The encoding named by the "<?xml ...?>" declaration that holds `found`.
static void reportDeclaredEncoding(const ElementData *found, ParseReport *report)
{
    report->declaredEncoding[0] = 0;
    for (const ElementData *e = found->parent; e; e = e->parent)
    {
        if (!e->isDeclaration || !namesEqual(e->name, "xml"))
            continue;
        const AttributeEntry *encoding = findAttribute((ElementData *)e, "encoding", nullptr);
        if (encoding && encoding->value && strlen(encoding->value) < DECLARED_ENCODING_CAPACITY)
            strcpy(report->declaredEncoding, encoding->value);
        return;
    }
}

// What a successful parse says besides its tree.
static void reportFound(const ElementData *found, ParseState *state, ParseReport *report)
{
    if (!report)
        return;
    report->error = PARSE_ERR_NONE;
    report->repairCount = 0;
    report->firstRepair = {PARSE_REPAIR_NONE, 0, 0};
    report->declaredEncoding[0] = 0;
    if (!found)
        return;
    reportRepairsInside(found, &state->repairs, state->text, report);
    reportDeclaredEncoding(found, report);
}

// Whether the loader's required element was still open where the text ends,
// as in a file cut off: inside the element itself or inside a clear section.
static bool requiredLeftOpen(const ElementHandle &found, const ParseState *state)
{
    return !found.isNull() && !found.isDeclaration() && leftOpenAtEnd(found.record(), state);
}

// parseDocumentText, and for the loader also the refusal of a required
// element that the end of the text left open.
static ElementHandle parseWholeText(const char *text, const char *requiredTag, ParseReport *report,
                                    bool refuseOpenAtEnd)
{
    if (!text)
    {
        setReport(report, PARSE_ERR_NO_ELEMENTS);
        return emptyHandle;
    }
    ElementHandle root = ElementHandle::adopt(createElement(nullptr, nullptr, 0));
    if (root.isNull())
    {
        setReport(report, PARSE_ERR_OUT_OF_MEMORY);
        return emptyHandle;
    }
    ParseState state;
    state.text = text;
    state.elementListener = report ? report->elementListener : nullptr;
    parseElement(root.record(), &state);
    free(state.pending.entries);
    const bool required = requiredTag && *requiredTag;
    ElementHandle found = required && state.error == PARSE_ERR_NONE ? findRequiredTag(root, requiredTag) : root;

    if (state.error == PARSE_ERR_OUT_OF_MEMORY)
        setReport(report, PARSE_ERR_OUT_OF_MEMORY);
    else if (state.sectionCutOff && refuseOpenAtEnd && required &&
             requiredLeftOpen(findRequiredTag(root, requiredTag), &state))
        setReportAt(report, PARSE_ERR_UNEXPECTED_END, text, (ptrdiff_t)strlen(text));
    else if (state.error != PARSE_ERR_NONE)
        setReportAt(report, state.error, text, state.index);
    else if (found.isNull())
        setReport(report, PARSE_ERR_TAG_NOT_FOUND);
    else if (refuseOpenAtEnd && required && requiredLeftOpen(found, &state))
        setReportAt(report, PARSE_ERR_UNEXPECTED_END, text, (ptrdiff_t)strlen(text));
    else
    {
        reportFound(required ? found.record() : nullptr, &state, report);
        free(state.repairs.entries);
        return found;
    }
    free(state.repairs.entries);
    return emptyHandle;
}

ElementHandle parseDocumentText(const char *text, const char *requiredTag, ParseReport *report)
{
    return parseWholeText(text, requiredTag, report, false);
}

const char *parseErrorMessage(int code)
{
    // No default: the compiler names a code that has no message.
    switch ((ParseError)code)
    {
    case PARSE_ERR_NONE: return "No error";
    case PARSE_ERR_NO_DATA: return "No XML data";
    case PARSE_ERR_FIRST_TOKEN: return "First token not start tag";
    case PARSE_ERR_START_TAG_NAME: return "Missing start tag name";
    case PARSE_ERR_END_TAG_NAME: return "Missing end tag name";
    case PARSE_ERR_QUOTE: return "Unmatched quote";
    case PARSE_ERR_UNMATCHED_END_TAG: return "Unmatched end tag";
    case PARSE_ERR_UNEXPECTED_TOKEN: return "Unexpected token found";
    case PARSE_ERR_INVALID_TAG: return "Invalid tag found";
    case PARSE_ERR_NO_ELEMENTS: return "No elements found";
    case PARSE_ERR_FILE_NOT_FOUND: return "File not found";
    case PARSE_ERR_TAG_NOT_FOUND: return "First Tag not found";
    case PARSE_ERR_UNKNOWN_ENTITY: return "Unknown entity";
    case PARSE_ERR_TOO_DEEP: return "Nesting too deep";
    case PARSE_ERR_OUT_OF_MEMORY: return "Out of memory";
    case PARSE_ERR_UNEXPECTED_END: return "Unexpected end of text";
    case PARSE_ERR_NUL_CHARACTER: return "NUL character in text";
    case PARSE_ERR_UTF32: return "UTF-32 text is not supported";
    // Lower case: the editor has always shown it so, in parentheses.
    case PARSE_ERR_NOT_REGULAR_FILE: return "not a regular file";
    }
    return "Unknown";
}

const char *parseRepairMessage(int kind)
{
    switch ((ParseRepair)kind)
    {
    case PARSE_REPAIR_NONE: return "No repair";
    case PARSE_REPAIR_UNCLOSED_ELEMENT: return "Element without end tag";
    case PARSE_REPAIR_NESTED_DECLARATION: return "Declaration inside the document, holding what follows it";
    }
    return "Unknown";
}

// ================================================================ serializer

// The counting and the writing pass run the same code: with no output
// position the sink only counts.
struct Sink
{
    char *out;
    size_t length;

    void put(const char *text, size_t n)
    {
        if (out)
            memcpy(out + length, text, n);
        length += n;
    }
    void put(char c)
    {
        if (out)
            out[length] = c;
        length++;
    }
    void tabs(int count)
    {
        if (out)
            memset(out + length, '\t', (size_t)count);
        length += (size_t)count;
    }
    void escaped(const char *text)
    {
        length += out ? escapeInto(out + length, text) : escapedLength(text);
    }
    void lineBreak(bool formatted)
    {
        if (formatted)
            put('\n');
    }
};

static inline bool isEmptyString(const char *s)
{
    return !s || !*s;
}

static bool spellsClearSectionOpener(const char *name)
{
    size_t length = strlen(name);
    for (const ClearTagPair *row = clearTagTable; row->open; row++)
        if (row->openLength == length + 2 && row->open[length + 1] == '>' &&
            equalsIgnoringCase(name, row->open + 1, length))
            return true;
    return false;
}

// Attributes without a name are left out.
static void writeAttributes(const ElementData *pEntry, Sink &sink)
{
    for (int i = 0; i < pEntry->attributeCount; i++)
    {
        const AttributeEntry &attribute = pEntry->attributes[i];
        if (isEmptyString(attribute.name))
            continue;
        sink.put(' ');
        sink.put(attribute.name, strlen(attribute.name));
        // XML gives every attribute of an element a value: an empty one
        // is written as "", or other readers refuse the file. Only the
        // pseudo-attributes of a declaration may stand bare.
        if (pEntry->isDeclaration && isEmptyString(attribute.value))
            continue;
        sink.put("=\"", 2);
        if (attribute.value)
            sink.escaped(attribute.value);
        sink.put('"');
    }
}

// "<name attributes" and how the tag ends: "?>" for a declaration, ">"
// before content; an empty element's "/>" is left to writeEndTag.
static void writeStartTag(const ElementData *pEntry, Sink &sink, int indent, bool hasContent)
{
    const bool formatted = indent != UNFORMATTED;
    if (formatted)
        sink.tabs(indent);
    sink.put('<');
    if (pEntry->isDeclaration)
        sink.put('?');
    sink.put(pEntry->name, strlen(pEntry->name));
    writeAttributes(pEntry, sink);
    if (pEntry->isDeclaration)
    {
        sink.put("?>", 2);
        sink.lineBreak(formatted);
    }
    else if (hasContent)
    {
        // An element named like a clear-section opener ("<PRE>") keeps a
        // blank before ">", so that it is read back as an element.
        if (pEntry->attributeCount == 0 && spellsClearSectionOpener(pEntry->name))
            sink.put(' ');
        sink.put('>');
        sink.lineBreak(formatted);
    }
}

// A text of the element written at `indent`, one level deeper when formatted.
static void writeText(const char *text, Sink &sink, int indent)
{
    if (!*text)
        return;
    const bool formatted = indent != UNFORMATTED;
    if (formatted)
        sink.tabs(indent + 1);
    sink.escaped(text);
    sink.lineBreak(formatted);
}

// A clear section of the element written at `indent`, exactly as it was read.
static void writeClear(const ClearEntry &clear, Sink &sink, int indent)
{
    const bool formatted = indent != UNFORMATTED;
    if (formatted && !isEmptyString(clear.openTag))
        sink.tabs(indent + 1);
    if (!isEmptyString(clear.openTag))
        sink.put(clear.openTag, strlen(clear.openTag));
    if (!isEmptyString(clear.value))
        sink.put(clear.value, strlen(clear.value));
    if (!isEmptyString(clear.closeTag))
        sink.put(clear.closeTag, strlen(clear.closeTag));
    sink.lineBreak(formatted);
}

// "</name>" after content, or "/>" for an element without any.
static void writeEndTag(const ElementData *pEntry, Sink &sink, int indent, bool hasContent)
{
    const bool formatted = indent != UNFORMATTED;
    if (hasContent)
    {
        if (formatted)
            sink.tabs(indent);
        sink.put("</", 2);
        sink.put(pEntry->name, strlen(pEntry->name));
        sink.put('>');
    }
    else
        sink.put("/>", 2);
    sink.lineBreak(formatted);
}

// The element, its content in the order it was read (attributes are written
// with the start tag), and its end tag. The unnamed root writes its content only.
static void writeElement(const ElementData *pEntry, Sink &sink, int indent)
{
    assert(pEntry);
    const bool named = !isEmptyString(pEntry->name);
    const bool hasContent = pEntry->childCount + pEntry->textCount + pEntry->clearCount > 0;
    if (named)
        writeStartTag(pEntry, sink, indent, hasContent);
    const int childIndent = indent != UNFORMATTED && named ? indent + 1 : indent;
    const int total = contentTotal(pEntry);
    for (int i = 0; i < total; i++)
    {
        int index;
        switch (contentOrderKind(pEntry->order[i], &index))
        {
        case CONTENT_CHILD:
            writeElement(pEntry->children[index], sink, childIndent);
            break;
        case CONTENT_ATTRIBUTE:
            break;
        case CONTENT_TEXT:
            writeText(pEntry->texts[index], sink, indent);
            break;
        case CONTENT_CLEAR:
            writeClear(pEntry->clears[index], sink, indent);
            break;
        }
    }
    if (named && !pEntry->isDeclaration)
        writeEndTag(pEntry, sink, indent, hasContent);
}

// Lengths are size_t from end to end: the tabs of a deep tree make a text
// many times longer than the file it was read from (a 17 MB file nested 998
// deep gives more than 4 GiB). A count cannot wrap a size_t: every byte
// counted stands for a tree record's string or for at most
// MAX_NESTING_DEPTH + 2 tabs and marks around it.
size_t serializeElement(const ElementData *pEntry, char *output, int indent)
{
    assert(pEntry);
    Sink sink = {output, 0};
    writeElement(pEntry, sink, indent);
    return sink.length;
}

static size_t memoryForOneBlock(void); // the loader's probes, in the files section

static size_t serializedTextLimitSet = 0; // 0: what memoryForOneBlock allows

void setSerializedTextLimit(size_t limit)
{
    serializedTextLimitSet = limit;
}

static size_t serializedTextLimit(void)
{
    if (serializedTextLimitSet)
        return serializedTextLimitSet;
    return memoryForOneBlock();
}

char *ElementHandle::serializeTree(int formatted, size_t *length) const
{
    if (length)
        *length = 0;
    if (!d)
        return nullptr;
    const int indent = formatted ? 0 : UNFORMATTED;
    size_t cbStr = serializeElement(d, nullptr, indent);
    assert(cbStr);
    if (cbStr >= serializedTextLimit())
        return nullptr;
    char *text = (char *)malloc(cbStr + 1);
    if (!text)
        return nullptr;
    serializeElement(d, text, indent);
    text[cbStr] = 0;
    if (length)
        *length = cbStr;
    return text;
}

// ================================================================ files

// Read with plain system calls into a buffer on the stack: the serializer
// asks too, and an allocation here would be one it did not count on.
static size_t systemAvailableMemory(void)
{
    int fd = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return SIZE_MAX;
    char buffer[8192];
    ssize_t got = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (got <= 0)
        return SIZE_MAX;
    buffer[got] = 0;
    const char *line = strstr(buffer, "MemAvailable:");
    unsigned long long kilobytes;
    if (!line || sscanf(line, "MemAvailable: %llu kB", &kilobytes) != 1)
        return SIZE_MAX;
    return kilobytes > SIZE_MAX / 1024 ? SIZE_MAX : (size_t)(kilobytes * 1024);
}

static size_t systemAddressSpaceLimit(void)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > SIZE_MAX)
        return SIZE_MAX;
    return (size_t)limit.rlim_cur;
}

static const LoaderMemoryProbes systemMemoryProbes = {systemAvailableMemory, systemAddressSpaceLimit};
static const LoaderMemoryProbes *memoryProbes = &systemMemoryProbes;

void setLoaderMemoryProbes(const LoaderMemoryProbes *probes)
{
    memoryProbes = probes ? probes : &systemMemoryProbes;
}

// Linux overcommits: a block too large for the machine would not fail its
// allocation but end the process when it is filled. So what would not fit
// is refused beforehand, by what the probes say is left.
static size_t memoryForOneBlock(void)
{
    size_t limit = memoryProbes->availableMemory();
    size_t addressSpace = memoryProbes->addressSpaceLimit();
    if (addressSpace < limit)
        limit = addressSpace;
    return limit < (size_t)PTRDIFF_MAX ? limit : (size_t)PTRDIFF_MAX;
}

static bool treeWouldFit(size_t fileBytes)
{
    return fileBytes <= memoryForOneBlock() / LOADED_TREE_BYTES_PER_FILE_BYTE;
}

// How a read of the whole file ended.
enum ReadOutcome
{
    READ_DONE,
    READ_FAILED,     // cannot be opened or read: errno says why
    READ_TOO_LARGE,  // its tree would not fit in memory
    READ_NOT_REGULAR // not a regular file, where only those are read
};

// Reads from `file` until its end into a malloc'd, NUL-terminated buffer
// that starts with room for `expected` bytes and doubles as needed (a pipe
// says nothing of its size, and a file may grow while it is read).
static ReadOutcome readUntilEnd(FILE *file, size_t expected, char **bytes, size_t *size)
{
    size_t capacity = expected + 1;
    char *buffer = (char *)malloc(capacity);
    size_t used = 0;
    for (;;)
    {
        if (!buffer)
            return READ_TOO_LARGE;
        used += fread(buffer + used, 1, capacity - 1 - used, file);
        // A full buffer may have met the end exactly: one more byte tells.
        int next = used < capacity - 1 || ferror(file) ? EOF : fgetc(file);
        if (ferror(file))
        {
            int reason = errno;
            free(buffer);
            errno = reason;
            return READ_FAILED;
        }
        if (next == EOF)
            break;
        char *grown = treeWouldFit(capacity * 2) ? (char *)realloc(buffer, capacity * 2) : nullptr;
        if (!grown)
        {
            free(buffer);
            return READ_TOO_LARGE;
        }
        buffer = grown;
        capacity *= 2;
        buffer[used++] = (char)next;
    }
    buffer[used] = 0;
    *bytes = buffer;
    *size = used;
    return READ_DONE;
}

// Closes a descriptor that failed to become a file to read, keeping errno.
static ReadOutcome closeUnread(int fd, ReadOutcome outcome)
{
    int reason = errno;
    close(fd);
    errno = reason;
    return outcome;
}

// Opens a regular file for reading without waiting: opening a named pipe
// would wait for a writer, and a device may never answer. What opened is
// looked at before anything is read from it.
static ReadOutcome openRegularFile(const char *path, FILE **file, struct stat *status)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return READ_FAILED;
    if (fstat(fd, status) != 0)
        return closeUnread(fd, READ_FAILED);
    if (!S_ISREG(status->st_mode))
        return closeUnread(fd, READ_NOT_REGULAR);
    // Reads wait again, as in a file opened the usual way: a network file
    // system may honour the flag for a regular file too.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return closeUnread(fd, READ_FAILED);
    *file = fdopen(fd, "rb");
    return *file ? READ_DONE : closeUnread(fd, READ_FAILED);
}

// Reads the whole file: a regular one, or, where `files` lets it, anything
// else that opens for reading, such as a pipe.
// `status` receives the file's status as it was opened.
static ReadOutcome readWholeFile(const char *path, LoadableFiles files, char **bytes, size_t *size,
                                 struct stat *status)
{
    FILE *file = nullptr;
    if (files == LOAD_REGULAR_FILES)
    {
        ReadOutcome opened = openRegularFile(path, &file, status);
        if (opened != READ_DONE)
            return opened;
    }
    else if (!(file = fopen(path, "rb")))
        return READ_FAILED;
    size_t expected = 64 * 1024;
    if (fstat(fileno(file), status) == 0 && S_ISREG(status->st_mode))
        expected = (size_t)status->st_size;
    ReadOutcome outcome = treeWouldFit(expected) ? readUntilEnd(file, expected, bytes, size) : READ_TOO_LARGE;
    int reason = errno;
    fclose(file);
    errno = reason;
    return outcome;
}

static void setFileReport(ParseReport *report, ParseError error, int systemError)
{
    setReport(report, error);
    if (report)
        report->systemError = systemError;
}

// UTF-32 starts with one of these byte-order marks. (FF FE 00 00 would
// otherwise read as UTF-16 whose second character is a NUL.)
static bool startsWithUtf32Mark(const unsigned char *bytes, size_t size)
{
    static const unsigned char littleEndian[] = {0xFF, 0xFE, 0x00, 0x00};
    static const unsigned char bigEndian[] = {0x00, 0x00, 0xFE, 0xFF};
    return size >= 4 && (memcmp(bytes, littleEndian, 4) == 0 || memcmp(bytes, bigEndian, 4) == 0);
}

// The text in UTF-8: `*text` stays the bytes as they are, or becomes a copy
// converted from UTF-16, which `*converted` then owns. False when memory runs
// out.
static bool textInUtf8(const char **text, size_t *size, char **converted)
{
    *converted = nullptr;
    Utf16Kind kind = detectUtf16((const unsigned char *)*text, *size);
    if (kind == UTF16_NONE)
        return true;
    size_t units = *size / 2;
    *converted = (char *)malloc(utf16ToUtf8Capacity(units));
    if (!*converted)
        return false;
    *size = convertUtf16ToUtf8((const unsigned char *)*text, units, kind, *converted);
    *text = *converted;
    return true;
}

// What the loader does with the bytes it has read, whose tree fits.
static ElementHandle loadReadBytes(const char *bytes, size_t size, const char *requiredTag,
                                   ParseReport *report, int *textIsUtf8)
{
    if (startsWithUtf32Mark((const unsigned char *)bytes, size))
    {
        setFileReport(report, PARSE_ERR_UTF32, 0);
        return emptyHandle;
    }
    const char *text = bytes;
    char *converted;
    if (!textInUtf8(&text, &size, &converted))
    {
        setFileReport(report, PARSE_ERR_OUT_OF_MEMORY, 0);
        return emptyHandle;
    }
    // The parser would end the text at a NUL and lose the rest.
    const char *nul = (const char *)memchr(text, 0, size);
    ElementHandle result;
    if (nul)
        setReportAt(report, PARSE_ERR_NUL_CHARACTER, text, nul - text);
    else
        result = parseWholeText(text, requiredTag, report, true);
    if (textIsUtf8 && !result.isNull())
        *textIsUtf8 = isWellFormedUtf8(text, size);
    free(converted);
    if (report)
        report->systemError = 0;
    return result;
}

ElementHandle loadDocumentFile(const char *path, const char *requiredTag, ParseReport *report,
                               int *textIsUtf8, FileBytesRead *kept, LoadableFiles files)
{
    char *bytes = nullptr;
    size_t size = 0;
    struct stat status;
    memset(&status, 0, sizeof status);
    if (kept)
        *kept = FileBytesRead{nullptr, 0, status};
    ReadOutcome outcome = path ? readWholeFile(path, files, &bytes, &size, &status) : READ_FAILED;
    if (outcome == READ_NOT_REGULAR)
    {
        setFileReport(report, PARSE_ERR_NOT_REGULAR_FILE, 0);
        return emptyHandle;
    }
    if (outcome == READ_FAILED)
    {
        int reason = path ? errno : ENOENT;
        setFileReport(report, PARSE_ERR_FILE_NOT_FOUND, reason == ENOENT ? 0 : reason);
        return emptyHandle;
    }
    if (outcome == READ_TOO_LARGE)
    {
        setFileReport(report, PARSE_ERR_OUT_OF_MEMORY, 0);
        return emptyHandle;
    }
    ElementHandle result = loadReadBytes(bytes, size, requiredTag, report, textIsUtf8);
    if (kept)
        *kept = FileBytesRead{bytes, size, status};
    else
        free(bytes);
    return result;
}

ElementHandle loadDocumentText(const char *bytes, size_t size, const char *requiredTag, ParseReport *report,
                               int *textIsUtf8)
{
    if (!treeWouldFit(size))
    {
        setFileReport(report, PARSE_ERR_OUT_OF_MEMORY, 0);
        return emptyHandle;
    }
    return loadReadBytes(bytes, size, requiredTag, report, textIsUtf8);
}

const char *parseReportMessage(const ParseReport *report)
{
    if (report->error == PARSE_ERR_FILE_NOT_FOUND && report->systemError != 0)
        return strerror(report->systemError);
    return parseErrorMessage(report->error);
}

int parseReportHasPosition(const ParseReport *report)
{
    switch (report->error)
    {
    case PARSE_ERR_NONE:
    case PARSE_ERR_FILE_NOT_FOUND:
    case PARSE_ERR_TAG_NOT_FOUND:
    case PARSE_ERR_NO_ELEMENTS:
    case PARSE_ERR_OUT_OF_MEMORY:
    case PARSE_ERR_UTF32:
    case PARSE_ERR_NOT_REGULAR_FILE:
        return 0;
    case PARSE_ERR_NO_DATA:
    case PARSE_ERR_FIRST_TOKEN:
    case PARSE_ERR_START_TAG_NAME:
    case PARSE_ERR_END_TAG_NAME:
    case PARSE_ERR_QUOTE:
    case PARSE_ERR_UNMATCHED_END_TAG:
    case PARSE_ERR_UNEXPECTED_TOKEN:
    case PARSE_ERR_INVALID_TAG:
    case PARSE_ERR_UNKNOWN_ENTITY:
    case PARSE_ERR_TOO_DEEP:
    case PARSE_ERR_UNEXPECTED_END:
    case PARSE_ERR_NUL_CHARACTER:
        return 1;
    }
    return 1; // a code of no name: positions are the rule
}

void printParseReport(FILE *stream, const char *path, const char *requiredTag, const ParseReport *report,
                      int alwaysPosition)
{
    fprintf(stream, "XML Parsing error inside file '%s'.\nError: %s\n", path ? path : "", parseReportMessage(report));
    if (alwaysPosition || parseReportHasPosition(report))
        fprintf(stream, "At line %i, column %i.\n", report->line, report->column);
    if (report->error == PARSE_ERR_TAG_NOT_FOUND)
        fprintf(stream, "Tag is '%s'.\n", requiredTag ? requiredTag : "");
    fflush(stream);
}

ElementHandle openDocumentReporting(const char *path, const char *requiredTag, ParseReport *given,
                                    int *textIsUtf8, FileBytesRead *kept, LoadableFiles files)
{
    ParseReport local = PARSE_REPORT_NONE;
    ParseReport &report = given ? *given : local;
    const ParseRepairListener *listener = report.repairListener;
    const ParseElementListener *elementListener = report.elementListener;
    report = local;
    report.repairListener = listener;
    report.elementListener = elementListener;
    ElementHandle result = loadDocumentFile(path, requiredTag, &report, textIsUtf8, kept, files);
    if (report.error != PARSE_ERR_NONE)
        printParseReport(stdout, path, requiredTag, &report, 1);
    return result;
}
