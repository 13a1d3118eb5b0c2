// What a screen reader finds in the window beyond the fields' descriptions:
// a name for every control that takes the focus, and the group of each field.
#include "accessibleObjects.h"
#include "findBar.h"
#include "guiTestSupport.h"
#include "runsTestSupport.h"

#include <gtest/gtest.h>

#include <wx/notebook.h>

#include <functional>

using namespace guitest;

namespace
{

void forEachWindow(wxWindow *window, const std::function<void(wxWindow *)> &visit)
{
    visit(window);
    for (wxWindow *child : window->GetChildren())
        forEachWindow(child, visit);
}

// A widget and every part of it, a combo box's arrow button included.
void forEachWidget(GtkWidget *widget, std::vector<GtkWidget *> *found)
{
    found->push_back(widget);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget), [](GtkWidget *part, gpointer all)
            { forEachWidget(part, static_cast<std::vector<GtkWidget *> *>(all)); }, found);
}

// Whatever the window holds (pages, the find bar, the runs pane with a
// run's entry), a control that the user can reach with the keyboard is
// announced by a name. A book is announced by its tabs, which GTK names
// after their labels.
TEST(ScreenReaders, EveryControlThatTakesTheFocusHasAName)
{
    scratch::Folder folder;
    WorkingDirectoryGuard workingDirectory;
    StateHome stateHome(folder / "state");
    FramePtr frame = frameWithDocument(folder, REALISTIC);
    for (size_t i = 0; i < frame->CurrentBook()->GetPageCount(); ++i)
        showPage(*frame, i);
    sendMenuCommand(*frame, CMD_FIND);
    ASSERT_TRUE(frame->CurrentFindBar()->IsShown());
    selectExecutable(*frame, writeScript(folder / "sim", "echo done\n"));
    sendMenuCommand(*frame, CMD_RUN);
    RunPanel *run = runEntry(*frame, 0);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(runEnded(run));
    ASSERT_TRUE(run->IsShownOnScreen());
    int controls = 0;
    forEachWindow(frame.get(),
                  [&](wxWindow *window)
                  {
                      // A window that holds no other and takes the focus is a
                      // control to the user, whatever its class (the run's output).
                      const bool control = dynamic_cast<wxControl *>(window) || window->GetChildren().empty();
                      if (!control || dynamic_cast<wxNotebook *>(window) || !window->AcceptsFocusFromKeyboard())
                          return;
                      ++controls;
                      std::vector<GtkWidget *> parts;
                      forEachWidget(window->GetHandle(), &parts);
                      for (GtkWidget *part : parts)
                          if (gtk_widget_get_can_focus(part))
                          {
                              EXPECT_NE(accessibleName(part), "")
                                  << G_OBJECT_TYPE_NAME(part) << " in " << window->GetClassInfo()->GetClassName()
                                  << " \"" << window->GetLabel() << "\"";
                          }
                  });
    EXPECT_GE(controls, 6 + 2 + 5) << "the fields of both pages, the find bar's and the run's";
}

// The rows are siblings of their group's box, so GTK cannot tell a screen
// reader which group a field is in; a relation does, and the box is named
// after its group.
TEST(ScreenReaders, EachFieldBelongsToItsGroupsNamedBox)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, "<System><Page>"
                                               "<Timing><param name='Step' value='1'/><param name='Mode' value='a'>"
                                               "<option value='a'/></param></Timing>"
                                               "<Empty/>"
                                               "<Output><param name='Folder' value='out'/></Output>"
                                               "</Page></System>");
    wxWindow *rows = page(*frame, 0);
    const struct
    {
        const char *what;
        size_t field, box;
        const char *group;
    } fields[] = {
        {"first row", 1, 6, "Timing"},
        {"a choice", 4, 6, "Timing"},
        {"the row of a later group", 9, 11, "Output"},
    };
    for (const auto &f : fields)
    {
        SCOPED_TRACE(f.what);
        wxWindow *box = childAt(rows, f.box);
        ASSERT_TRUE(dynamic_cast<wxStaticBox *>(box));
        EXPECT_EQ(accessibleName(box), f.group);
        EXPECT_EQ(relationTargets(childAt(rows, f.field), ATK_RELATION_MEMBER_OF),
                  std::vector<AtkObject *>{accessibleOf(box)});
    }
    EXPECT_EQ(accessibleName(childAt(rows, 7)), "Empty") << "a group without rows is named too";
}

} // namespace
