/*
 * Builds XML texts in memory and counts, while writing, the elements, parameters and nesting depth
 * a parser should find in them. For parameters documents, pageOf and parameterOf draw a tree of
 * pages, groups and parameters, and appendPageXml turns each finished page into text; the other
 * kinds append straight to the text. Seeded kinds pass one Random through their helpers, so the
 * order of draws is part of the result: adding, dropping or moving a draw changes what the same
 * seed yields from there on. The counters are raised by hand beside the code that makes the
 * elements and must stay in step with it.
 */
#include "generate.h"

#include "random.h"

#include "xmlParser.h"

#include <limits.h>
#include <stdint.h>
#include <stdio.h>

namespace
{

// A negative count must not come in: the cast would turn it into an enormous length.
void appendTabs(std::string &out, int count)
{
    out.append((size_t)count, '\t');
}

// Joins stem and number with an underscore, so "<Chapter" and 3 give "<Chapter_3". The tag is left
// open for the caller to add attributes or the closing bracket.
void appendCounted(std::string &out, const char *stem, long counter)
{
    char buffer[96];
    snprintf(buffer, sizeof buffer, "%s_%ld", stem, counter);
    out += buffer;
}

// ------------------------------------------------------------ parameters

const char *const pageStems[] = {"Simulation", "Physics",  "Solver",    "Geometry",  "Materials", "Output",
                                 "Mesh",       "Boundary", "Transport", "Chemistry", "Radiation", "Control"};
// Group and page stems become element names, so they hold no spaces or special characters;
// parameter stems go into an attribute and may have spaces.
const char *const groupStems[] = {"Limits",  "Timing", "Coefficients", "Tolerances", "Sources",
                                  "Initial", "Probes", "Scheme",       "Files",      "Tables"};
const char *const parameterStems[] = {
    "Time step",      "Max iterations",  "Tolerance",        "Conductivity", "Density",         "Viscosity",
    "Inlet velocity", "Outlet pressure", "Wall temperature", "Relaxation",   "Output interval", "Refinement"};
const char *const units[] = {"s", "m", "kg/m3", "Pa", "K", "W/(m K)", "m/s", "µs", "°C", "1", "-", "mol/m3"};
// Raw text: the writer escapes it.
const char *const textValues[] = {"T < 300 K", "Smith & Sons", "\"fast\" mode", "it's on",
                                  "x > 0 && y < 1", "results/run.dat"};
const char *const choiceValues[] = {"Euler",    "RK4",      "Crank-Nicolson",    "BDF2",
                                    "Implicit", "Explicit", "Adams & Bashforth", "Newton"};

// With "_" the result serves as an element name ("Mesh_3"), with a space as a parameter's display
// name ("Density 12").
std::string numbered(const char *stem, long number, const char *separator)
{
    char buffer[96];
    snprintf(buffer, sizeof buffer, "%s%s%ld", stem, separator, number);
    return buffer;
}

// One draw from 1 to 100 picks the kind of value: 5 in 100 are blank, 40 decimals, 20 whole
// numbers, 7 booleans, 8 very small numbers in exponent form and 20 text that may need escaping.
std::string freeValue(Random &random, GeneratedDocument &doc)
{
    char buffer[64];
    const int kind = random.between(1, 100);
    if (kind <= 5)
    {
        doc.blankValues++;
        return " ";
    }
    // The thresholds are cumulative, so this branch takes 6 to 45. A unit() of 0.75 gives (0.75 -
    // 0.5) * 2000, printed as "500".
    if (kind <= 45)
        snprintf(buffer, sizeof buffer, "%.6g", (random.unit() - 0.5) * 2000.0);
    else if (kind <= 65)
        snprintf(buffer, sizeof buffer, "%d", random.between(0, 100000));
    else if (kind <= 72)
        return random.percent(50) ? "true" : "false";
    else if (kind <= 80)
        snprintf(buffer, sizeof buffer, "%.3e", random.unit() * 1e-6);
    else
        return random.pick(textValues);
    return buffer;
}

// Draws one parameter and does all the counting for it, its options included, so callers must not
// count it again. The number comes from the caller, which passes doc.parameters + 1 before this
// raises the counter.
GeneratedParameter parameterOf(Random &random, long number, GeneratedDocument &doc)
{
    GeneratedParameter parameter;
    parameter.name = numbered(random.pick(parameterStems), number, " ");
    parameter.units = random.pick(units);
    if (random.between(1, 7) == 1)
    {
        // The options are drawn independently, so the same text can occur twice in one list.
        for (int i = random.between(2, 6); i > 0; i--)
            parameter.options.push_back(random.pick(choiceValues));
        // The value is picked from the list just built, so a parameter with options has a value
        // that is one of them.
        parameter.value = parameter.options[(size_t)random.between(0, (int)parameter.options.size() - 1)];
        doc.choices++;
        doc.elements += (long)parameter.options.size();
        // Options sit one level below param: System 1, page 2, group 3, param 4, option 5. A
        // document without a single choice keeps the 4 its generator set.
        doc.depth = 5;
    }
    else
        parameter.value = freeValue(random, doc);
    doc.parameters++;
    doc.elements++;
    return parameter;
}

// A page of 3 to 7 groups of 5 to 15 parameters, fewer when the document
// would pass `parameterLimit`.
GeneratedPage pageOf(Random &random, long number, long parameterLimit, GeneratedDocument &doc)
{
    GeneratedPage page;
    page.name = numbered(random.pick(pageStems), number, "_");
    doc.elements++;
    // The limit is tested here as well as in the inner loop, so a group is begun only when at
    // least one parameter still fits and none comes out empty. With 3 parameters left, a group
    // that drew 9 gets 3 and the page ends.
    for (int g = random.between(3, 7); g > 0 && doc.parameters < parameterLimit; g--)
    {
        GeneratedGroup group;
        // Numbers restart at 1 on each page; the size is read before the group is added, hence the
        // + 1. The number keeps names within a page distinct even when a stem repeats.
        group.name = numbered(random.pick(groupStems), (long)page.groups.size() + 1, "_");
        for (int p = random.between(5, 15); p > 0 && doc.parameters < parameterLimit; p--)
            group.parameters.push_back(parameterOf(random, doc.parameters + 1, doc));
        page.groups.push_back(std::move(group));
        doc.groups++;
        doc.elements++;
    }
    doc.pageCount++;
    return page;
}

// Escaped as our writer escapes, by the library's own entity table.
void appendEscaped(std::string &out, const std::string &text)
{
    for (char c : text)
    {
        // The search ends at the first match because the loop condition tests the pointer. A byte
        // without an entry is copied as it is, which leaves the bytes of multibyte UTF-8
        // characters in order.
        const XmlEntity *entity = nullptr;
        for (int i = 0; i < XML_ENTITY_COUNT && !entity; i++)
            if (XML_ENTITIES[i].character == c)
                entity = &XML_ENTITIES[i];
        if (!entity)
        {
            out += c;
            continue;
        }
        out += '&';
        out.append(entity->name, (size_t)entity->nameLength);
        out += ';';
    }
}

// Only the value is escaped; the name must already be valid XML. The leading space lets calls
// follow a tag name or one another directly.
void appendAttribute(std::string &out, const char *name, const std::string &value)
{
    out += ' ';
    out += name;
    out += "=\"";
    appendEscaped(out, value);
    out += '"';
}

void appendParameterXml(std::string &out, const GeneratedParameter &parameter)
{
    out += "\t\t\t<param";
    appendAttribute(out, "name", parameter.name);
    appendAttribute(out, "value", parameter.value);
    appendAttribute(out, "units", parameter.units);
    // Without children the element takes the short form that ends in "/>", and no end tag may
    // follow.
    if (parameter.options.empty())
    {
        out += "/>\n";
        return;
    }
    out += ">\n";
    for (const std::string &option : parameter.options)
    {
        out += "\t\t\t\t<option";
        appendAttribute(out, "value", option);
        out += "/>\n";
    }
    out += "\t\t\t</param>\n";
}

// Writes the page's tags from its names unescaped, which works because numbered builds them from
// plain stems.
void appendPageXml(std::string &out, const GeneratedPage &page, long number)
{
    out += "\t<" + page.name + ">\n";
    // The counter is joined by an underscore here too, so page 4 gets the comment text "page_4".
    appendCounted(out, "\t\t<!-- page", number);
    out += " -->\n";
    for (const GeneratedGroup &group : page.groups)
    {
        out += "\t\t<" + group.name + ">\n";
        for (const GeneratedParameter &parameter : group.parameters)
            appendParameterXml(out, parameter);
        out += "\t\t</" + group.name + ">\n";
    }
    out += "\t</" + page.name + ">\n";
}

// Pages until the text reaches `targetBytes` or the document holds
// `parameterLimit` parameters, whichever comes first.
GeneratedDocument parametersUntil(unsigned long long seed, size_t targetBytes, long parameterLimit, bool keepPages)
{
    Random random(seed);
    GeneratedDocument doc;
    std::string &out = doc.text;
    // The extra 64 KiB leaves room for the last page to run past the target without another
    // allocation. A target of SIZE_MAX wraps to 65535, as unsigned arithmetic does, and the string
    // then grows as needed.
    out.reserve(targetBytes + 65536);
    out += "<System version=\"2.1\">\n";
    doc.elements = 1;
    doc.depth = 4;
    // Both limits are tested between pages, so the text can pass the byte target by part of a
    // page, while pageOf itself stops at the parameter limit.
    for (long number = 1; out.size() < targetBytes && doc.parameters < parameterLimit; number++)
    {
        GeneratedPage page = pageOf(random, number, parameterLimit, doc);
        appendPageXml(out, page, number);
        // The move must come after appendPageXml has read the page, since it leaves the local one
        // without its content.
        if (keepPages)
            doc.pages.push_back(std::move(page));
    }
    out += "</System>\n";
    return doc;
}

// ------------------------------------------------------------ running text

const char *const words[] = {
    "the",       "solver",   "advances",  "each",      "cell",       "by",        "one",       "step",
    "of",        "implicit", "time",      "while",     "boundary",   "values",    "are",       "held",
    "fixed",     "until",    "residual",  "falls",     "below",      "tolerance", "and",       "mesh",
    "is",        "refined",  "near",      "walls",     "where",      "gradients", "grow",      "steep",
    "pressure",  "field",    "converges", "after",     "few",        "sweeps",    "with",      "relaxation",
    "factor",    "chosen",   "from",      "table",     "output",     "written",   "every",     "interval",
    "so",        "that",     "long",      "runs",      "can",        "resume",    "safely",    "without",
    "loss",      "data",     "in",        "memory",    "or",         "on",        "disk",      "today"};
// Already escaped, unlike textValues, because appendSentence copies words without going through
// appendEscaped.
const char *const entityWords[] = {"&amp;", "a&lt;b", "b&gt;a", "&quot;coupled&quot;", "solver&apos;s"};
// These go inside CDATA, where markup characters stand as they are. A line must not contain "]]>",
// which would end the section early.
const char *const codeLines[] = {"if (a < b && c > 0) { x = y; }", "for (i = 0; i < n; i++) sum += v[i];",
                                 "print(\"done\") # 'quoted' & raw", "while (r > tol) r = relax(r);"};

void appendSentence(std::string &out, Random &random)
{
    int count = random.between(6, 20);
    for (int i = 0; i < count; i++)
    {
        if (i > 0)
            out += ' ';
        const char *word = random.percent(3) ? random.pick(entityWords) : random.pick(words);
        // Only a lower-case ASCII letter is raised, so "the" becomes "The" and "a&lt;b" becomes
        // "A&lt;b", while a word that starts with an entity keeps its ampersand.
        if (i == 0 && *word >= 'a' && *word <= 'z')
        {
            out += (char)(*word - 'a' + 'A');
            out += word + 1;
        }
        else
            out += word;
    }
    out += '.';
}

// An element whose only content is one line at the next indentation.
void appendBlock(std::string &out, int indent, const char *name, const std::string &line)
{
    appendTabs(out, indent);
    out += '<';
    out += name;
    out += ">\n";
    appendTabs(out, indent + 1);
    // The line goes in unchanged: callers pass text that is already escaped or wrapped in CDATA.
    out += line;
    out += '\n';
    appendTabs(out, indent);
    out += "</";
    out += name;
    out += ">\n";
}

// Appends one section with 2 to 6 paragraphs, each followed by a code block about one time in ten,
// and counts the section, para and code elements itself.
void appendSection(std::string &out, Random &random, int chapter, int section, GeneratedDocument &doc)
{
    appendTabs(out, 2);
    char title[64];
    snprintf(title, sizeof title, "<section title=\"Section %d.%d\">\n", chapter, section);
    out += title;
    doc.elements++;
    std::string line;
    for (int p = random.between(2, 6); p > 0; p--)
    {
        // The string is shared with the code block below, so it is emptied before each paragraph;
        // otherwise the CDATA text would be carried into the next one.
        line.clear();
        for (int s = random.between(5, 30); s > 0; s--)
        {
            if (!line.empty())
                line += ' ';
            appendSentence(line, random);
        }
        appendBlock(out, 3, "para", line);
        doc.elements++;
        if (random.percent(10))
        {
            line = "<![CDATA[";
            line += random.pick(codeLines);
            line += "]]>";
            appendBlock(out, 3, "code", line);
            doc.elements++;
        }
    }
    appendTabs(out, 2);
    out += "</section>\n";
}

// ------------------------------------------------------------ deep

void appendDeepParameter(std::string &out, Random &random, int level)
{
    char buffer[96];
    snprintf(buffer, sizeof buffer, "<param name=\"p%d\" value=\"%.5g\" units=\"%s\"/>", level, random.unit() * 100.0,
             random.pick(units));
    out += buffer;
}

} // namespace

