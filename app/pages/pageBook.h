// The page book: a tab for each page element of the tree it shows, a page's
// windows made when it is first shown, the marks of edited fields, Revert
// All Edits, and edited values held for pages never built. It knows nothing
// of the frame: it is fed trees and heard through its Owner.
//
// An edit is a field that differs from what was saved, or a value held for
// a page never built, as if typed or picked there: both count alike in the
// tab's "*", the edited list, the typed values, HasEdits and a save.
#ifndef QUORVEX_PAGEBOOK_H
#define QUORVEX_PAGEBOOK_H

#include "documentSave.h"
#include "editedParameter.h"
#include "frameLayout.h"
#include "heldValue.h"
#include "parameterList.h"
#include "stepHistory.h"
#include "textEncoding.h"
#include "xmlParser.h"

#include <wx/event.h>
#include <wx/string.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class EditHistory;
class wxBookCtrlEvent;
class wxImageList;
class wxNotebook;
class wxSplitterWindow;

class PageBook
{
  public:
    // What the book tells its owner.
    struct Owner
    {
        // The pages show another tree: what was found in the old one is old.
        std::function<void()> treeChanged;
        // An edit came or went.
        std::function<void()> editsChanged;
        // Whether Revert All Edits may put back `count` edited values.
        std::function<bool(size_t count)> mayRevert;
        // Shows the field at a place as a go-to from the find bar does.
        std::function<void(const ParameterPlace &place)> goToField;
        // Tells the user, in the status line, what an undo or redo did.
        std::function<void(const wxString &text)> showStatus;
    };

    // What a reload does with the edits: drops them, the pages showing the
    // new tree's values, or keeps each, edited from then on against the new
    // value (the new tree must have the same rows, in any encoding).
    enum class Edits
    {
        Discard,
        Keep
    };

    // What the pages were built from, for a reload to compare the new tree
    // with: the page elements' names, and the elements of the pages that were
    // built or hold values (the empty handle for any other page).
    struct ShownPages
    {
        std::vector<std::string> names;
        std::vector<ElementHandle> built;
    };

    // Creates the book, empty, with the icon list `icons` (which it borrows),
    // and the hint shown in its place while it has no page, as the splitter's
    // first window; binds the fields' edited changes and Revert All Edits on
    // `frame`. The columns follow the frame's client width.
    PageBook(wxWindow *frame, wxSplitterWindow *splitter, wxImageList *icons, const frameLayout::Scale &scale,
             Owner owner);
    ~PageBook();
    PageBook(const PageBook &) = delete;
    PageBook &operator=(const PageBook &) = delete;

    // pageBook.cpp: the pages.
    wxNotebook *Book() const { return m_book; }
    // The tree the pages show and its encoding.
    const ElementHandle &Tree() const { return m_tree; }
    DocumentEncoding Encoding() const { return m_encoding; }

    // Opening a document: new tabs, the first page shown with the keyboard
    // in its first field. Without a document the pages stay as they are.
    // The hint shows in the book's place while it has no page.
    void Open(const ElementHandle &document, DocumentEncoding encoding);
    ShownPages CurrentPages() const;
    // The same document again, read after a save or a change on disk, with
    // `shown` taken before it was read: the same pages keep their tabs, their
    // built windows and the view; `edits` says what becomes of the edits.
    // Without a document the pages stay as they are.
    void Reload(const ShownPages &shown, const ElementHandle &document, DocumentEncoding encoding,
                Edits edits);
    // The pages, as they are, stand on `tree` from here on: one of the same
    // rows (the tree of a save's text), or none while a save reads back.
    void StandOn(const ElementHandle &tree);
    // The keys go to the first field of the page shown, if it has one.
    void FocusShownPageFirstField();

    // pageValues.cpp: values set from outside, and those a save writes.
    // Sets the param's value at `place` as if the user had typed it (a free
    // param) or picked it (a choice), given as the document's bytes. On a
    // built page it goes into the field through the field's own events; a
    // page never built is not built: the value is held for it, and shown in
    // its field, edited, when the page is first built. Bytes equal to the
    // saved value are no edit: they put the value back. False, and nothing
    // changes, when no typing or pick gives the bytes: a param without value
    // attribute (its field takes no typing), a choice value that is none of
    // its options (no pick gives it; only the saved one may stand outside
    // them), bytes that no text gives in the document's encoding, or no param
    // at `place`.
    bool SetValue(const ParameterPlace &place, const std::string &bytes);
    // What a save writes into each page element, one per page of the book:
    // a page never built and holding no value goes back untouched, any other
    // gives one value per param, checked for the document's encoding. False
    // when a value cannot be saved: `refusal` then says why.
    bool ValuesToSave(std::vector<PageValues> *values, wxString *refusal);

