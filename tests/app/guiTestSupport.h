// Helpers of the window tests: a frame built as the application builds it,
// fixture documents in a scratch folder, and a plain description of a page's
// child windows.
#ifndef QUORVEX_GUI_TEST_SUPPORT_H
#define QUORVEX_GUI_TEST_SUPPORT_H

#include "MyFrame.h"
#include "pageRows.h"
#include "parameterFields.h"
#include "scratchFolder.h"
#include "windowDescriber.h"

#include <wx/combobox.h>
#include <wx/filefn.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include <unistd.h>

#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace guitest
{

struct FrameDeleter
{
    void operator()(MyFrame *frame) const { delete frame; }
};
using FramePtr = std::unique_ptr<MyFrame, FrameDeleter>;

// Created and shown as the application does it, before anything is loaded.
// Its questions answer Cancel, as Escape would, until a test answers them:
// a question no test expected must not wait in a modal loop.
inline FramePtr newFrame()
{
    FramePtr frame(CreateMainFrame());
    frame->SetQuestionRunner([](wxMessageDialog &) { return int(wxID_CANCEL); });
    frame->Show(true);
    return frame;
}

inline void sendMenuCommand(MyFrame &frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(&frame);
    frame.ProcessWindowEvent(event);
}

// Presses a key as the X server delivers it: GTK hands it to the frame's
// window, which gives it to the focused widget and to the menus' keys.
// `keyval` is GDK's (GDK_KEY_o), `modifiers` its mask (GDK_CONTROL_MASK).
inline void pressKey(MyFrame &frame, guint keyval, guint modifiers)
{
    GdkDisplay *display = gdk_display_get_default();
    GdkEvent *press = gdk_event_new(GDK_KEY_PRESS);
    press->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(frame.GetHandle())));
    press->key.send_event = TRUE;
    // Each press later than the last, as the server stamps them: the toolkit
    // takes two presses with one time for one.
    static guint32 time = 1;
    press->key.time = time++;
    press->key.keyval = keyval;
    press->key.state = modifiers;
    GdkKeymapKey *keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) &&
        count > 0)
    {
        press->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        press->key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    gdk_event_set_device(press, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(press);
    gdk_event_free(press);
}

// Makes the frame's file dialogs answer `path` (empty: Cancel), and keeps
// what each dialog was asked to look like. No dialog is made.
struct DialogRecord
{
    wxWindow *parent;
    wxString message, directory, filename, wildcard;
    long style;

    bool operator==(const DialogRecord &other) const
    {
        return parent == other.parent && message == other.message && directory == other.directory &&
               filename == other.filename && wildcard == other.wildcard && style == other.style;
    }
};

inline std::ostream &operator<<(std::ostream &out, const DialogRecord &dialog)
{
    return out << "dialog \"" << dialog.message.utf8_string() << "\" on " << dialog.parent << " in \""
               << dialog.directory.utf8_string() << "\" named \"" << dialog.filename.utf8_string()
               << "\" for \"" << dialog.wildcard.utf8_string() << "\" style " << dialog.style;
}

// The filters of the Open File and Save As dialogs.
inline const char *const DOCUMENT_FILTERS = "*.xml|*.xml|All files (*)|*";

// What a dialog was asked to look like.
inline DialogRecord recordOf(const MyFrame::FileDialogRequest &dialog)
{
    return {dialog.parent, dialog.message, dialog.directory, dialog.filename, dialog.wildcard, dialog.style};
}

inline void answerFileDialogs(MyFrame &frame, const wxString &path, std::vector<DialogRecord> *seen = nullptr)
{
    frame.SetFileDialogRunner(
        [path, seen](const MyFrame::FileDialogRequest &dialog)
        {
            if (seen)
                seen->push_back(recordOf(dialog));
            return MyFrame::FileDialogAnswer{path};
        });
}

// A file dialog's answer: the chosen path (empty: Cancel) and the filter the
// user left chosen, by its place in the list.
using FileDialogAnswer = MyFrame::FileDialogAnswer;

// Makes the frame's file dialogs answer the given answers in turn, Cancel
// once they run out, and keeps what each dialog looked like.
inline void answerFileDialogsInTurn(MyFrame &frame, std::deque<FileDialogAnswer> answers,
                                    std::vector<DialogRecord> *seen = nullptr)
{
    frame.SetFileDialogRunner(
        [answers, seen](const MyFrame::FileDialogRequest &dialog) mutable
        {
            if (seen)
                seen->push_back(recordOf(dialog));
            if (answers.empty())
                return FileDialogAnswer();
            const FileDialogAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        });
}

// The frame's questions: what each said and offered, and how it was answered.
struct QuestionRecord
{
    wxString caption, message;
    std::vector<wxString> buttons; // the labels, in the order Yes/OK, No, Cancel

    bool operator==(const QuestionRecord &other) const
    {
        return caption == other.caption && message == other.message && buttons == other.buttons;
    }
};

inline std::ostream &operator<<(std::ostream &out, const QuestionRecord &question)
{
    out << "\"" << question.caption.utf8_string() << "\": \"" << question.message.utf8_string() << "\" [";
    for (const wxString &button : question.buttons)
        out << " " << button.utf8_string();
    return out << " ]";
}

inline QuestionRecord recordOf(const wxMessageDialog &question)
{
    const long style = question.GetMessageDialogStyle();
    QuestionRecord record{question.GetCaption(), question.GetMessage(), {}};
    if (style & wxYES_NO)
        record.buttons = {question.GetYesLabel(), question.GetNoLabel()};
    else if (style & wxOK)
        record.buttons = {question.GetOKLabel()};
    if (style & wxCANCEL)
        record.buttons.push_back(question.GetCancelLabel());
    return record;
}

// Makes the frame's questions answer the given button identifiers in turn,
// wxID_CANCEL once they run out, and keeps what each question looked like.
inline void answerQuestions(MyFrame &frame, std::deque<int> answers,
                            std::vector<QuestionRecord> *seen = nullptr)
{
    frame.SetQuestionRunner(
        [answers, seen](wxMessageDialog &question) mutable
        {
            if (seen)
                seen->push_back(recordOf(question));
            if (answers.empty())
                return int(wxID_CANCEL);
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
}

// Picks an entry of a choice field as a user does: the selection changes and
// the field hears of it.
inline void pick(wxComboBox *field, int entry)
{
    field->SetSelection(entry);
    wxCommandEvent event(wxEVT_COMBOBOX, field->GetId());
    event.SetEventObject(field);
    event.SetInt(entry);
    event.SetString(field->GetString(entry));
    field->ProcessWindowEvent(event);
}

// What a save takes from the field, empty for a window that is no field and
// for text that the encoding cannot hold.
inline std::string valueBytes(wxWindow *field, DocumentEncoding encoding)
{
    std::string bytes;
    if (const ParameterField *parameterField = FieldOf(field))
        parameterField->ValueBytes(encoding, &bytes);
    return bytes;
}

inline wxString text(const char *utf8)
{
    return wxString::FromUTF8(utf8);
}

// Shows a page as a user does, by selecting its tab, so that the book's page
// change builds it. Answers the window that holds its rows and boxes.
inline wxWindow *showPage(MyFrame &frame, size_t index)
{
    frame.CurrentBook()->SetSelection(index);
    return PageContent(frame.CurrentBook()->GetPage(index));
}

// The window that holds a page's rows and boxes. A page that was never shown
// is shown first; one that was keeps the book's selection as it is.
inline wxWindow *page(MyFrame &frame, size_t index)
{
    wxWindow *content = PageContent(frame.CurrentBook()->GetPage(index));
    return content ? content : showPage(frame, index);
}

// The toolkit sizes a page only after the X server has answered the frame's
// resize. Handles events until the page's rows (`page`, as page() answers
// it) fill their tab, and the tab the frame's client area but for the book's
// margins and tabs, for a few seconds at most.
inline bool waitForPageLayout(MyFrame &frame, wxWindow *page)
{
    for (int round = 0; round < 500; ++round)
    {
        wxYield();
        const int gap = frame.GetClientSize().y - page->GetSize().y;
        if (page->GetSize() == page->GetParent()->GetClientSize() && gap >= 8 && gap <= 100)
            return true;
        wxMilliSleep(10);
    }
    return false;
}

// The child window at `index` in creation order.
inline wxWindow *childAt(wxWindow *parent, size_t index)
{
    return parent->GetChildren()[index];
}

// Run changes the working directory; each test gets its own back.
class WorkingDirectoryGuard
{
  public:
    WorkingDirectoryGuard() : m_saved(wxGetCwd()) {}
    ~WorkingDirectoryGuard() { wxSetWorkingDirectory(m_saved); }

  private:
    wxString m_saved;
};

// A fixture file in a scratch folder.
inline std::string writeDocument(const scratch::Folder &folder, const std::string &name,
                                 const std::string &xml)
{
    const std::string path = folder / name;
    scratch::writeFile(path, xml);
    return path;
}

// A frame with `xml` loaded, as if it had been named on the command line.
inline FramePtr frameWithDocument(const scratch::Folder &folder, const std::string &xml)
{
    FramePtr frame = newFrame();
    frame->LoadFromPath(wxString::FromUTF8(writeDocument(folder, "parameters.xml", xml)));
    return frame;
}

// Waits, at most `seconds`, for a file to appear; answers its content.
inline std::string waitForFile(const std::string &path, int seconds)
{
    for (int waited = 0; waited < seconds * 20; ++waited)
    {
        if (access(path.c_str(), F_OK) == 0)
            return scratch::readFile(path);
        wxMilliSleep(50);
    }
    return std::string();
}

inline wxString statusText(MyFrame &frame)
{
    return frame.GetStatusBar()->GetStatusText(0);
}

// A document of numbered pages; each group holds the given number of params.
inline std::string documentOf(const std::vector<std::vector<int>> &pages)
{
    std::string xml = "<System>";
    for (size_t p = 0; p < pages.size(); ++p)
    {
        xml += "<Page" + std::to_string(p) + ">";
        for (int params : pages[p])
        {
            xml += "<Group>";
            for (int i = 0; i < params; ++i)
                xml += "<param name='n' value='v' units='u'/>";
            xml += "</Group>";
        }
        xml += "</Page" + std::to_string(p) + ">";
    }
    return xml + "</System>";
}

// A document as a simulator's users write them: several pages, an empty
// group, a comment, elements that are no param, names in any letter case,
// choices with a duplicate and with a value outside the list.
inline const char *const REALISTIC = R"(<?xml version="1.0"?>
<System>
	<!-- engine set-up -->
	<Engine>
		<Timing>
			<param name="Step" value="0.5" units="ms"/>
			<param name="Mode" value="fast">
				<option value="slow"/>
				<option value="fast"/>
				<option value="fast"/>
			</param>
			<param name="Blank" value=" " units="m"/>
		</Timing>
		<Reserved/>
	</Engine>
	<OUTPUT>
		<Files>
			<param name="Folder" value="out"/>
			<note text="not a parameter"/>
			<PARAM NAME="Level" VALUE="7" Units="dB"/>
			<Param name="Format" value="xml">
				<OPTION value="csv"/>
				<Option value="bin"/>
			</Param>
		</Files>
	</OUTPUT>
</System>
)";

} // namespace guitest

#endif