GeneratedDocument generateParameters(unsigned long long seed, size_t targetBytes)
{
    GeneratedDocument doc = parametersUntil(seed, targetBytes, LONG_MAX, false);
    char label[64];
    // The unit switches at one million bytes: 50000000 gives "params 50 MB" and 200000 gives
    // "params 200 kB".
    snprintf(label, sizeof label, "params %.0f %s", targetBytes >= 1000000 ? targetBytes / 1e6 : targetBytes / 1e3,
             targetBytes >= 1000000 ? "MB" : "kB");
    doc.label = label;
    return doc;
}

GeneratedDocument generateParameterCount(unsigned long long seed, long parameters)
{
    // No text reaches SIZE_MAX bytes, so the parameter count alone ends the document.
    GeneratedDocument doc = parametersUntil(seed, SIZE_MAX, parameters, true);
    doc.label = "params " + std::to_string(parameters);
    return doc;
}

GeneratedDocument generateLargePage(unsigned long long seed, long rows, int groups)
{
    Random random(seed);
    GeneratedDocument doc;
    doc.text = "<System version=\"2.1\">\n";
    doc.elements = 1;
    doc.depth = 4;
    doc.pages.push_back(pageOf(random, 1, LONG_MAX, doc));
    GeneratedPage large;
    large.name = numbered(random.pick(pageStems), 2, "_");
    doc.elements++;
    for (int g = 0; g < groups; g++)
    {
        GeneratedGroup group;
        group.name = numbered(random.pick(groupStems), g + 1, "_");
        // Cutting at rows * g / groups spreads the remainder, so group sizes differ by at most one
        // and add up to rows: 100 rows in 3 groups give 33, 33 and 34.
        for (long p = rows * g / groups; p < rows * (g + 1) / groups; p++)
            group.parameters.push_back(parameterOf(random, doc.parameters + 1, doc));
        large.groups.push_back(std::move(group));
        doc.groups++;
        doc.elements++;
    }
    doc.pageCount++;
    doc.pages.push_back(std::move(large));
    // Both pages are written only now, from their kept copies, so text and tree come from the same
    // data.
    for (size_t p = 0; p < doc.pages.size(); p++)
        appendPageXml(doc.text, doc.pages[p], (long)p + 1);
    doc.text += "</System>\n";
    doc.label = "page of " + std::to_string(rows);
    return doc;
}