    // pageEdits.cpp: the edits and what is told of them.
    bool HasEdits() const;
    std::vector<EditedParameter> EditedParameters();
    // The unsaved-edits question's detail: what changed.
    wxString EditedSummary();
    // The changed-file question's detail: the edited fields whose value the
    // new version `document` changed too, to another value than the one
    // typed or picked, as `Name: on disk 350 → 380, yours 400`. The edits
    // must fit it.
    wxString BothChangedSummary(const ElementHandle &document, DocumentEncoding encoding);
    // The UTF-8 text that each edited parameter now shows, by its place
    // (a held value's too).
    std::vector<std::pair<ParameterPlace, std::string>> TypedValues();
    // The field at a place, its page built first if it never was; null when
    // there is none.
    wxWindow *FieldAt(const ParameterPlace &place);
    // Where a field of a built page stands, or page -1 when it is no field.
    ParameterPlace PlaceOf(wxWindow *field);
    // The name of the param at a place, as UTF-8; empty where there is none.
    std::string NameAt(const ParameterPlace &place);

    // The document's undo and redo: a new one for each document opened.
    EditHistory &History() { return *m_history; }

  private:
    // pageBook.cpp
    void ShowEmptyHint(bool show);
    // The tree and encoding the pages show from now on.
    void TreeReplaced(const ElementHandle &tree, DocumentEncoding encoding);
    // New tabs for the tree, every page unbuilt; the page at `selection`
    // (the first one when there is no such page) is shown and built.
    void ReplacePages(int selection);
    void RefreshPages(const ShownPages &shown, DocumentEncoding pagesEncoding, Edits edits);
    void RemoveAllPages();
    void onPageChanged(wxBookCtrlEvent &event);
    void onPageSize(wxSizeEvent &event);
    int ClientWidth() const;
    void BuildPage(size_t index);
    // The tab's title, starting with "*" while the page holds an edit.
    void MarkPageTab(size_t index, bool edited);
    // The tab keeps room for the "*" of the page's title.
    void KeepTabRoomForMark(size_t index);

    // pageValues.cpp
    using HeldRows = std::map<int, HeldValue>;
    bool HoldValue(const ParameterEntry &entry, const std::string &bytes);
    // After a reload, the values held for a page never built are kept over
    // the new tree's values, when its page has the same rows (`sameRows`), or
    // dropped; the page's tab shows what is left.
    void KeepHeldValues(size_t page, Edits edits, bool sameRows);
    void DropHeldValues(size_t page);
    // The held values, typed or picked into the fields of the page just built.
    void ShowHeldValues(size_t page, wxWindow *content);
    // Around a reload that keeps the edits: what each place of the history
    // showed as saved in the old tree, and the history kept over the new one.
    std::vector<StepHistory::SavedChange> SavedTextsOfHistory();
    void KeepHistoryOverTree(std::vector<StepHistory::SavedChange> saved);
    // What the field at a place shows as its saved value, from the tree.
    std::string SavedTextAt(const ParameterPlace &place);

    // pageEdits.cpp
    void onFieldEditedChanged(wxCommandEvent &event);
    void onRevertAll(wxCommandEvent &event);
    // Every change of a field's edited state goes through here.
    void ShowEditedState(wxWindow *field, bool edited);
    // The tree's param at a place, from the list made once for the tree;
    // null where there is none.
    const ParameterEntry *EntryAt(const ParameterPlace &place);
    // The value held at a place, or null.
    const HeldValue *HeldAt(const ParameterPlace &place) const;

    // Owned: the tree the pages show, in its encoding, which a page is built
    // from when it is first shown (it outlives a failed load, whose old pages
    // stay on screen), and the edits that are not in fields.
    ElementHandle m_tree;
    DocumentEncoding m_encoding = DocumentEncoding::Utf8;
    std::vector<ParameterEntry> m_parameters; // of m_tree, listed when first needed
    std::map<int, HeldRows> m_held;           // by page, then row
    // The fields now edited; one destroyed with its page reads as null.
    std::unordered_map<wxWindow *, wxWeakRef<wxWindow>> m_editedFields;
    // Set while pages are added and removed, when the book's page changes
    // must build nothing.
    bool m_replacingPages = false;
    frameLayout::Scale m_scale;
    Owner m_owner;
    std::unique_ptr<EditHistory> m_history;

    // Borrowed: the frame, whose client width the columns follow and which
    // hears the commands.
    wxWindow *m_frame;

    // Owned by the window tree: the splitter, the book in its first window,
    // and the hint that takes the book's place while it has no page (it is no
    // page of the book, which a save pairs with the page elements by place).
    wxSplitterWindow *m_splitter;
    wxNotebook *m_book;
    wxWindow *m_emptyHint;
};

#endif
