// Every param of a document, once: its page, group and name, where its row
// stands, and its path as the command line names it. The command line, the
// search and the list of edits all read this one list.
//
// A parameter's path is Page/Group/Name; the second param of the same path
// is Page/Group/Name[2], and so on, in document order. A part of a path
// escapes "/", "[", "=" and "\" with a backslash, and prints a tab and a
// line feed as \t and \n; values print with \t, \n and \\ only.
#ifndef QUORVEX_PARAMETERLIST_H
#define QUORVEX_PARAMETERLIST_H

#include "textEncoding.h"
#include "xmlParser.h"

#include <string>
#include <vector>

// Where a parameter stands: its page, and its row among the page's params
// (the order of WalkPage).
struct ParameterPlace
{
    int page;
    int row;
};

// One param of the document. The names point into the tree, which must
// outlive the entry; a missing name attribute reads as "".
struct ParameterEntry
{
    ElementHandle param;
    const char *page;
    const char *group;
    const char *name;
    ParameterPlace place;
    int occurrence; // 1 for the first param of its path, 2 for the second, ...
};

// Every param of the document, in the order of the editor's pages and rows.
std::vector<ParameterEntry> ListParameters(const ElementHandle &document);

// Appends the document's bytes as the command line prints them: UTF-8, with
// tabs, line feeds and backslashes escaped; a path's part also escapes "/",
// "[" and "=".
void AppendPrintedValue(std::string &out, const char *bytes, DocumentEncoding encoding);
void AppendPrintedPath(std::string &out, const ParameterEntry &entry, DocumentEncoding encoding);
// One part of a path (a page, group or param name), escaped as in a path.
void AppendPrintedPathPart(std::string &out, const char *bytes, DocumentEncoding encoding);
std::string PrintedPath(const ParameterEntry &entry, DocumentEncoding encoding);

#endif
