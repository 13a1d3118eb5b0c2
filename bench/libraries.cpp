// Each library is used the way its own documentation shows for parsing a
// buffer in memory, with its default options, except where noted.
#include "libraries.h"

#include "xmlParser.h"

#include <expat.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pugixml.hpp>
#include <rapidxml/rapidxml.hpp>
#include <tinyxml2.h>

#include <stdlib.h>
#include <string.h>

#include <memory>

namespace
{

// ------------------------------------------------------------ ours

long countOurs(const ElementData *e)
{
    // Counts the elements below e but not e itself: a node with two children, one of which has a
    // single child, gives 3. The recursion goes as deep as the tree is nested.
    long n = 0;
    for (int i = 0; i < e->childCount; i++)
        n += 1 + countOurs(e->children[i]);
    return n;
}

// root goes out of scope at the return, so giving up the tree falls inside the timed call. The
// result is decided by the report and the handle together, before that happens.
bool oursParseAndFree(const char *text, size_t)
{
    ParseReport report;
    ElementHandle root = parseDocumentText(text, nullptr, &report);
    return report.error == PARSE_ERR_NONE && !root.isNull();
}

void *oursParse(const char *text, size_t, std::string *error)
{
    ParseReport report;
    ElementHandle root = parseDocumentText(text, nullptr, &report);
    if (report.error != PARSE_ERR_NONE || root.isNull())
    {
        *error = parseErrorMessage(report.error);
        return nullptr;
    }
    // The caller gets a heap copy of the handle as an untyped pointer. It has to go back to
    // oursRelease, because only a delete through the right type runs the handle's destructor.
    return new ElementHandle(root);
}

long oursCount(const void *tree)
{
    return countOurs(static_cast<const ElementHandle *>(tree)->record());
}

void oursRelease(void *tree)
{
    delete static_cast<ElementHandle *>(tree);
}

size_t oursWrite(const void *tree)
{
    size_t length = 0;
    // The serialized text belongs to the caller, so it is freed here. That cost is part of the
    // measured write, as it is for the writers of the peers, whose buffers go with their local
    // objects.
    char *text = static_cast<const ElementHandle *>(tree)->serializeTree(1, &length);
    free(text);
    return length;
}

// ------------------------------------------------------------ pugixml

long countPugi(pugi::xml_node node)
{
    // Character data is a child node of its own in pugixml, so the type test keeps it out of the
    // count. The document node that pugiCount passes in is not counted either.
    long n = 0;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            n += 1 + countPugi(child);
    return n;
}

// load_buffer copies the text first, as our parser copies every string.
bool pugiParseAndFree(const char *text, size_t size)
{
    pugi::xml_document doc;
    return doc.load_buffer(text, size);
}

void *pugiParse(const char *text, size_t size, std::string *error)
{
    // The unique_ptr deletes the document when the text is refused; release() hands an accepted
    // one to the caller, who ends it with pugiRelease.
    std::unique_ptr<pugi::xml_document> doc(new pugi::xml_document);
    pugi::xml_parse_result result = doc->load_buffer(text, size);
    if (!result)
    {
        *error = result.description();
        return nullptr;
    }
    return doc.release();
}

long pugiCount(const void *tree)
{
    return countPugi(*static_cast<const pugi::xml_document *>(tree));
}

void pugiRelease(void *tree)
{
    delete static_cast<pugi::xml_document *>(tree);
}

// Collects the text in one growing heap block, as a caller keeping it would.
class GrowingWriter : public pugi::xml_writer
{
  public:
    ~GrowingWriter() override { free(m_data); }
    void write(const void *data, size_t size) override
    {
        // Growing to twice the needed size keeps the number of reallocations low. From empty, a
        // write of 100 bytes reserves 200, the next 100 fit, and one more byte makes it 402.
        if (m_size + size > m_capacity)
        {
            m_capacity = (m_size + size) * 2;
            m_data = static_cast<char *>(realloc(m_data, m_capacity));
        }
        memcpy(m_data + m_size, data, size);
        m_size += size;
    }
    size_t size() const { return m_size; }

