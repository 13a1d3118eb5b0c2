// Serializer: formatted and one-line layouts of hand-built trees, the
// counting pass against the writing pass, and parse/serialize round trips.
#include "xmlParser.h"
#include "xmlRoundTrip.h"
#include "xmlTestSupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

using xmltest::ownedCopy;
using xmltest::serialized;

namespace
{

// adopt takes over the one reference createElement returns, so the handle is the sole owner and
// dropping it frees the tree. A null name makes the unnamed root, which is written without tags of
// its own.
ElementHandle newElement(const char *name, int isDeclaration = 0)
{
    return ElementHandle::adopt(createElement(nullptr, name ? ownedCopy(name) : nullptr, isDeclaration));
}

// The returned handle refers to the same record as the parent's slot, so a caller can go on
// filling the child after it is appended and the parent's output shows it.
ElementHandle child(ElementHandle &parent, const char *name, int isDeclaration = 0)
{
    return parent.appendChild(ownedCopy(name), isDeclaration);
}

// A null value stays null instead of turning into an empty string, so the tests can build the
// valueless and the empty attribute as two different records.
void attribute(ElementHandle &element, const char *name, const char *value)
{
    element.appendAttribute(ownedCopy(name), value ? ownedCopy(value) : nullptr);
}

void text(ElementHandle &element, const char *value)
{
    element.appendText(ownedCopy(value));
}

// Only the value is copied. The element keeps the two tag pointers as given, so they must outlive
// it; string literals do.
void clear(ElementHandle &element, const char *openTag, const char *value, const char *closeTag)
{
    element.appendClear(ownedCopy(value), openTag, closeTag);
}

// Holds all four kinds of content, with a valued, a valueless and an empty attribute, and a nested
// element that has content of its own.
ElementHandle mixedContentElement()
{
    ElementHandle a = newElement("a");
    attribute(a, "x", "1 < 2");
    attribute(a, "flag", nullptr);
    attribute(a, "empty", "");
    child(a, "b");
    text(a, "Tom & \"Jerry\"");
    clear(a, "<!--", " note ", "-->");
    ElementHandle c = child(a, "c");
    attribute(c, "k", "v");
    text(c, "t");
    return a;
}

// XML gives every attribute of an element a value, so a missing or empty one
// is written as "" (the bare name would make the file unreadable elsewhere).
// Serializes in one layout and checks what every result must satisfy: the
// reported length, the NUL behind it, and the counting pass agreeing with it.
std::string serializeChecked(const ElementHandle &element, int formatted)
{
    size_t length = 1;
    char *buffer = element.serializeTree(formatted, &length);
    EXPECT_NE(nullptr, buffer);
    // ASSERT_NE cannot be used here because it returns void from a function that returns a string,
    // so null is caught by hand before strlen reads it.
    if (!buffer)
        return std::string();
    EXPECT_EQ(length, strlen(buffer)) << "not NUL-terminated at its length";
    // With a null buffer serializeElement only counts. The formatted layout starts at indent 0,
    // and the count leaves out the terminator, since it has to equal strlen.
    EXPECT_EQ(length, serializeElement(element.record(), nullptr, formatted ? 0 : UNFORMATTED));
    std::string result(buffer, length);
    free(buffer);
    return result;
}

// Derives the one-line layout from the formatted one. This holds only for trees whose own strings
// contain no tab or line feed, because those would be dropped as well.
std::string withoutTabsAndLineFeeds(std::string s)
{
    std::string out;
    for (char ch : s)
        if (ch != '\t' && ch != '\n')
            out += ch;
    return out;
}

} // namespace

TEST(SerializeTree, MixedContentInBothLayouts)
{
    ElementHandle a = mixedContentElement();
    const std::string formatted = "<a x=\"1 &lt; 2\" flag=\"\" empty=\"\">\n"
                                  "\t<b/>\n"
                                  "\tTom &amp; &quot;Jerry&quot;\n"
                                  "\t<!-- note -->\n"
                                  "\t<c k=\"v\">\n"
                                  "\t\tt\n"
                                  "\t</c>\n"
                                  "</a>\n";
    EXPECT_EQ(110u, formatted.size());
    EXPECT_EQ(formatted, serializeChecked(a, 1));
    std::string oneLine = serializeChecked(a, 0);
    // The formatted text holds 8 line feeds and 7 tabs, and 110 - 15 = 95.
    EXPECT_EQ(95u, oneLine.size());
    EXPECT_EQ(withoutTabsAndLineFeeds(formatted), oneLine);
}

