// What a screen reader is told, read through Qt's accessibility interfaces as an assistive
// technology reads them: every control the Tab key reaches has a name that says what it is
// (not its current value), and the status lines say their current text and announce each change.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <memory>

#include "AllWindows.h"
#include "gui/IpAddressCtrl.h"
#include "support/GuiHarness.h"
#include "ui/download/DownloadWizard.h"
#include "ui/setup/SetupWizard.h"
#include "ui/setup/TabFactory.h"

namespace cv::test {
namespace {

QString Name(QObject* object) { return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name); }
QString Value(QObject* object) { return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Value); }

// Each focusable control of window without a name, or named by its value.
std::string Unnamed(QWidget& window) {
  std::string found;
  for (QWidget* control : window.findChildren<QWidget*>()) {
    if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisibleTo(&window) || control->focusProxy()) continue;
    // A tab bar is read through its tabs, each named by its label.
    if (qobject_cast<QTabBar*>(control)) continue;
    const QString name = Name(control), value = Value(control);
    if (name.trimmed().isEmpty() || (!value.isEmpty() && name == value)) {
      found += "\n  " + std::string(control->metaObject()->className()) + " " + control->objectName().toStdString() +
               " named \"" + name.toStdString() + "\", value \"" + value.toStdString() + "\"";
    }
  }
  return found;
}

// Lists hold entries once the unit's values arrive; the name must not be the entry shown.
void FillLists(QWidget& window) {
  for (QComboBox* list : window.findChildren<QComboBox*>()) {
    if (list->count() == 0) list->addItems({"USB", "TCP/IP"});
    list->setCurrentIndex(0);
  }
}

TEST(Accessibility, EveryFocusableControlHasANameThatIsNotItsValue) {
  CGuiHarness harness;
  // Every page as its wizard builds it (the frames are not started: no engine, no unit).
  for (gui::CNewWizDialog* frame : {static_cast<gui::CNewWizDialog*>(gui::MakeDownloadWizard(harness.Context(), nullptr)),
                                    static_cast<gui::CNewWizDialog*>(gui::MakeSetupWizard(harness.Context(), nullptr))}) {
    const std::unique_ptr<gui::CNewWizDialog> owned(frame);
    for (gui::CNewWizPage* page : frame->Pages()) {
      ASSERT_TRUE(frame->ActivatePage(page));
      FillLists(*page);
      EXPECT_EQ(Unnamed(*page), "") << page->metaObject()->className();
    }
  }
  // Every settings tab as the tab host builds it.
  const gui::CDialogUnits units(gui::DialogFont());
  for (const int tabId : {145, 149, 150, 151, 175, 152, 154}) {
    QWidget host;
    const std::unique_ptr<gui::CSetupTab> tab = gui::MakeSetupTab(tabId, harness.Context());
    tab->Create(host, 0, units);
    tab->show();
    FillLists(*tab);
    EXPECT_EQ(Unnamed(*tab), "") << tab->metaObject()->className();
  }
  for (const Window& window : Windows()) {
    const std::unique_ptr<QWidget> made = window.make(harness.Context());
    made->show();
    EXPECT_EQ(Unnamed(*made), "") << window.name;
  }
}

TEST(Accessibility, ListsAreNamedByTheirLabelAndAddressFieldsByTheControls) {
  CGuiHarness harness;
  QWidget page;
  const CControlMap map =
      gui::BuildControls(page, gui::CDownloadSub1::Template(), gui::CDialogUnits(gui::DialogFont()));
  auto* port = map.Bind<QComboBox>(gui::CDownloadSub1::kPortId);
  port->addItems({"USB", "TCP/IP"});
  EXPECT_EQ(Name(port), "Port");
  EXPECT_EQ(Value(port), "USB");

  gui::CTcpIpConnectionDlg dialog(harness.Context(), 0);
  auto* address = dialog.Controls().Bind<gui::CIpAddressCtrl>(gui::CTcpIpConnectionDlg::kAddressId);
  EXPECT_EQ(Name(address->Field(0)), "IP Address, octet 1");
  EXPECT_EQ(Name(address->Field(3)), "IP Address, octet 4");
}

// Records the accessibility events Qt sends while it lives.
class CEventRecorder {
 public:
  CEventRecorder() {
    s_events.clear();
    gui::SetAccessibleEventSink([](QAccessibleEvent* event) { s_events.push_back({event->object(), event->type()}); });
  }
  ~CEventRecorder() { gui::SetAccessibleEventSink(nullptr); }
  static int Count(QObject* object, QAccessible::Event type) {
    return static_cast<int>(std::count_if(s_events.begin(), s_events.end(),
                                          [&](const auto& e) { return e.first == object && e.second == type; }));
  }

 private:
  static inline std::vector<std::pair<QObject*, QAccessible::Event>> s_events;
};

TEST(Accessibility, TheStatusLineSaysItsTextAndAnnouncesEachChange) {
  CGuiHarness harness;
  std::unique_ptr<gui::CDownloadMain> frame(gui::MakeDownloadWizard(harness.Context(), nullptr));
  QWidget* status = frame->Controls().Widget(gui::CDownloadMain::kStatusId);
  const CEventRecorder events;
  int announced = 0;
  for (const char* text : {"Connected Successfully!!!", "Rebooting...", "Disconnected!!! Check the Cable Connection"}) {
    frame->SetStatusText(text);
    EXPECT_EQ(Name(status), text);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(status)->role(), QAccessible::StatusBar);
    EXPECT_EQ(CEventRecorder::Count(status, QAccessible::NameChanged), ++announced) << text;
  }
  frame->SetStatusText("Rebooting..." + std::string());
  frame->SetStatusText("Rebooting...");
  EXPECT_EQ(CEventRecorder::Count(status, QAccessible::NameChanged), announced + 1) << "an unchanged text is not repeated";
}

}  // namespace
}  // namespace cv::test