  private:
    char *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

size_t pugiWrite(const void *tree)
{
    GrowingWriter writer;
    // The declaration is switched off because pugixml would otherwise put one in front of a
    // document that has none, and the output would differ in form from ours.
    static_cast<const pugi::xml_document *>(tree)->save(writer, "\t", pugi::format_indent | pugi::format_no_declaration,
                                                       pugi::encoding_utf8);
    return writer.size();
}

// ------------------------------------------------------------ rapidxml

// rapidxml parses in place and writes into the text, so it works on a copy;
// the copy is made inside the timed region, as the tree needs it to live.
struct RapidTree
{
    char *copy = nullptr;
    rapidxml::xml_document<> doc;
    ~RapidTree() { free(copy); }
};

long countRapid(const rapidxml::xml_node<> *node)
{
    // rapidxml keeps character data as nodes among the children, hence the type test. The document
    // is itself a node, so rapidCount can start the walk from it.
    long n = 0;
    for (const rapidxml::xml_node<> *child = node->first_node(); child; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            n += 1 + countRapid(child);
    return n;
}

// Shared by the timed parse and the kept one. rapidxml reports a refusal by throwing, which
// becomes false here; error may be null when the caller has no use for the reason. The copy
// belongs to tree from the start, so RapidTree's destructor frees it after a refusal too.
bool rapidParseInto(RapidTree &tree, const char *text, size_t size, std::string *error)
{
    // rapidxml is given no length and stops at the NUL, so the terminator is copied as well. The
    // caller's text must therefore have one at text[size].
    tree.copy = static_cast<char *>(malloc(size + 1));
    memcpy(tree.copy, text, size + 1);
    try
    {
        tree.doc.parse<rapidxml::parse_default>(tree.copy);
    }
    catch (const rapidxml::parse_error &e)
    {
        if (error)
            *error = e.what();
        return false;
    }
    return true;
}

bool rapidParseAndFree(const char *text, size_t size)
{
    std::unique_ptr<RapidTree> tree(new RapidTree);
    return rapidParseInto(*tree, text, size, nullptr);
}

void *rapidParse(const char *text, size_t size, std::string *error)
{
    std::unique_ptr<RapidTree> tree(new RapidTree);
    if (!rapidParseInto(*tree, text, size, error))
        return nullptr;
    return tree.release();
}

long rapidCount(const void *tree)
{
    return countRapid(&static_cast<const RapidTree *>(tree)->doc);
}

void rapidRelease(void *tree)
{
    delete static_cast<RapidTree *>(tree);
}

// ------------------------------------------------------------ tinyxml2

long countTiny(const tinyxml2::XMLNode *node)
{
    // The element-only accessors pass over text and comments by themselves, so no type test is
    // needed here.
    long n = 0;
    for (const tinyxml2::XMLElement *child = node->FirstChildElement(); child; child = child->NextSiblingElement())
        n += 1 + countTiny(child);
    return n;
}

bool tinyParseAndFree(const char *text, size_t size)
{
    tinyxml2::XMLDocument doc;
    return doc.Parse(text, size) == tinyxml2::XML_SUCCESS;
}

void *tinyParse(const char *text, size_t size, std::string *error)
{
    std::unique_ptr<tinyxml2::XMLDocument> doc(new tinyxml2::XMLDocument);
    if (doc->Parse(text, size) != tinyxml2::XML_SUCCESS)
    {
        *error = doc->ErrorStr();
        return nullptr;
    }
    return doc.release();
}

long tinyCount(const void *tree)
{
    // The void pointer is cast back to XMLDocument, the type tinyParse stored, and only then
    // converted to the XMLNode base. Casting straight to XMLNode would depend on how the class is
    // laid out.
    return countTiny(static_cast<const tinyxml2::XMLDocument *>(tree));
}

void tinyRelease(void *tree)
{
    delete static_cast<tinyxml2::XMLDocument *>(tree);
}

// Its printer indents with spaces; this one indents with tabs, one per level.
class TabPrinter : public tinyxml2::XMLPrinter
{
  protected:
    // Writes depth tabs in pieces of at most 16, the length of the constant. A depth of 20 writes
    // 16 in the loop and 4 after it; a depth of 16 skips the loop and writes all 16 at the end.
    void PrintSpace(int depth) override
    {
        static const char tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
        for (; depth > 16; depth -= 16)
            Write(tabs, 16);
        Write(tabs, (size_t)depth);
    }
};

size_t tinyWrite(const void *tree)
{
    TabPrinter printer;
    static_cast<const tinyxml2::XMLDocument *>(tree)->Print(&printer);
    // CStrSize counts the terminating NUL, which is not part of the text.
    return (size_t)printer.CStrSize() - 1;
}

// ------------------------------------------------------------ libxml2

// NOERROR/NOWARNING keep a refusal quiet; HUGE lifts its default nesting
// limit of 256, which the deep document passes.
const int libxmlOptions = XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

long countLibxml(const xmlNode *node)
{
    long n = 0;
    for (const xmlNode *child = node->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            n += 1 + countLibxml(child);
    return n;
}

bool libxmlParseAndFree(const char *text, size_t size)
{
    // Recovery is not among the options, so a text that is not well-formed gives a null document
    // instead of a partial tree.
    xmlDocPtr doc = xmlReadMemory(text, (int)size, nullptr, nullptr, libxmlOptions);
    if (!doc)
        return false;
    xmlFreeDoc(doc);
    return true;
}

void *libxmlParse(const char *text, size_t size, std::string *error)
{
    xmlDocPtr doc = xmlReadMemory(text, (int)size, nullptr, nullptr, libxmlOptions);
    if (!doc)
    {
        // The reason must not be left empty, since the benchmark takes an empty refusal to mean
        // that the library accepted the document. Hence the fallback word when libxml2 has no
        // message.
        const xmlError *last = xmlGetLastError();
        *error = last && last->message ? last->message : "refused";
        // libxml2 ends its messages with a line feed, which would break up the one-line note
        // printed for a refusal.
        while (!error->empty() && error->back() == '\n')
            error->pop_back();
        return nullptr;
    }
    return doc;
}

long libxmlCount(const void *tree)
{
    // xmlDoc and xmlNode begin with the same fields, children among them, so the document can be
    // walked as a node. The outermost element is then counted as its child.
    return countLibxml(reinterpret_cast<const xmlNode *>(static_cast<const xmlDoc *>(tree)));
}

void libxmlRelease(void *tree)
{
    xmlFreeDoc(static_cast<xmlDocPtr>(tree));
}

// ------------------------------------------------------------ expat

// A stream of events, no tree: the handlers only count elements. Its
// "tree" is that count.
void XMLCALL countStart(void *userData, const XML_Char *, const XML_Char **)
{
    // userData is the long that expatRun registered; it is only added to, so the caller has to
    // start it at zero.
    ++*static_cast<long *>(userData);
}

bool expatRun(const char *text, size_t size, long *elements, std::string *error)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, elements);
    XML_SetStartElementHandler(parser, countStart);
    // The last argument marks this as the final piece of input. Without it expat would wait for
    // more and not report a document that breaks off.
    bool ok = XML_Parse(parser, text, (int)size, 1) == XML_STATUS_OK;
    // The error code is kept in the parser, so it has to be read before the parser is freed.
    if (!ok && error)
        *error = XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    return ok;
}

bool expatParseAndFree(const char *text, size_t size)
{
    long elements = 0;
    return expatRun(text, size, &elements, nullptr);
}

void *expatParse(const char *text, size_t size, std::string *error)
{
    // The count lives on the heap so that a null pointer can still mean a refusal, whatever number
    // was counted.
    std::unique_ptr<long> elements(new long(0));
    if (!expatRun(text, size, elements.get(), error))
        return nullptr;
    return elements.release();
}

long expatCount(const void *tree)
{
    return *static_cast<const long *>(tree);
}

void expatRelease(void *tree)
{
    delete static_cast<long *>(tree);
}

// ------------------------------------------------------------ floors

char *floorBuffer = nullptr;

bool memcpyFloor(const char *text, size_t size)
{
    memcpy(floorBuffer, text, size);
    // Keeps the copy from being dropped as dead.
    return floorBuffer[size / 2] == text[size / 2];
}

bool strlenFloor(const char *text, size_t size)
{
    // Also false when the text holds a NUL before its end, as strlen stops there.
    return strlen(text) == size;
}

} // namespace

// The benchmark makes its rows in this order. A null operation means that the measurement is
// skipped for that library, so a new entry needs parse, countElements and release together or none
// of them.
const Library libraries[] = {
    {OUR_LIBRARY, oursParseAndFree, oursParse, oursCount, oursRelease, oursWrite},
    {"pugixml", pugiParseAndFree, pugiParse, pugiCount, pugiRelease, pugiWrite},
    {"rapidxml", rapidParseAndFree, rapidParse, rapidCount, rapidRelease, nullptr},
    {"tinyxml2", tinyParseAndFree, tinyParse, tinyCount, tinyRelease, tinyWrite},
    {"libxml2", libxmlParseAndFree, libxmlParse, libxmlCount, libxmlRelease, nullptr},
    {"expat", expatParseAndFree, expatParse, expatCount, expatRelease, nullptr},
    {"memcpy", memcpyFloor, nullptr, nullptr, nullptr, nullptr},
    {"strlen", strlenFloor, nullptr, nullptr, nullptr, nullptr},
};
// Taken from the table itself, so an added entry is counted without further change.
const int libraryCount = (int)(sizeof libraries / sizeof libraries[0]);

// The name must match exactly, including case; an unknown one gives null, which callers have to
// test.
const Library *findLibrary(const char *name)
{
    for (const Library &library : libraries)
        if (strcmp(library.name, name) == 0)
            return &library;
    return nullptr;
}

void reserveFloorBuffer(size_t size)
{
    // A second call replaces the buffer and drops its contents. The first one frees a null
    // pointer, which does nothing.
    free(floorBuffer);
    floorBuffer = static_cast<char *>(malloc(size + 1));
    // Touched once, so that page faults stay out of the timed copies.
    memset(floorBuffer, 0, size + 1);
}
