/*
 * Builds a pseudo-random parameters document from a seed and writes such a document out as XML
 * text. Generation goes from pages to groups to parameters, taking its draws from one generator,
 * while the helpers raise counters in the document being built. Writing walks the finished
 * description and draws nothing. Adding, removing or reordering a draw shifts what later draws
 * yield, and so changes the document that a seed stands for.
 */
#include "sampleDocument.h"

#include "random.h"

#include <stdio.h>

namespace
{

// Page and group stems become XML element names, written unescaped, so they must hold no spaces or
// special characters; parameter stems only reach attributes.
const char *const pageStems[] = {"Simulation", "Physics",  "Solver",    "Geometry",  "Materials", "Output",
                                 "Mesh",       "Boundary", "Transport", "Chemistry", "Radiation", "Control"};
const char *const groupStems[] = {"Limits",  "Timing", "Coefficients", "Tolerances", "Sources",
                                  "Initial", "Probes", "Scheme",       "Files",      "Tables"};
const char *const parameterStems[] = {
    "Time step",      "Max iterations",  "Tolerance",        "Conductivity", "Density",         "Viscosity",
    "Inlet velocity", "Outlet pressure", "Wall temperature", "Relaxation",   "Output interval", "Refinement"};
const char *const units[] = {"s", "m", "kg/m3", "Pa", "K", "W/(m K)", "m/s", "µs", "°C", "", "-", "mol/m3"};
// Raw text: the XML writer escapes it.
const char *const textValues[] = {"T < 300 K", "Smith & Sons", "\"fast\" mode", "it's on", "results/run.dat"};
const char *const choiceValues[] = {"Euler",    "RK4",      "Crank-Nicolson",    "BDF2",
                                    "Implicit", "Explicit", "Adams & Bashforth", "Newton"};

std::string numbered(const char *stem, long number, const char *separator)
{
    char buffer[96];
    snprintf(buffer, sizeof buffer, "%s%s%ld", stem, separator, number);
    return buffer;
}

std::string freeValue(Random &random, SampleDocument &document)
{
    char buffer[64];
    const int kind = random.between(1, 100);
    // The limits are cumulative: a kind of 40 gives a real number, 70 an integer and 90 one of the
    // texts.
    if (kind <= 5)
    {
        document.blankValues++;
        return " "; // shown as an empty red field
    }
    if (kind <= 55)
        snprintf(buffer, sizeof buffer, "%.6g", (random.unit() - 0.5) * 2000.0);
    else if (kind <= 80)
        snprintf(buffer, sizeof buffer, "%d", random.between(0, 100000));
    else
        return random.pick(textValues);
    return buffer;
}

SampleParameter sampleParameter(Random &random, long number, SampleDocument &document)
{
    SampleParameter parameter;
    parameter.name = numbered(random.pick(parameterStems), number, " ");
    parameter.units = random.pick(units);
    if (random.between(1, 7) == 1)
    {
        // Options are drawn with repetition, so one can appear twice in a list. The value is then
        // picked from that list, so it is always one of the parameter's own options.
        for (int i = random.between(2, 6); i > 0; i--)
            parameter.options.push_back(random.pick(choiceValues));
        parameter.value = parameter.options[(size_t)random.between(0, (int)parameter.options.size() - 1)];
        document.choices++;
    }
    else
        parameter.value = freeValue(random, document);
    // This count ends the loops in generateSampleDocument, so it must rise once for each
    // parameter, choice or free.
    document.parameters++;
    return parameter;
}

void appendEscaped(std::string &out, const std::string &text)
{
    // The bytes of a multi-byte UTF-8 character, such as the degree sign, match no case and pass
    // unchanged. An ampersand written here is not read again, so nothing is escaped twice.
    for (char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
}

void appendAttribute(std::string &out, const char *name, const std::string &value)
{
    out += ' ';
    out += name;
    out += "=\"";
    appendEscaped(out, value);
    out += '"';
}

void appendParameterXml(std::string &out, const SampleParameter &parameter)
{
    out += "\t\t\t<param";
    appendAttribute(out, "name", parameter.name);
    appendAttribute(out, "value", parameter.value);
    appendAttribute(out, "units", parameter.units);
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

} // namespace

SampleDocument generateSampleDocument(unsigned long long seed, int parameters)
{
    Random random(seed);
    SampleDocument document;
    long number = 0;
    // The target is tested before each page, group and parameter, so the last group may be cut
    // short but is not left empty: with a target of 12 and groups drawn as 8 and 10, the second
    // holds 4. A target of zero or less gives no pages.
    for (long pageNumber = 1; document.parameters < parameters; pageNumber++)
    {
        SamplePage page;
        page.name = numbered(random.pick(pageStems), pageNumber, "_");
        for (int g = random.between(3, 7); g > 0 && document.parameters < parameters; g--)
        {
            SampleGroup group;
            // Group numbers start again on each page, while parameter numbers run on through the
            // document, so no two parameters share a name.
            group.name = numbered(random.pick(groupStems), (long)page.groups.size() + 1, "_");
            for (int p = random.between(5, 15); p > 0 && document.parameters < parameters; p--)
                group.parameters.push_back(sampleParameter(random, ++number, document));
            page.groups.push_back(std::move(group));
            document.groups++;
        }
        document.pages.push_back(std::move(page));
    }
    return document;
}

std::string sampleDocumentXml(const SampleDocument &document)
{
    std::string out = "<System>\n";
    for (const SamplePage &page : document.pages)
    {
        out += "\t<" + page.name + ">\n";
        for (const SampleGroup &group : page.groups)
        {
            out += "\t\t<" + group.name + ">\n";
            for (const SampleParameter &parameter : group.parameters)
                appendParameterXml(out, parameter);
            out += "\t\t</" + group.name + ">\n";
        }
        out += "\t</" + page.name + ">\n";
    }
    out += "</System>\n";
    return out;
}
