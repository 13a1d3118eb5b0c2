// XML document library: a reference-counted element tree, a tolerant parser,
// five-entity escaping, a two-pass serializer and a file loader.
//
// Plain procedural style over plain records: every string is a zero-terminated
// byte string from malloc, released with free; append operations take
// ownership of the strings given to them. No exceptions, no virtual functions.
// Text in memory is 8-bit; on this platform that means UTF-8.
#ifndef QUORVEX_XMLPARSER_H
#define QUORVEX_XMLPARSER_H

#include <stddef.h>

// ---------------------------------------------------------------- tree records

struct ElementData;

struct AttributeEntry
{
    char *name;
    char *value; // null for an attribute written without "=" and a value
};

struct ClearEntry
{
    const char *openTag; // points into the parser's delimiter table, never freed
    char *value;         // text between the delimiters, exactly as written
    const char *closeTag;
};

enum ContentKind
{
    CONTENT_CHILD = 0,
    CONTENT_ATTRIBUTE = 1,
    CONTENT_TEXT = 2,
    CONTENT_CLEAR = 3
};

struct ElementData
{
    char *name; // null only for the unnamed document root
    int childCount;
    int textCount;
    int clearCount;
    int attributeCount;
    int isDeclaration;
    ElementData *parent; // not owning; cleared when the parent is released
    ElementData **children;
    char **texts;
    ClearEntry *clears;
    AttributeEntry *attributes;
    int *order; // content order: kind + 4 * index per entry
    int refCount;
};

// Array growth: the capacity is the smallest multiple of the chunk that is
// greater than the count, up to GEOMETRIC_GROWTH_CHUNKS chunks; from there on
// it doubles (GEOMETRIC_GROWTH_CHUNKS chunks times the smallest power of two
// that is greater than the count).
enum
{
    ELEMENT_ARRAY_CHUNK = 50,
    ORDER_ARRAY_CHUNK = 150,
    GEOMETRIC_GROWTH_CHUNKS = 32
};

// ---------------------------------------------------------------- parse report

enum ParseError
{
    PARSE_ERR_NONE = 0,
    PARSE_ERR_NO_DATA = 1,
    PARSE_ERR_FIRST_TOKEN = 2,
    PARSE_ERR_START_TAG_NAME = 3,
    PARSE_ERR_END_TAG_NAME = 4,
    PARSE_ERR_QUOTE = 5,
    PARSE_ERR_UNMATCHED_END_TAG = 6,
    PARSE_ERR_UNEXPECTED_TOKEN = 7,
    PARSE_ERR_INVALID_TAG = 8,
    PARSE_ERR_NO_ELEMENTS = 9,
    PARSE_ERR_FILE_NOT_FOUND = 10,
    PARSE_ERR_TAG_NOT_FOUND = 11,
    PARSE_ERR_UNKNOWN_ENTITY = 12,
    PARSE_ERR_TOO_DEEP = 13,
    PARSE_ERR_OUT_OF_MEMORY = 14,
    PARSE_ERR_UNEXPECTED_END = 15,
    PARSE_ERR_NUL_CHARACTER = 16,
    PARSE_ERR_UTF32 = 17
};

struct ParseReport
{
    ParseError error;
    int line;   // 1-based; written only when error is not 0
    int column; // 1-based; written only when error is not 0
    // For error 10: the errno of the failed open or read; 0 when the file
    // does not exist or the error came from elsewhere.
    int systemError;
};

// Deepest element nesting the parser accepts. Recursion in the parser, the
// serializer and the release follows the nesting, so this bounds the stack.
enum
{
    MAX_NESTING_DEPTH = 1000
};

// Indentation value that selects the one-line serializer output.
enum
{
    UNFORMATTED = -1
};

// ---------------------------------------------------------------- handle

class ElementHandle
{
  public:
    constexpr ElementHandle() : d(nullptr) {}
    ElementHandle(const ElementHandle &other);
    ElementHandle &operator=(const ElementHandle &other);
    ~ElementHandle();

    // A handle that takes over the one reference a caller holds on `record`
    // (as returned by createElement): the count is not raised.
    static ElementHandle adopt(ElementData *record);
    // A handle that shares `record`: the count goes up by one.
    static ElementHandle share(ElementData *record);

    ElementData *record() const { return d; }

    // Queries: on the empty handle each answers null, 0, false or the empty handle.
    const char *elementName() const;
    bool isNull() const { return d == nullptr; }
    int isDeclaration() const;
    int childCount() const;
    int contentCount() const;
    ElementHandle childAt(int index) const;
    ElementHandle childNamed(const char *name, int *cursor = nullptr) const;
    ElementHandle nthChildNamed(const char *name, int n) const;
    const char *attributeNamed(const char *name, int *cursor = nullptr) const;
    // Replaces the value of an existing attribute with a copy of newValue;
    // never creates one. Returns the new stored value, or null.
    const char *replaceAttributeValue(const char *name, const char *newValue, int *cursor = nullptr);

    // Append operations take ownership of the strings. The handle must not be empty.
    ElementHandle appendChild(char *name, int isDeclaration);
    AttributeEntry *appendAttribute(char *name, char *value);
    char *appendText(char *value);
    ClearEntry *appendClear(char *value, const char *openTag, const char *closeTag);

    // The element and its subtree as text in a new malloc'd buffer, formatted
    // with tabs and line feeds when `formatted` is non-zero. Null for the
    // empty handle; `length` (optional) receives the length without terminator.
    char *serializeTree(int formatted, int *length = nullptr) const;

  private:
    ElementData *d;
};

extern const ElementHandle emptyHandle;
extern AttributeEntry emptyAttributeEntry;
extern ClearEntry emptyClearEntry;

ElementData *createElement(ElementData *parent, char *name, int isDeclaration);
void *contentAt(const ElementData *record, int i, ContentKind *kind);
void releaseElement(ElementData *record);
void *growArray(int newCount, void *array, int chunk, size_t entrySize);

// ---------------------------------------------------------------- entities

int escapedLength(const char *source);
char *escapeEntities(char *destination, const char *source);
// Decodes the first `length` characters of `source` into a new malloc'd string.
// An ampersand that begins none of the five entities prints
// "unknown escape character: '&...'" and a line break to standard output and
// returns UNESCAPE_UNKNOWN_ENTITY, which is not null and must not be freed.
// Null is returned only for a null source or a failed allocation.
char *unescapeEntities(const char *source, int length);
extern char *const UNESCAPE_UNKNOWN_ENTITY;

// ---------------------------------------------------------------- parser

ElementHandle parseDocumentText(const char *text, const char *requiredTag, ParseReport *report);
const char *parseErrorMessage(int code);

// ---------------------------------------------------------------- serializer

// Writes (or, with a null output, only counts) the element's text. The
// writing pass may store one byte beyond the counted length, so the output
// needs room for the count plus a terminator.
int serializeElement(const ElementData *pEntry, char *output, int indent);

// ---------------------------------------------------------------- files

ElementHandle loadDocumentFile(const char *path, const char *requiredTag, ParseReport *report);
// Loads like loadDocumentFile and prints the report of a failure to standard
// output; `report`, when given, receives it too.
ElementHandle openDocumentReporting(const char *path, const char *requiredTag, ParseReport *report = nullptr);
// The report's message: the system's reason for a file that could not be
// opened or read, else the code's own message.
const char *parseReportMessage(const ParseReport *report);
// Whether the report's line and column mean something: a failure inside the
// text has a position, a failure to open, read or hold the file has none.
int parseReportHasPosition(const ParseReport *report);

#endif
