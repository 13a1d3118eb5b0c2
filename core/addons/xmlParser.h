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
#include <stdio.h>
#include <sys/stat.h>

// ---------------------------------------------------------------- tree records

struct ElementData;

struct AttributeEntry
{
    char *name;
    char *value; // null for an attribute written without "=" and a value
};

// A clear section is text that the parser keeps exactly as written, with its
// delimiters, instead of reading it as markup: a comment "<!--...-->", a CDATA
// section "<![CDATA[...]]>", a "<!DOCTYPE...>", and the content of
// "<PRE>...</PRE>" and "<Script>...</Script>". Openers match without regard
// to ASCII case; the section ends at the first closer.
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
    int *order; // content order: one entry per item, see contentOrderEntry
    int refCount;
    // The parser made the arrays exactly as long as their counts; the next
    // append first gives them back the room the growth rule expects.
    int arraysTrimmed;
};

// The content order holds, for each item in the order the text gave them,
// its kind and its index in that kind's array, in one int.
inline int contentOrderEntry(ContentKind kind, int index)
{
    return (int)kind + 4 * index;
}
inline ContentKind contentOrderKind(int entry, int *index)
{
    *index = entry >> 2;
    return (ContentKind)(entry & 3);
}

// Array growth: the capacity is the smallest multiple of the chunk that is
// greater than the count, up to GEOMETRIC_GROWTH_CHUNKS chunks; from there on
// it doubles (GEOMETRIC_GROWTH_CHUNKS chunks times the smallest power of two
// that is greater than the count).
// The parser gives every element it reads arrays of exactly its counts (arraysTrimmed).
enum
{
    ELEMENT_ARRAY_CHUNK = 50,
    ORDER_ARRAY_CHUNK = 150,
    GEOMETRIC_GROWTH_CHUNKS = 32
};

// ---------------------------------------------------------------- parse report

// Every int is a value of the type, so that an unknown code can be asked about.
enum ParseError : int
{
    PARSE_ERR_NONE = 0,               // success
    PARSE_ERR_NO_DATA = 1,            // never set: an empty text is an empty document
    PARSE_ERR_FIRST_TOKEN = 2,        // never set: text before the first tag is kept as text
    PARSE_ERR_START_TAG_NAME = 3,     // parser: "<" or "<?" not followed by a name that reads back as one
    PARSE_ERR_END_TAG_NAME = 4,       // parser: "</" not followed by a name and ">"
    PARSE_ERR_QUOTE = 5,              // never set: a quote without partner is read as a word
    PARSE_ERR_UNMATCHED_END_TAG = 6,  // parser: an end tag closes nothing open, or a clear section never ends
    PARSE_ERR_UNEXPECTED_TOKEN = 7,   // parser: a token out of place inside a tag, or a ">" in content
    PARSE_ERR_INVALID_TAG = 8,        // never set: kept for the numbering
    PARSE_ERR_NO_ELEMENTS = 9,        // parseDocumentText: the text is null
    PARSE_ERR_FILE_NOT_FOUND = 10,    // loader: the file cannot be opened or read (see systemError)
    PARSE_ERR_TAG_NOT_FOUND = 11,     // parser: the required tag is not at the top level
    PARSE_ERR_UNKNOWN_ENTITY = 12,    // parser: an ampersand that begins none of the five entities
    PARSE_ERR_TOO_DEEP = 13,          // parser: nesting beyond MAX_NESTING_DEPTH
    PARSE_ERR_OUT_OF_MEMORY = 14,     // parser: an allocation failed; loader: the tree would not fit
    PARSE_ERR_UNEXPECTED_END = 15,    // loader: the required element was still open at the end of the text
    PARSE_ERR_NUL_CHARACTER = 16,     // loader: a zero byte (or UTF-16 code unit) in the text
    PARSE_ERR_UTF32 = 17,             // loader: the file starts with a UTF-32 byte-order mark
    PARSE_ERR_NOT_REGULAR_FILE = 18   // loader, asked for regular files only: a folder, a pipe or a device
};

// What the tolerant parser mended inside the required element, so that a
// document still loads: the caller can say that it may not hold what the
// file's author meant. Nothing outside the required element counts, nor the
// declaration that holds it.
enum ParseRepair : int
{
    PARSE_REPAIR_NONE = 0,
    PARSE_REPAIR_UNCLOSED_ELEMENT = 1,  // an element closed by the end tag of one that contains it; placed at its start tag
    PARSE_REPAIR_NESTED_DECLARATION = 2 // a declaration, which holds all that follows it; placed at its name
};

