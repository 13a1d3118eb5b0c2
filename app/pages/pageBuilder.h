// The page builder: a page's windows, made when the page is first shown, in
// the order of pageRows.h; their columns fitted to the window's width; and
// the values a reload gives the windows of a page that stays.
#ifndef QUORVEX_PAGEBUILDER_H
#define QUORVEX_PAGEBUILDER_H

#include "frameLayout.h"
#include "heldValue.h"
#include "textEncoding.h"
#include "xmlParser.h"

#include <wx/string.h>
#include <wx/window.h>

#include <map>

// Titles and labels are shown literally: an "&" is no mnemonic marker.
wxString LiteralLabel(const wxString &text);

// Gives `page` its content, built from `pageElement`, at the columns of a
// client area `clientWidth` wide, and answers it. A row of `held` (by its
// place among the page's rows) gets its field built with the held value's
// saved value, which a failed save may have left other in the tree.
wxWindow *BuildPageContent(wxWindow *page, const ElementHandle &pageElement, DocumentEncoding encoding,
                           const frameLayout::Scale &scale, int clientWidth,
                           const std::map<int, HeldValue> *held);

// A built page's content fills the page, and its columns are as wide as a
// client area `clientWidth` wide gives them.
void FitPageContent(wxWindow *page, const ElementHandle &pageElement, const frameLayout::Scale &scale,
                    int clientWidth);

// Gives the fields of a built page the values of a page element with the
// same rows (SameRows), as the page builder would show them. With
// `keepEdits`, an edited field keeps its text, now edited against the value.
void ShowSavedValues(wxWindow *content, const ElementHandle &pageElement, DocumentEncoding encoding,
                     bool keepEdits);

#endif