TEST(SerializeTree, EdgeCaseLayouts)
{
    struct LayoutCase
    {
        const char *what;
        // A plain function pointer, so the lambdas below can capture nothing and each one builds
        // its whole tree itself.
        ElementHandle (*build)();
        const char *formatted;
        const char *oneLine;
    };
    const LayoutCase cases[] = {
        {"no attributes, no content", [] { return newElement("n"); }, "<n/>\n", "<n/>"},
        {"one attribute",
         [] {
             // Attributes are not content for the layout: an element that has nothing else still
             // closes with "/>".
             ElementHandle n = newElement("n");
             attribute(n, "a", "1");
             return n;
         },
         "<n a=\"1\"/>\n", "<n a=\"1\"/>"},
        {"attributes with empty names only",
         [] {
             // An attribute with an empty name is left out of the output together with its value,
             // so two of them leave the head as if there were none.
             ElementHandle n = newElement("n");
             attribute(n, "", "1");
             attribute(n, "", nullptr);
             return n;
         },
         "<n/>\n", "<n/>"},
        {"declaration with an attribute",
         [] {
             // A declaration closes with "?>" and gets no closing tag.
             ElementHandle d = newElement("xml", 1);
             attribute(d, "version", "1.0");
             return d;
         },
         "<?xml version=\"1.0\"?>\n", "<?xml version=\"1.0\"?>"},
        {"declaration without attributes", [] { return newElement("xml", 1); }, "<?xml?>\n", "<?xml?>"},
        {"declaration keeps its valueless attributes bare",
         [] {
             // The null and the empty value both come out as the bare name here, while in an
             // ordinary element both are written as "".
             ElementHandle d = newElement("pi", 1);
             attribute(d, "x", nullptr);
             attribute(d, "y", "");
             return d;
         },
         "<?pi x y?>\n", "<?pi x y?>"},
        {"empty text run counts as content",
         [] {
             // The empty run adds no line of its own, but it is enough to replace "<n/>" by an
             // open and a closing tag.
             ElementHandle n = newElement("n");
             text(n, "");
             return n;
         },
         "<n>\n</n>\n", "<n></n>"},
        {"unnamed root: declaration content one level deeper, root text one tab",
         [] {
             // System is a child of the declaration, not its sibling, and so gets one tab. The
             // root writes no tag, yet its own text is indented by one tab while its child
             // declaration has none.
             ElementHandle root = newElement(nullptr);
             ElementHandle xml = child(root, "xml", 1);
             attribute(xml, "version", "1.0");
             child(xml, "System");
             text(root, "tail");
             return root;
         },
         "<?xml version=\"1.0\"?>\n\t<System/>\n\ttail\n", "<?xml version=\"1.0\"?><System/>tail"},
        {"declaration content and nested elements",
         [] {
             // The content of a declaration follows its head with no closing tag behind it: s
             // stands at one tab, its text at two.
             ElementHandle d = newElement("pi", 1);
             ElementHandle s = child(d, "s");
             text(s, "t");
             return d;
         },
         "<?pi?>\n\t<s>\n\t\tt\n\t</s>\n", "<?pi?><s>t</s>"},
        {"verbatim section with an empty open tag gets no tabs",
         [] {
             // An empty and a null open tag act alike: no tabs before the value, but still a line
             // break after the section. A null close tag adds nothing.
             ElementHandle n = newElement("n");
             ElementHandle m = child(n, "m");
             clear(m, "", "v", "]]>");
             clear(m, nullptr, "w", nullptr);
             return n;
         },
         "<n>\n\t<m>\nv]]>\nw\n\t</m>\n</n>\n", "<n><m>v]]>w</m></n>"},
        {"verbatim section with all three parts empty still ends its line",
         [] {
             // The blank line in the expected text is the section's own line break. An empty text
             // run, by contrast, adds no line.
             ElementHandle n = newElement("n");
             clear(n, "", "", "");
             return n;
         },
         "<n>\n\n</n>\n", "<n></n>"},
        {"verbatim sections and names are written as they are",
         [] {
             // Escaping applies to attribute values and texts only. Inside a CDATA section it
             // would change the data, as entities are not decoded there.
             ElementHandle n = newElement("n&m");
             clear(n, "<![CDATA[", "a<&>'\"b", "]]>");
             return n;
         },
         "<n&m>\n\t<![CDATA[a<&>'\"b]]>\n</n&m>\n", "<n&m><![CDATA[a<&>'\"b]]></n&m>"},
        {"all five characters escaped in values and texts",
         [] {
             // Values and texts use the same five replacements, so the apostrophe is escaped even
             // though values are always put in double quotes.
             ElementHandle e = newElement("e");
             attribute(e, "v", "<>&'\"");
             text(e, "<>&'\"");
             return e;
         },
         "<e v=\"&lt;&gt;&amp;&apos;&quot;\">\n\t&lt;&gt;&amp;&apos;&quot;\n</e>\n",
         "<e v=\"&lt;&gt;&amp;&apos;&quot;\">&lt;&gt;&amp;&apos;&quot;</e>"},
        {"control characters and stored line breaks pass through",
         [] {
             // The stored line break is copied without tabs after it, so "c" starts at the margin
             // even in the formatted layout. That is why the one-line text cannot be derived by
             // withoutTabsAndLineFeeds here.
             ElementHandle e = newElement("e");
             text(e, "a\x01\tb\nc");
             return e;
         },
         "<e>\n\ta\x01\tb\nc\n</e>\n", "<e>a\x01\tb\nc</e>"},
        {"output ending in a text run's line break",
         [] {
             // No closing tag follows under an unnamed root, so the text's line break is the last
             // thing written and the terminator must come right behind it.
             ElementHandle root = newElement(nullptr);
             text(root, "tail");
             return root;
         },
         "\ttail\n", "tail"},
        {"output ending in a declaration head",
         [] {
             ElementHandle root = newElement(nullptr);
             child(root, "xml", 1);
             return root;
         },
         "<?xml?>\n", "<?xml?>"},
    };
    for (const LayoutCase &c : cases)
    {
        // Names the case in each failure below, including those reported from inside
        // serializeChecked.
        SCOPED_TRACE(c.what);
        ElementHandle element = c.build();
        EXPECT_EQ(c.formatted, serializeChecked(element, 1));
        // The same element is written a second time, so this also shows that the first pass left
        // the tree as it was.
        EXPECT_EQ(c.oneLine, serializeChecked(element, 0));
    }
}