struct ParseRepairPlace
{
    ParseRepair kind;
    int line;   // 1-based
    int column; // 1-based
};

// Hears of every repair that a report counts, in the order of the text.
struct ParseRepairListener
{
    void (*repaired)(void *context, const ParseRepairPlace *repair);
    void *context;
};

// Hears where each element's name starts, in the order of the text. The
// tree keeps no places: a caller that must point at an element in the file
// reads the text again with one.
struct ParseElementListener
{
    void (*started)(void *context, const ElementData *element, int line, int column);
    void *context;
};

enum
{
    DECLARED_ENCODING_CAPACITY = 32
};

struct ParseReport
{
    ParseError error;
    int line;   // 1-based; written only when error is not 0
    int column; // 1-based; written only when error is not 0
    // For error 10: the errno of the failed open or read; 0 when the file
    // does not exist or the error came from elsewhere.
    int systemError;
    // After a success: the repairs inside the required element, and the
    // first of them in the text.
    int repairCount = 0;
    ParseRepairPlace firstRepair = {PARSE_REPAIR_NONE, 0, 0};
    // After a success: the encoding that the "<?xml ...?>" declaration holding
    // the required element names, as written; empty when there is none (or it
    // is longer than any encoding's name).
    char declaredEncoding[DECLARED_ENCODING_CAPACITY] = {};
    // Set by the caller, or null: told of each repair (the checker prints them).
    const ParseRepairListener *repairListener = nullptr;
    // Set by the caller, or null: told where each element starts. Lines are
    // counted only for a parse that has one.
    const ParseElementListener *elementListener = nullptr;
};

// The report of no error, the value a report starts from.
constexpr ParseReport PARSE_REPORT_NONE = {PARSE_ERR_NONE, 0, 0, 0};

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
    // The value, or null for an attribute written without one and for a
    // missing attribute alike; hasAttribute tells the two apart.
    const char *attributeNamed(const char *name, int *cursor = nullptr) const;
    bool hasAttribute(const char *name) const;
    // Replaces the value of an existing attribute with a copy of newValue;
    // never creates one. Returns the new stored value, or null (also when the
    // copy cannot be made: the old value then stays).
    const char *replaceAttributeValue(const char *name, const char *newValue, int *cursor = nullptr);

    // Append operations take ownership of the strings. The handle must not be
    // empty. When memory runs out the strings are released and the result
    // is the empty handle, &emptyAttributeEntry, null or &emptyClearEntry.
    ElementHandle appendChild(char *name, int isDeclaration);
    AttributeEntry *appendAttribute(char *name, char *value);
    char *appendText(char *value);
    ClearEntry *appendClear(char *value, const char *openTag, const char *closeTag);

    // The element and its subtree as text in a new malloc'd buffer, formatted
    // with tabs and line feeds when `formatted` is non-zero. Null for the
    // empty handle, and when the text would be longer than
    // setSerializedTextLimit allows or cannot be allocated (out of memory);
    // `length` (optional) receives the length without terminator, 0 then.
    char *serializeTree(int formatted, size_t *length = nullptr) const;

  private:
    ElementData *d;
};

extern const ElementHandle emptyHandle;
extern AttributeEntry emptyAttributeEntry;
extern ClearEntry emptyClearEntry;

// A new record with one reference, or null when memory runs out; the name
// is owned by the record, and released with it when the record cannot be made.
ElementData *createElement(ElementData *parent, char *name, int isDeclaration);
void *contentAt(const ElementData *record, int i, ContentKind *kind);
void releaseElement(ElementData *record);
// The array with room for `newCount` entries by the growth rule above; null
// when memory runs out, and the array given is then left as it was.
void *growArray(int newCount, void *array, int chunk, size_t entrySize);

// ---------------------------------------------------------------- entities

// The five entities, the one table the escaper and the unescaper read. The
// name is written between "&" and ";".
struct XmlEntity
{
    char character;
    const char *name;
    int nameLength;
};
enum
{
    XML_ENTITY_COUNT = 5
};
extern const XmlEntity XML_ENTITIES[];

