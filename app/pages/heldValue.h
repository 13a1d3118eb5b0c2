// A value set for a page that was never built: what the user would have typed
// or picked in its field, and the value it is an edit against, as the field
// would keep them (parameterFields.h). Typed text stays text and a pick stays
// the option it picked, in any encoding.
#ifndef QUORVEX_HELDVALUE_H
#define QUORVEX_HELDVALUE_H

#include "parameterFields.h"
#include "textEncoding.h"
#include "xmlParser.h"

#include <wx/string.h>

#include <string>

class HeldValue
{
  public:
    // What setting `bytes` (TakeValue) makes of a field of `param` whose
    // saved value is `saved`. False when no typing or pick gives them, or the
    // param has no value attribute, whose field takes none.
    static bool For(const ElementHandle &param, const std::string &saved, const std::string &bytes,
                    DocumentEncoding encoding, HeldValue *held);

    // Whether it differs from the saved value; one that does not is no edit.
    bool IsEdit() const { return m_edit.edited; }
    const std::string &Saved() const { return m_saved; }
    const FieldEdit &Edit() const { return m_edit; }

    // As the field's: what it would show as saved and as typed or picked,
    // the bytes it would give a save, what it would show for `value` and
    // whether the edit differs from that.
    wxString SavedText(DocumentEncoding encoding) const;
    wxString ShownText(DocumentEncoding encoding) const;
    bool ValueBytes(DocumentEncoding encoding, std::string *bytes, wxUniChar *unwritable) const;
    wxString TextFor(const char *value, DocumentEncoding encoding) const;
    bool DiffersFrom(const char *value, DocumentEncoding encoding) const;
    // After a reload that keeps the edits: an edit against `value`, the
    // param's new value, from now on, and no edit when it equals it.
    void KeepOver(const char *value, DocumentEncoding encoding);

  private:
    std::string m_saved;
    FieldEdit m_edit;
    bool m_choice = false;
    std::string m_pickedBytes; // a choice's: the bytes of the option picked
};

#endif