TEST(SerializeTree, EmptyHandle)
{
    // Starts at 1 so that the 0 expected afterwards can only have been stored by the call.
    size_t length = 1;
    EXPECT_EQ(nullptr, ElementHandle().serializeTree(1, &length));
    EXPECT_EQ(0u, length);
    length = 1;
    EXPECT_EQ(nullptr, emptyHandle.serializeTree(0, &length));
    EXPECT_EQ(0u, length);
    // The length pointer may be left out.
    EXPECT_EQ(nullptr, emptyHandle.serializeTree(1));
}

TEST(SerializeElement, WritesExactlyWhatItCountsAtAnyIndent)
{
    ElementHandle a = mixedContentElement();
    const std::string formatted = serialized(a, 1);
    std::string indentedThree;
    // Puts three tabs before each line. The loop relies on the text ending in a line feed:
    // otherwise find would return npos and end + 1 would wrap round to 0.
    for (size_t start = 0, end; start < formatted.size(); start = end + 1)
    {
        end = formatted.find('\n', start);
        indentedThree += "\t\t\t" + formatted.substr(start, end - start + 1);
    }
    const struct
    {
        int indent;
        std::string text;
    } cases[] = {{UNFORMATTED, serialized(a, 0)}, {0, formatted}, {3, indentedThree}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.indent);
        // The count depends on the indent, so it is taken anew for each case: at indent 3 the 8
        // lines gain 3 tabs each, 110 + 24 = 134.
        size_t counted = serializeElement(a.record(), nullptr, c.indent);
        // Room for the terminator the writing pass may store, then a guard byte that must stay untouched.
        std::vector<char> buffer(counted + 2, '#');
        EXPECT_EQ(counted, serializeElement(a.record(), buffer.data(), c.indent));
        EXPECT_EQ(c.text, std::string(buffer.data(), counted));
        // buffer[counted] may hold the terminator and is not checked. For 110 characters the
        // buffer has 112 bytes and the guard is byte 111.
        EXPECT_EQ('#', buffer[counted + 1]);
    }
}