size_t escapedLength(const char *source);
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
// The constant text of a ParseRepair kind, such as "Element without end tag".
const char *parseRepairMessage(int kind);

// ---------------------------------------------------------------- serializer

// Writes (or, with a null output, only counts) the element's text. The
// writing pass may store one byte beyond the counted length, so the output
// needs room for the count plus a terminator.
size_t serializeElement(const ElementData *pEntry, char *output, int indent);

// The longest text serializeTree makes, terminator included; a longer one is
// refused as out of memory. By default what the loader's memory probes say is
// left (MemAvailable, RLIMIT_AS): Linux would not refuse the allocation but
// end the process once the text is written. 0 restores the default (tests
// set a small limit).
void setSerializedTextLimit(size_t limit);

// ---------------------------------------------------------------- files

// The loader reads what opens, regular files and pipes alike, unless asked
// for regular files only (18), converts UTF-16 text (utf16.h) and refuses
// what the tolerant parser would read wrongly: a file whose tree would not
// fit in memory (14), a required element still open at the end of the text,
// as in a file cut off (15), a NUL in the text (16) and UTF-32 (17).

// Which files the loader reads. A program that reads a pipe as a user would
// (the checker, `-` for standard input) waits for its writer; an editor's
// window must never wait: it opens without waiting and refuses, after one
// look at what it opened, anything but a regular file.
enum LoadableFiles : int
{
    LOAD_ANY_FILE = 0,
    LOAD_REGULAR_FILES = 1
};

// What a load read, for a caller that keeps it to compare the file with
// later: the bytes as the file held them (before any UTF-16 conversion),
// malloc'd with a 0 after the last one, and the file's status when it was
// opened. `bytes` stays null when nothing could be read; otherwise the
// caller frees it, whether the document loaded or not.
struct FileBytesRead
{
    char *bytes;
    size_t size;
    struct stat status;
};

// `textIsUtf8`, when given, receives after a load that succeeds whether the
// whole text read (after a UTF-16 conversion) is well-formed UTF-8 (utf8.h):
// then so is every string of the tree, which holds pieces of it. `kept`,
// when given, receives what was read.
ElementHandle loadDocumentFile(const char *path, const char *requiredTag, ParseReport *report,
                               int *textIsUtf8 = nullptr, FileBytesRead *kept = nullptr,
                               LoadableFiles files = LOAD_ANY_FILE);
// Loads `size` bytes held in memory exactly as loadDocumentFile loads a file
// with that content, and gives the same tree and report. `bytes[size]` must
// be 0; the bytes stay the caller's.
ElementHandle loadDocumentText(const char *bytes, size_t size, const char *requiredTag, ParseReport *report,
                               int *textIsUtf8 = nullptr);
// Loads like loadDocumentFile and prints the report of a failure to standard
// output (printParseReport); `report`, when given, receives it too.
ElementHandle openDocumentReporting(const char *path, const char *requiredTag, ParseReport *report = nullptr,
                                    int *textIsUtf8 = nullptr, FileBytesRead *kept = nullptr,
                                    LoadableFiles files = LOAD_ANY_FILE);
// The report's message: the system's reason for a file that could not be
// opened or read, else the code's own message.
const char *parseReportMessage(const ParseReport *report);
// Whether the report's line and column mean something: a failure inside the
// text has a position, a failure to open, read or hold the file has none.
int parseReportHasPosition(const ParseReport *report);
// Prints the report of a failed load of `path`: the file, the message, the
// line and column, and for error 11 the tag. A report without a position
// prints "At line 0, column 0." only when `alwaysPosition` is non-zero.
void printParseReport(FILE *stream, const char *path, const char *requiredTag, const ParseReport *report,
                      int alwaysPosition);

// How much memory a loaded tree may take, in bytes; SIZE_MAX when unknown.
// The loader estimates a tree at LOADED_TREE_BYTES_PER_FILE_BYTE bytes per
// byte of file and refuses one larger than either figure.
enum
{
    LOADED_TREE_BYTES_PER_FILE_BYTE = 32
};
struct LoaderMemoryProbes
{
    size_t (*availableMemory)(void);   // the system: MemAvailable of /proc/meminfo
    size_t (*addressSpaceLimit)(void); // the system: RLIMIT_AS
};
// Replaces the probes (tests); null restores the system's own.
void setLoaderMemoryProbes(const LoaderMemoryProbes *probes);

#endif