GeneratedDocument generateTextHeavy(unsigned long long seed, size_t targetBytes)
{
    Random random(seed);
    GeneratedDocument doc;
    std::string &out = doc.text;
    out.reserve(targetBytes + 65536);
    out += "<System>\n";
    doc.elements = 1;
    // System, Chapter, section, then para or code.
    doc.depth = 4;
    for (int chapter = 1; out.size() < targetBytes; chapter++)
    {
        appendTabs(out, 1);
        appendCounted(out, "<Chapter", chapter);
        out += " edition=\"3\">\n";
        doc.elements++;
        appendTabs(out, 2);
        appendCounted(out, "<!-- chapter", chapter);
        out += " -->\n";
        // The target is tested again before each section, so the last chapter may have fewer than
        // eight. Its end tag is still written below, which keeps the document well formed.
        for (int section = 1; section <= 8 && out.size() < targetBytes; section++)
            appendSection(out, random, chapter, section, doc);
        appendTabs(out, 1);
        appendCounted(out, "</Chapter", chapter);
        out += ">\n";
    }
    out += "</System>\n";
    char label[64];
    snprintf(label, sizeof label, "text %.0f %s", targetBytes >= 1000000 ? targetBytes / 1e6 : targetBytes / 1e3,
             targetBytes >= 1000000 ? "MB" : "kB");
    doc.label = label;
    return doc;
}