namespace
{

std::string wideDocument()
{
    // More children and attributes than one array chunk holds.
    std::string text = "<System>";
    // With the element added after the loop, System gets 121 children.
    for (int i = 0; i < 120; ++i)
        text += "<param name=\"p" + std::to_string(i) + "\" value=\"" + std::to_string(i * 7) + "\"/>";
    text += "<many";
    for (int i = 0; i < 60; ++i)
        text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return text + "/></System>";
}

} // namespace

// Whatever the parser accepts, its serialized form parses back to a tree
// that serializes to the same text, in both layouts.
TEST(SerializeTree, RoundTripIsStable)
{
    const std::string documents[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<System>\r\n"
        "\t<page name=\"Engine\">\r\n"
        "\t\t<group name=\"Limits\">\r\n"
        "\t\t\t<param name=\"speed\" value=\"3\" units=\"m/s\"/>\r\n"
        "\t\t\t<param name=\"mode\" value=\"fast\">\r\n"
        "\t\t\t\t<option value=\"fast\"/>\r\n"
        "\t\t\t\t<option value=\"slow\"/>\r\n"
        "\t\t\t</param>\r\n"
        "\t\t</group>\r\n"
        "\t</page>\r\n"
        "</System>\r\n",
        "<a b=\"1\" c=2 d>x</a>",
        "<a>x &amp; y &lt;&gt; &quot;q&quot; it's<b/>tail</a>",
        "<a><b><c>deep",
        "<a><![CDATA[ raw <x> & ]]><!-- note --><!DOCTYPE x><PRE>p</PRE><script>s</Script></a>",
        "<?xml version=\"1.0\"?><?pi x?><System a=\"&apos;\"/>",
        "  <a   b = \"v w\"   >  two   words  </a>  ",
        "<A><B></a>",
        "<a>line1\r\nline2</a>",
        "<a n=\"caf\xc3\xa9\">na\xc3\xafve \xf0\x9d\x84\x9e</a>",
        "<a>\"quoted\" and 'single'</a>",
        "<a href=\"x/y?z=1>2\" eq=\"a=b\"/>",
        "<a/></b><c/>",
        "<a b=\"\" c=''/>",
        "<a>x<!--c-->y<b/>z</a>",
        "<?pi a=\"x?\" b x?" "?>text",
        "<?m?><b></b><c/>",
        "<??x?>",
        "<pre a=\"1\">x</pre>< pre>y</pre><SCRIPT a>s</script>< PRE>z</PRE>",
        "<a> \v x \f </a>",
        wideDocument(),
    };
    for (const std::string &document : documents)
    {
        for (int formatted = 0; formatted <= 1; ++formatted)
        {
            SCOPED_TRACE(document + (formatted ? "  (formatted)" : "  (one line)"));
            ParseReport report{PARSE_ERR_NONE, -1, -1, 0};
            ElementHandle first = parseDocumentText(document.c_str(), nullptr, &report);
            // A malformed document must still parse without an error here, as there would be no
            // tree to compare otherwise.
            ASSERT_EQ(PARSE_ERR_NONE, report.error);
            xmltest::RoundTripResult trip = xmltest::checkRoundTrip(first, formatted);
            EXPECT_EQ(xmltest::ROUND_TRIP_SAME, trip.outcome) << "reparse error " << trip.reparseError;
            // Compares the two serialized texts with each other, not with the document, whose
            // spacing and quoting the first pass may change. On failure both are printed.
            EXPECT_EQ(trip.first, trip.second);
        }
    }
}
