// XML document library: element tree, entities, parser, serializer, file loader.
#include "xmlParser.h"
#include "utf16.h"

#include <assert.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// ================================================================ element tree

const ElementHandle emptyHandle;
AttributeEntry emptyAttributeEntry = {nullptr, nullptr};
ClearEntry emptyClearEntry = {nullptr, nullptr, nullptr};

static inline unsigned char lowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? (unsigned char)(c + ('a' - 'A')) : c;
}

// Element and attribute names compare whole and without regard to ASCII case.
static bool namesEqual(const char *a, const char *b)
{
    if (!a || !b)
        return false;
    for (;; ++a, ++b)
    {
        unsigned char ca = lowerAscii((unsigned char)*a);
        if (ca != lowerAscii((unsigned char)*b))
            return false;
        if (!ca)
            return true;
    }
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

static inline int contentTotal(const ElementData *e)
{
    return e->childCount + e->textCount + e->clearCount + e->attributeCount;
}

// Counted before the caller raises its own count.
static void appendContentOrder(ElementData *e, ContentKind kind, int index)
{
    int total = contentTotal(e);
    e->order = (int *)growArray(total + 1, e->order, ORDER_ARRAY_CHUNK, sizeof(int));
    e->order[total] = (int)kind + 4 * index;
}

ElementData *createElement(ElementData *parent, char *name, int isDeclaration)
{
    ElementData *e = (ElementData *)malloc(sizeof(ElementData));
    assert(e);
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
    return e;
}

// The record-level appends; the handle operations wrap them.
static ElementData *appendChildRecord(ElementData *e, char *name, int isDeclaration)
{
    if (!name)
        return nullptr;
    e->children = (ElementData **)growArray(e->childCount + 1, e->children, ELEMENT_ARRAY_CHUNK,
                                            sizeof(ElementData *));
    e->children[e->childCount] = nullptr;
    ElementData *child = createElement(e, name, isDeclaration);
    e->children[e->childCount] = child; // the creating reference moves into the slot
    appendContentOrder(e, CONTENT_CHILD, e->childCount);
    e->childCount++;
    return child;
}

static AttributeEntry *appendAttributeRecord(ElementData *e, char *name, char *value)
{
    if (!name)
        return &emptyAttributeEntry;
    e->attributes = (AttributeEntry *)growArray(e->attributeCount + 1, e->attributes, ELEMENT_ARRAY_CHUNK,
                                                sizeof(AttributeEntry));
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
    e->texts = (char **)growArray(e->textCount + 1, e->texts, ELEMENT_ARRAY_CHUNK, sizeof(char *));
    e->texts[e->textCount] = value;
    appendContentOrder(e, CONTENT_TEXT, e->textCount);
    e->textCount++;
    return value;
}

static ClearEntry *appendClearRecord(ElementData *e, char *value, const char *openTag, const char *closeTag)
{
    if (!value)
        return &emptyClearEntry;
    e->clears = (ClearEntry *)growArray(e->clearCount + 1, e->clears, ELEMENT_ARRAY_CHUNK, sizeof(ClearEntry));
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
    int entry = record->order[i];
    int index = entry >> 2;
    *kind = (ContentKind)(entry & 3);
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

const char *ElementHandle::replaceAttributeValue(const char *name, const char *newValue, int *cursor)
{
    AttributeEntry *entry = findAttribute(d, name, cursor);
    if (!entry)
        return nullptr;
    free(entry->value);
    entry->value = newValue ? strdup(newValue) : nullptr;
    return entry->value;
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

// Extra characters each byte needs when escaped: the five entity characters
// grow, everything else stands for itself.
static unsigned char entityExtra[256];
static const char *entityText[256];

static void setEntity(unsigned char c, const char *text)
{
    entityText[c] = text;
    entityExtra[c] = (unsigned char)(strlen(text) - 1);
}

static bool initEntityTable()
{
    setEntity('"', "&quot;");
    setEntity('&', "&amp;");
    setEntity('\'', "&apos;");
    setEntity('<', "&lt;");
    setEntity('>', "&gt;");
    return true;
}
static const bool entityTableReady = initEntityTable();

static const char ENTITY_CHARACTERS[] = "\"&'<>";

int escapedLength(const char *source)
{
    assert(source);
    (void)entityTableReady;
    size_t length = 0;
    const char *p = source;
    for (;;)
    {
        size_t run = strcspn(p, ENTITY_CHARACTERS);
        length += run;
        p += run;
        if (!*p)
            return (int)length;
        length += 1u + entityExtra[(unsigned char)*p++];
    }
}

// Writes the escaped form and its terminator; answers the characters written.
static size_t escapeInto(char *destination, const char *source)
{
    char *out = destination;
    const char *p = source;
    for (;;)
    {
        size_t run = strcspn(p, ENTITY_CHARACTERS);
        memcpy(out, p, run);
        out += run;
        p += run;
        if (!*p)
            break;
        unsigned char c = (unsigned char)*p++;
        size_t n = 1u + entityExtra[c];
        memcpy(out, entityText[c], n);
        out += n;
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

struct EntityName
{
    const char *name; // after the ampersand, ";" included
    int length;
    char decoded;
};
static const EntityName entityNames[] = {
    {"lt;", 3, '<'}, {"gt;", 3, '>'}, {"amp;", 4, '&'}, {"apos;", 5, '\''}, {"quot;", 5, '"'}};

// The entity whose name starts at `text`, compared ignoring ASCII case, or null.
static const EntityName *matchEntity(const char *text)
{
    for (const EntityName &entity : entityNames)
    {
        int i = 0;
        while (i < entity.length && lowerAscii((unsigned char)text[i]) == (unsigned char)entity.name[i])
            i++;
        if (i == entity.length)
            return &entity;
    }
    return nullptr;
}

// Prints what follows the ampersand: up to and including the first ";", at
// most eleven characters, never past the terminator.
static void reportUnknownEntity(const char *afterAmpersand)
{
    int k = 0;
    while (k < 10 && afterAmpersand[k] != ';' && afterAmpersand[k] != 0)
        k++;
    char *shown = (char *)malloc((size_t)k + 2);
    if (!shown)
        return;
    int n = 0;
    while (n <= k && afterAmpersand[n] != 0)
    {
        shown[n] = afterAmpersand[n];
        n++;
    }
    shown[n] = 0;
    printf("unknown escape character: '&%s'\n", shown);
    fflush(stdout);
    free(shown);
}

char *unescapeEntities(const char *source, int length)
{
    if (!source)
        return nullptr;
    if (length <= 0)
        return (char *)calloc(1, 1);

    // Most values hold no ampersand and no NUL: one exact copy.
    if (!memchr(source, '&', (size_t)length) && !memchr(source, 0, (size_t)length))
    {
        char *copy = (char *)malloc((size_t)length + 1);
        if (!copy)
            return nullptr;
        memcpy(copy, source, (size_t)length);
        copy[length] = 0;
        return copy;
    }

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
            const EntityName *entity = matchEntity(p);
            if (!entity)
            {
                reportUnknownEntity(p);
                return UNESCAPE_UNKNOWN_ENTITY;
            }
            p += entity->length;
            remaining -= entity->length;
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
            const EntityName *entity = matchEntity(p);
            c = entity->decoded;
            p += entity->length;
        }
        result[i] = c;
    }
    result[count] = 0;
    return result;
}

// ================================================================ parser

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
};

static const ClearTagPair clearTagTable[] = {{"<![CDATA[", "]]>"}, {"<PRE>", "</PRE>"},
                                             {"<Script>", "</Script>"}, {"<!--", "-->"},
                                             {"<!DOCTYPE", ">"},        {nullptr, nullptr}};

struct ParseState
{
    const char *text;
    ptrdiff_t index;
    ParseError error;
    const char *pendingEndTag;
    int pendingEndTagLength;
    int first;
    const ClearTagPair *clearTags;
    int depth; // nesting of the element being parsed; the root is 0
};

// Character classes, one table lookup per byte in the hot loops.
enum
{
    CLASS_BLANK = 1,      // TAB, LF, CR, SPACE
    CLASS_WORD_STOP = 2,  // terminator, blank, "<", "=", ">", "/" (the last only before ">")
    CLASS_DELIMITER = 4,  // name delimiters: blanks, "/", "<", ">", "="
    CLASS_DOUBLE_QUOTE_STOP = 8, // ends a scan for a closing double quote: it, "<", terminator
    CLASS_APOSTROPHE_STOP = 16,  // the same for an apostrophe
    CLASS_CLEAR_SECOND = 32      // second character of some verbatim-section opener, either case
};

static unsigned char charClass[256];

static bool initCharClasses()
{
    const unsigned char blanks[] = {'\t', '\n', '\r', ' '};
    for (unsigned char c : blanks)
        charClass[c] = CLASS_BLANK | CLASS_WORD_STOP | CLASS_DELIMITER;
    const unsigned char stops[] = {'<', '=', '>', '/'};
    for (unsigned char c : stops)
        charClass[c] = CLASS_WORD_STOP | CLASS_DELIMITER;
    charClass[0] = CLASS_WORD_STOP | CLASS_DOUBLE_QUOTE_STOP | CLASS_APOSTROPHE_STOP;
    charClass[(unsigned char)'<'] |= CLASS_DOUBLE_QUOTE_STOP | CLASS_APOSTROPHE_STOP;
    charClass[(unsigned char)'"'] |= CLASS_DOUBLE_QUOTE_STOP;
    charClass[(unsigned char)'\''] |= CLASS_APOSTROPHE_STOP;
    // Only a "<" followed by one of these can open a verbatim section.
    for (const ClearTagPair *row = clearTagTable; row->open; row++)
    {
        unsigned char second = (unsigned char)row->open[1];
        charClass[second] |= CLASS_CLEAR_SECOND;
        charClass[lowerAscii(second)] |= CLASS_CLEAR_SECOND;
        charClass[second >= 'a' && second <= 'z' ? second - ('a' - 'A') : second] |= CLASS_CLEAR_SECOND;
    }
    return true;
}
static const bool charClassesReady = initCharClasses();

static inline bool isBlank(char c)
{
    return charClass[(unsigned char)c] & CLASS_BLANK;
}

const char *parseErrorMessage(int code)
{
    static const char *const messages[] = {"No error",
                                           "No XML data",
                                           "First token not start tag",
                                           "Missing start tag name",
                                           "Missing end tag name",
                                           "Unmatched quote",
                                           "Unmatched end tag",
                                           "Unexpected token found",
                                           "Invalid tag found",
                                           "No elements found",
                                           "File not found",
                                           "First Tag not found",
                                           "Unknown entity",
                                           "Nesting too deep",
                                           "Out of memory",
                                           "Unexpected end of text",
                                           "NUL character in text",
                                           "UTF-32 text is not supported"};
    if (code < 0 || code >= (int)(sizeof(messages) / sizeof(messages[0])))
        return "Unknown";
    return messages[code];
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

static bool startsWithIgnoringCase(const char *text, const char *prefix)
{
    for (; *prefix; ++text, ++prefix)
        if (lowerAscii((unsigned char)*text) != lowerAscii((unsigned char)*prefix))
            return false;
    return true;
}

// Reads a word from `start` (its first character always belongs to it).
// Leaves the index past a blank that ended it, on any other stopper.
static const char *readWord(ParseState *pXML, const char *start, int *length)
{
    const char *p = start + 1;
    for (;;)
    {
        while (!(charClass[(unsigned char)*p] & CLASS_WORD_STOP))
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
        bool mayOpenClear = charClass[(unsigned char)start[1]] & CLASS_CLEAR_SECOND;
        for (const ClearTagPair *r = pXML->clearTags; mayOpenClear && r->open; r++)
        {
            if (startsWithIgnoringCase(start, r->open))
            {
                pXML->index = (start - pXML->text) + (ptrdiff_t)strlen(r->open);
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
        const unsigned char stop = c == '"' ? CLASS_DOUBLE_QUOTE_STOP : CLASS_APOSTROPHE_STOP;
        const char *p = start + 1;
        while (!(charClass[(unsigned char)*p] & stop))
            p++;
        if (*p == c)
        {
            *kind = TOKEN_QUOTED;
            *length = (int)(p - start) + 1;
            p++;
            while (isBlank(*p))
                p++;
            pXML->index = p - pXML->text;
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

static bool tagNameMatches(const char *name, const char *position)
{
    if (!name)
        return false;
    size_t i = 0;
    for (; name[i]; i++)
        if (lowerAscii((unsigned char)position[i]) != lowerAscii((unsigned char)name[i]))
            return false;
    return (charClass[(unsigned char)position[i]] & CLASS_DELIMITER) != 0;
}

static bool equalsIgnoringCase(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (lowerAscii((unsigned char)a[i]) != lowerAscii((unsigned char)b[i]))
            return false;
    return true;
}

// A name is stored only if it reads back as the same name once written: a
// leading quote would be read as a quoted value, a trailing "/" as the "/>"
// that closes a tag.
static bool isWritableName(const char *name, int length)
{
    return *name != '"' && *name != '\'' && name[length - 1] != '/';
}

// The same for an element name, written right after "<" (or "<?"): it must
// not turn that into an end tag, a declaration or a verbatim section. (An
// opener that ends in ">", such as "<PRE>", is the writer's concern.)
static bool isWritableElementName(const char *name, int length)
{
    if (!isWritableName(name, length) || *name == '/' || *name == '?')
        return false;
    for (const ClearTagPair *row = clearTagTable; row->open; row++)
    {
        const char *rest = row->open + 1;
        size_t restLength = strlen(rest);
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
    assert(cbText > 0);
    *pcbText = cbText;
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

// Trims the five arrays to their counts; the element takes no more entries.
static void trimArrays(ElementData *e)
{
    if (e->children)
        e->children = (ElementData **)realloc(e->children, sizeof(ElementData *) * (size_t)e->childCount);
    if (e->texts)
        e->texts = (char **)realloc(e->texts, sizeof(char *) * (size_t)e->textCount);
    if (e->clears)
        e->clears = (ClearEntry *)realloc(e->clears, sizeof(ClearEntry) * (size_t)e->clearCount);
    if (e->attributes)
        e->attributes = (AttributeEntry *)realloc(e->attributes, sizeof(AttributeEntry) * (size_t)e->attributeCount);
    if (e->order)
        e->order = (int *)realloc(e->order, sizeof(int) * (size_t)contentTotal(e));
}

// Stores the text run from `runStart` up to `runEnd`, if one is pending.
static bool storeRun(ElementData *element, ParseState *pXML, const char *&runStart, const char *runEnd)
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
    appendTextRecord(element, value);
    return true;
}

static bool parseClearSection(ElementData *element, ParseState *pXML, const ClearTagPair *row)
{
    const char *start = pXML->text + pXML->index;
    const char *end = strstr(start, row->close);
    if (!end)
        return failParse(pXML, PARSE_ERR_UNMATCHED_END_TAG, nullptr);
    pXML->index = (end - pXML->text) + (ptrdiff_t)strlen(row->close);
    appendClearRecord(element, copyRange(start, (int)(end - start)), row->open, row->close);
    return true;
}

static bool parseElement(ElementData *element, ParseState *pXML);

enum ChildOutcome
{
    CHILD_FAILED,     // an error, or the end of the text inside the child
    ELEMENT_CLOSED,   // an end tag closed the child and this element
    CONTINUE_CONTENT
};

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
    if (kind != TOKEN_WORD || length == 0 || !isWritableElementName(name, length))
    {
        failParse(pXML, PARSE_ERR_START_TAG_NAME, nullptr);
        return CHILD_FAILED;
    }
    if (pXML->depth >= MAX_NESTING_DEPTH)
    {
        failParse(pXML, PARSE_ERR_TOO_DEEP, name + length);
        return CHILD_FAILED;
    }

    ElementData *child = appendChildRecord(element, duplicateString(name, length), declaration);
    if (child)
    {
        pXML->depth++;
        bool closed = parseElement(child, pXML);
        pXML->depth--;
        if (!closed)
        {
            trimArrays(element);
            return CHILD_FAILED;
        }
    }
    // A child whose name could not be copied is not stored; its markup is
    // then read as this element's own.
    if (!pXML->pendingEndTagLength)
        return CONTINUE_CONTENT;
    if (!element->name)
    {
        failParse(pXML, PARSE_ERR_UNMATCHED_END_TAG, nullptr);
        return CHILD_FAILED;
    }
    if (!element->isDeclaration && tagNameMatches(element->name, pXML->pendingEndTag))
        pXML->pendingEndTagLength = 0;
    return ELEMENT_CLOSED; // a pending end tag is left for the enclosing element
}

static bool parseElement(ElementData *element, ParseState *pXML)
{
    enum TagState
    {
        EXPECT_NAME,
        HAVE_NAME,
        EXPECT_VALUE
    };
    bool inContent = false;
    TagState tagState = EXPECT_NAME;
    if (pXML->first)
    {
        pXML->first = 0;
        inContent = true;
    }
    const char *runStart = nullptr;
    const char *pendingName = nullptr;
    int pendingNameLength = 0;

    for (;;)
    {
        TokenKind kind;
        int length;
        const ClearTagPair *row = nullptr;
        const char *token = nextToken(pXML, &kind, &length, &row);
        if (kind == TOKEN_END)
            return false;

        if (!inContent)
        {
            // A declaration is never closed by its own tag: what follows is its
            // content, as the written "?>" will say when it is read again.
            if (kind == TOKEN_EMPTY_CLOSE && element->isDeclaration)
                kind = TOKEN_TAG_CLOSE;
            if (kind == TOKEN_WORD && tagState != EXPECT_VALUE && !isWritableName(token, length))
                return failParse(pXML, PARSE_ERR_UNEXPECTED_TOKEN, nullptr);
            switch (tagState)
            {
            case EXPECT_NAME:
                if (kind == TOKEN_WORD)
                {
                    pendingName = token;
                    pendingNameLength = length;
                    tagState = HAVE_NAME;
                }
                else if (kind == TOKEN_TAG_CLOSE)
                    inContent = true;
                else if (kind == TOKEN_EMPTY_CLOSE)
                    return true;
                else
                    return failParse(pXML, PARSE_ERR_UNEXPECTED_TOKEN, nullptr);
                break;
            case HAVE_NAME:
                if (kind == TOKEN_WORD)
                {
                    appendAttributeRecord(element, duplicateString(pendingName, pendingNameLength), nullptr);
                    pendingName = token;
                    pendingNameLength = length;
                }
                else if (kind == TOKEN_EQUALS)
                    tagState = EXPECT_VALUE;
                else if (kind == TOKEN_TAG_CLOSE || kind == TOKEN_EMPTY_CLOSE)
                {
                    if (element->isDeclaration && pendingName[pendingNameLength - 1] == '?')
                        pendingNameLength--;
                    if (pendingNameLength > 0)
                        appendAttributeRecord(element, duplicateString(pendingName, pendingNameLength), nullptr);
                    if (kind == TOKEN_EMPTY_CLOSE)
                        return true;
                    inContent = true;
                }
                else
                    return failParse(pXML, PARSE_ERR_UNEXPECTED_TOKEN, nullptr);
                break;
            case EXPECT_VALUE:
                if (kind == TOKEN_WORD || kind == TOKEN_QUOTED)
                {
                    if (element->isDeclaration && token[length - 1] == '?')
                        length--;
                    if (kind == TOKEN_QUOTED)
                    {
                        token++;
                        length -= 2;
                    }
                    char *value = unescapeEntities(token, length);
                    if (value == UNESCAPE_UNKNOWN_ENTITY)
                        return failParse(pXML, PARSE_ERR_UNKNOWN_ENTITY, nullptr);
                    char *name = duplicateString(pendingName, pendingNameLength);
                    if (!name)
                        free(value);
                    appendAttributeRecord(element, name, value);
                    tagState = EXPECT_NAME;
                }
                else
                    return failParse(pXML, PARSE_ERR_UNEXPECTED_TOKEN, nullptr);
                break;
            }
            continue;
        }

        switch (kind)
        {
        case TOKEN_WORD:
        case TOKEN_QUOTED:
        case TOKEN_EQUALS:
            if (!runStart)
                runStart = token;
            break;
        case TOKEN_TAG_OPEN:
        case TOKEN_DECLARATION_OPEN:
        {
            if (!storeRun(element, pXML, runStart, token))
                return false;
            ChildOutcome outcome = parseChild(element, pXML, kind);
            if (outcome == CHILD_FAILED)
                return false;
            if (outcome == ELEMENT_CLOSED)
                return true;
            break;
        }
        case TOKEN_END_TAG_OPEN:
        {
            // A stray end tag ends the document's text, as its end does: text
            // left in the unnamed root there could not be read back.
            if (!element->name)
                runStart = nullptr;
            if (!storeRun(element, pXML, runStart, token))
                return false;
            int nameLength;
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
        case TOKEN_TAG_CLOSE:
        case TOKEN_EMPTY_CLOSE:
            return failParse(pXML, PARSE_ERR_UNEXPECTED_TOKEN, nullptr);
        case TOKEN_CLEAR_OPEN:
            if (!storeRun(element, pXML, runStart, token))
                return false;
            if (!parseClearSection(element, pXML, row))
                return false;
            break;
        case TOKEN_END:
            return false;
        }
    }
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

ElementHandle parseDocumentText(const char *text, const char *requiredTag, ParseReport *report)
{
    (void)charClassesReady;
    if (!text)
    {
        setReport(report, PARSE_ERR_NO_ELEMENTS);
        return emptyHandle;
    }
    ElementHandle root = ElementHandle::adopt(createElement(nullptr, nullptr, 0));
    ParseState state = {text, 0, PARSE_ERR_NONE, nullptr, 0, 1, clearTagTable, 0};
    parseElement(root.record(), &state);

    if (state.error != PARSE_ERR_NONE)
    {
        if (report)
        {
            report->error = state.error;
            computeLineColumn(text, state.index, report);
        }
        return emptyHandle;
    }
    if (requiredTag && *requiredTag)
    {
        ElementHandle found = findRequiredTag(root, requiredTag);
        if (found.isNull())
            setReport(report, PARSE_ERR_TAG_NOT_FOUND);
        else if (report)
            report->error = PARSE_ERR_NONE;
        return found;
    }
    if (report)
        report->error = PARSE_ERR_NONE;
    return root;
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
        length += out ? escapeInto(out + length, text) : (size_t)escapedLength(text);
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

static bool spellsVerbatimOpener(const char *name)
{
    size_t length = strlen(name);
    for (const ClearTagPair *row = clearTagTable; row->open; row++)
        if (strlen(row->open) == length + 2 && row->open[length + 1] == '>' &&
            equalsIgnoringCase(name, row->open + 1, length))
            return true;
    return false;
}

static void writeElement(const ElementData *pEntry, Sink &sink, int indent)
{
    assert(pEntry);
    const bool formatted = indent != UNFORMATTED;
    const bool named = !isEmptyString(pEntry->name);
    const bool hasContent = pEntry->childCount + pEntry->textCount + pEntry->clearCount > 0;

    if (named)
    {
        if (formatted)
            sink.tabs(indent);
        sink.put('<');
        if (pEntry->isDeclaration)
            sink.put('?');
        sink.put(pEntry->name, strlen(pEntry->name));
        for (int i = 0; i < pEntry->attributeCount; i++)
        {
            const AttributeEntry &attribute = pEntry->attributes[i];
            if (isEmptyString(attribute.name))
                continue;
            sink.put(' ');
            sink.put(attribute.name, strlen(attribute.name));
            if (!isEmptyString(attribute.value))
            {
                sink.put("=\"", 2);
                sink.escaped(attribute.value);
                sink.put('"');
            }
        }
        if (pEntry->isDeclaration)
        {
            sink.put("?>", 2);
            sink.lineBreak(formatted);
        }
        else if (hasContent)
        {
            // An element named like a verbatim opener ("<PRE>") keeps a blank
            // before ">", so that it is read back as an element.
            if (pEntry->attributeCount == 0 && spellsVerbatimOpener(pEntry->name))
                sink.put(' ');
            sink.put('>');
            sink.lineBreak(formatted);
        }
    }

    const int childIndent = formatted && named ? indent + 1 : indent;
    const int total = contentTotal(pEntry);
    for (int i = 0; i < total; i++)
    {
        int entry = pEntry->order[i];
        int index = entry >> 2;
        switch ((ContentKind)(entry & 3))
        {
        case CONTENT_CHILD:
            writeElement(pEntry->children[index], sink, childIndent);
            break;
        case CONTENT_ATTRIBUTE:
            break;
        case CONTENT_TEXT:
        {
            const char *text = pEntry->texts[index];
            if (!*text)
                break;
            if (formatted)
                sink.tabs(indent + 1);
            sink.escaped(text);
            sink.lineBreak(formatted);
            break;
        }
        case CONTENT_CLEAR:
        {
            const ClearEntry &clear = pEntry->clears[index];
            if (formatted && !isEmptyString(clear.openTag))
                sink.tabs(indent + 1);
            if (!isEmptyString(clear.openTag))
                sink.put(clear.openTag, strlen(clear.openTag));
            if (!isEmptyString(clear.value))
                sink.put(clear.value, strlen(clear.value));
            if (!isEmptyString(clear.closeTag))
                sink.put(clear.closeTag, strlen(clear.closeTag));
            sink.lineBreak(formatted);
            break;
        }
        }
    }

    if (named && !pEntry->isDeclaration)
    {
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
}

int serializeElement(const ElementData *pEntry, char *output, int indent)
{
    assert(pEntry);
    Sink sink = {output, 0};
    writeElement(pEntry, sink, indent);
    return (int)sink.length;
}

char *ElementHandle::serializeTree(int formatted, int *length) const
{
    if (!d)
    {
        if (length)
            *length = 0;
        return nullptr;
    }
    const int indent = formatted ? 0 : UNFORMATTED;
    int cbStr = serializeElement(d, nullptr, indent);
    assert(cbStr);
    char *text = (char *)malloc((size_t)cbStr + 1);
    if (!text)
        return nullptr;
    serializeElement(d, text, indent);
    text[cbStr] = 0;
    if (length)
        *length = cbStr;
    return text;
}

// ================================================================ files

// Reads the whole file and NUL-terminates it; null when it cannot be read.
static char *readWholeFile(const char *path, size_t *size)
{
    FILE *file = fopen(path, "rb");
    if (!file)
        return nullptr;
    long measured = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        measured = ftell(file);
    if (measured < 0 || fseek(file, 0, SEEK_SET) != 0)
    {
        fclose(file);
        return nullptr;
    }
    char *bytes = (char *)malloc((size_t)measured + 1);
    if (!bytes)
    {
        fclose(file);
        return nullptr;
    }
    // A shorter read than measured ends the text where the data ended.
    *size = fread(bytes, 1, (size_t)measured, file);
    fclose(file);
    bytes[*size] = 0;
    return bytes;
}

ElementHandle loadDocumentFile(const char *path, const char *requiredTag, ParseReport *report)
{
    size_t size = 0;
    char *text = path ? readWholeFile(path, &size) : nullptr;
    if (!text)
    {
        setReport(report, PARSE_ERR_FILE_NOT_FOUND);
        return emptyHandle;
    }
    Utf16Kind kind = detectUtf16((const unsigned char *)text, size);
    if (kind != UTF16_NONE)
    {
        size_t units = size / 2;
        char *converted = (char *)malloc(utf16ToUtf8Capacity(units));
        if (converted)
            convertUtf16ToUtf8((const unsigned char *)text, units, kind, converted);
        free(text);
        text = converted;
    }
    ElementHandle result = parseDocumentText(text, requiredTag, report);
    free(text);
    return result;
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
    case PARSE_ERR_OUT_OF_MEMORY:
    case PARSE_ERR_UTF32:
        return 0;
    default:
        return 1;
    }
}

ElementHandle openDocumentReporting(const char *path, const char *requiredTag, ParseReport *given)
{
    ParseReport local = {PARSE_ERR_NONE, 0, 0, 0};
    ParseReport &report = given ? *given : local;
    report = local;
    ElementHandle result = loadDocumentFile(path, requiredTag, &report);
    if (report.error != PARSE_ERR_NONE)
    {
        printf("XML Parsing error inside file '%s'.\nError: %s\nAt line %i, column %i.\n", path ? path : "",
               parseErrorMessage(report.error), report.line, report.column);
        if (report.error == PARSE_ERR_TAG_NOT_FOUND)
            printf("Tag is '%s'.\n", requiredTag ? requiredTag : "");
        fflush(stdout);
    }
    return result;
}