GeneratedDocument generateDeep(unsigned long long seed, int depth, int chains)
{
    Random random(seed);
    GeneratedDocument doc;
    std::string &out = doc.text;
    out += "<System>";
    doc.elements = 1;
    doc.depth = depth;
    doc.formatted = false;
    // A chain element at level L holds a param (level L + 1) and then the
    // next chain element; the last one, at depth - 1, holds only its param.
    for (int chain = 0; chain < chains; chain++)
    {
        // With depth 5 the chain elements stand at levels 2, 3 and 4 and their params at 3, 4 and
        // 5, so the deepest param is exactly at depth. Each pass adds those two elements.
        for (int level = 2; level < depth; level++)
        {
            char open[48];
            snprintf(open, sizeof open, "<level n=\"%d\">", level);
            out += open;
            appendDeepParameter(out, random, level + 1);
            doc.elements += 2;
            doc.parameters++;
        }
        // Runs over the same range as the opening loop; the two must change together or the tags
        // no longer balance.
        for (int level = 2; level < depth; level++)
            out += "</level>";
    }
    out += "</System>";
    char label[64];
    snprintf(label, sizeof label, "deep %d x %d", depth, chains);
    doc.label = label;
    return doc;
}

GeneratedDocument generateRepairs(int depth, long repairs)
{
    GeneratedDocument doc;
    std::string &out = doc.text;
    // At depth 10 this is 7: the <d>s fill levels 2 to 8, <g> is at 9 and <u> at 10. The depth
    // must be at least 3 for the counts below to hold.
    const int chain = depth - 3; // the levels between System and the <g>s
    // A <d> pair takes 7 bytes, a repair 10 and the System tags 17, so the text fits in this one
    // allocation.
    out.reserve(8 * (size_t)chain + 10 * (size_t)repairs + 32);
    out += "<System>";
    for (int level = 0; level < chain; level++)
        out += "<d>";
    for (long i = 0; i < repairs; i++)
        out += "<g><u></g>";
    for (int level = 0; level < chain; level++)
        out += "</d>";
    out += "</System>";
    // System, the chain, and a <g> and a <u> for each repair: depth 10 with 1000 repairs gives 1 +
    // 7 + 2000 = 2008.
    doc.elements = 1 + chain + 2 * repairs;
    doc.depth = depth;
    doc.formatted = false;
    char label[64];
    snprintf(label, sizeof label, "repairs at depth %d", depth);
    doc.label = label;
    return doc;
}
