// The main window and its small dialogs.
#include "app/SmallDialogs.h"
#include "ui/common/QuestDlg.h"
#include "app/ZNManagerDlg.h"
#include "shots/Shots.h"

namespace cv::shots {
namespace {

// Shows the window, then runs the event loop for 200 ms before returning it for the shot. The
// predicate never holds, so WaitFor always uses its whole time-out and returns false.
template <class T>
QWidget* Shown(T* window) {
  window->show();
  test::WaitFor([] { return false; }, 200);
  return window;
}

const Register kMain("main-window", [](test::CGuiHarness& h) { return Shown(new gui::CZNManagerDlg(h.Context())); });
const Register kAbout("about", [](test::CGuiHarness&) { return Shown(new gui::CAboutDlg()); });
const Register kSupport("support", [](test::CGuiHarness&) { return Shown(new gui::CSupportDlg()); });
const Register kQuest("default-setting", [](test::CGuiHarness&) { return Shown(new gui::CQuestDlg()); });

}  // namespace
}  // namespace cv::shots
