#include "generate.h"

#include "random.h"

#include <stdio.h>

namespace
{

void appendTabs(std::string &out, int count)
{
    out.append((size_t)count, '\t');
}

void appendNumber(std::string &out, const char *format, double value)
{
    char buffer[64];
    snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
}

void appendCounted(std::string &out, const char *stem, long counter)
{
    char buffer[96];
    snprintf(buffer, sizeof buffer, "%s_%ld", stem, counter);
    out += buffer;
}

// ------------------------------------------------------------ parameters

const char *const pageStems[] = {"Thermal", "Solver",    "Geometry", "Materials", "Output",     "Mesh",
                                 "Boundary", "Transport", "Chemistry", "Radiation", "Control", "Diagnostics"};
const char *const groupStems[] = {"Limits", "Timing", "Coefficients", "Tolerances", "Sources",
                                  "Initial", "Probes", "Scheme",       "Files",      "Tables"};
const char *const paramStems[] = {"TimeStep",        "MaxIterations",  "Tolerance",        "Conductivity",
                                  "Density",         "Viscosity",      "InletVelocity",    "OutletPressure",
                                  "WallTemperature", "RelaxationFactor", "OutputInterval", "MeshRefinement",
                                  "SourceStrength",  "DecayConstant",  "ReferenceLength"};
const char *const units[] = {"s", "m", "kg/m^3", "Pa", "K", "W/(m K)", "m/s", "Pa s", "1/s", "-", "J/kg", "mol/m^3"};
// Values as they stand in the file: entities already written.
const char *const entityValues[] = {"T &lt; 300 K", "Smith &amp; Sons", "&quot;fast&quot; mode",
                                    "x &gt; 0 &amp;&amp; y &lt; 1", "it&apos;s on"};
const char *const choices[] = {"Euler",    "RK4",      "Crank-Nicolson", "BDF2",
                               "Implicit", "Explicit", "Adams &amp; Bashforth", "Newton"};

void appendParameterValue(std::string &out, Random &random)
{
    int kind = random.between(1, 100);
    if (kind <= 40)
        appendNumber(out, "%.6g", (random.unit() - 0.5) * 2000.0);
    else if (kind <= 60)
        appendNumber(out, "%.0f", (double)random.between(0, 100000));
    else if (kind <= 70)
        out += random.percent(50) ? "true" : "false";
    else if (kind <= 80)
    {
        appendCounted(out, "results/run", random.between(1, 999));
        out += "/out.dat";
    }
    else if (kind <= 92)
        out += random.pick(entityValues);
    else if (kind <= 95)
        out += ' '; // the blank value
    else
        appendNumber(out, "%.3e", random.unit() * 1e-6);
}

// One param, with option children for about one in seven.
void appendParameter(std::string &out, Random &random, long counter, GeneratedDocument &doc)
{
    appendTabs(out, 3);
    out += "<param name=\"";
    appendCounted(out, random.pick(paramStems), counter);
    out += "\" value=\"";
    bool choice = random.percent(15);
    if (choice)
        out += random.pick(choices);
    else
        appendParameterValue(out, random);
    out += "\" units=\"";
    out += random.pick(units);
    doc.elements++;
    doc.parameters++;
    if (!choice)
    {
        out += "\"/>\n";
        return;
    }
    out += "\">\n";
    for (int i = random.between(2, 6); i > 0; i--)
    {
        appendTabs(out, 4);
        out += "<option value=\"";
        out += random.pick(choices);
        out += "\"/>\n";
        doc.elements++;
    }
    doc.depth = 5;
    appendTabs(out, 3);
    out += "</param>\n";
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
const char *const entityWords[] = {"&amp;", "a&lt;b", "b&gt;a", "&quot;coupled&quot;", "solver&apos;s"};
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
    out += line;
    out += '\n';
    appendTabs(out, indent);
    out += "</";
    out += name;
    out += ">\n";
}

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
    Random random(seed);
    GeneratedDocument doc;
    std::string &out = doc.text;
    out.reserve(targetBytes + 4096);
    out += "<System version=\"2.1\">\n";
    doc.elements = 1;
    doc.depth = 4;
    long counter = 0;
    for (long page = 1; out.size() < targetBytes; page++)
    {
        const char *pageStem = random.pick(pageStems);
        appendTabs(out, 1);
        out += '<';
        appendCounted(out, pageStem, page);
        out += ">\n";
        appendTabs(out, 2);
        appendCounted(out, "<!-- page", page);
        out += " -->\n";
        doc.elements++;
        for (int group = random.between(3, 8); group > 0 && out.size() < targetBytes; group--)
        {
            const char *groupStem = random.pick(groupStems);
            appendTabs(out, 2);
            out += '<';
            appendCounted(out, groupStem, group);
            out += ">\n";
            doc.elements++;
            for (int n = random.between(5, 40); n > 0; n--)
                appendParameter(out, random, ++counter, doc);
            appendTabs(out, 2);
            out += "</";
            appendCounted(out, groupStem, group);
            out += ">\n";
        }
        appendTabs(out, 1);
        out += "</";
        appendCounted(out, pageStem, page);
        out += ">\n";
    }
    out += "</System>\n";
    char label[64];
    snprintf(label, sizeof label, "params %.0f %s", targetBytes >= 1000000 ? targetBytes / 1e6 : targetBytes / 1e3,
             targetBytes >= 1000000 ? "MB" : "kB");
    doc.label = label;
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
        for (int level = 2; level < depth; level++)
        {
            char open[48];
            snprintf(open, sizeof open, "<level n=\"%d\">", level);
            out += open;
            appendDeepParameter(out, random, level + 1);
            doc.elements += 2;
            doc.parameters++;
        }
        for (int level = 2; level < depth; level++)
            out += "</level>";
    }
    out += "</System>";
    char label[64];
    snprintf(label, sizeof label, "deep %d x %d", depth, chains);
    doc.label = label;
    return doc;
}
