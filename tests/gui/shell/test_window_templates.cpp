// Every window's table against the code that uses it: each template builds, its typed controls
// bind (a table that lost a control or changed its kind stops the program at once, naming the
// template and the id), and every caption fits its rectangle at the default font and at 1.25x
// and 1.5x its size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <memory>

#include "app/SmallDialogs.h"
#include "app/ZNManagerDlg.h"
#include "gui/CaptionFit.h"
#include "gui/DialogTemplate.h"
#include "support/GuiHarness.h"
#include "ui/common/QuestDlg.h"
#include "ui/connection/TcpIpConnectionDlg.h"
#include "ui/download/DownloadMain.h"
#include "ui/download/DownloadSub1.h"
#include "ui/download/DownloadSub2.h"
#include "ui/download/DownloadSub3.h"
#include "ui/setup/SetupActiveSensor.h"
#include "ui/setup/SetupMain.h"
#include "ui/setup/SetupOutputTabs.h"
#include "ui/setup/SetupRS232.h"
#include "ui/setup/SetupStatus.h"
#include "ui/setup/SetupSub1.h"
#include "ui/setup/SetupSub2.h"
#include "ui/setup/SetupTcpIp.h"

namespace cv::test {
namespace {

using gui::CControlMap;
using gui::DialogTemplate;

// A page or tab: its table, built on a bare widget, and its typed controls bound from it.
struct Child {
  const char* name;
  std::function<const DialogTemplate&()> tmpl;
  std::function<void(const CControlMap&)> bind;
};

template <class T>
Child ChildOf(const char* name) {
  return {name, []() -> const DialogTemplate& { return T::Template(); }, [](const CControlMap& map) { T::Bind(map); }};
}

Child OutputTab(const char* name, const gui::OutputTabMember& member) {
  return {name, [&member]() -> const DialogTemplate& { return gui::COutputLevelTab::Template(member); },
          [](const CControlMap& map) { gui::COutputLevelTab::Bind(map); }};
}

std::vector<Child> Children() {
  return {ChildOf<gui::CDownloadSub1>("download page 1"),
          ChildOf<gui::CDownloadSub2>("download page 2"),
          ChildOf<gui::CDownloadSub3>("download page 3"),
          ChildOf<gui::CSetupSub1>("unit page"),
          ChildOf<gui::CSetupSub2>("tab page"),
          ChildOf<gui::CSetupTcpIp>("network tab"),
          ChildOf<gui::CSetupRS232>("RS232/IR tab"),
          OutputTab("I/O IR tab", gui::CSetupIrTx::kMember),
          OutputTab("I/O RS232 tab", gui::CSetupRsTx::kMember),
          OutputTab("I/O Trigger tab", gui::CSetupTriggerTx::kMember),
          ChildOf<gui::CSetupActiveSensor>("sensor tab"),
          ChildOf<gui::CSetupStatus>("status tab")};
}

// A window that builds and binds itself when it is made.
struct Window {
  const char* name;
  std::function<std::unique_ptr<QWidget>(gui::CGuiContext&)> make;
};

std::vector<Window> Windows() {
  return {
      {"main window", [](gui::CGuiContext& c) { return std::make_unique<gui::CZNManagerDlg>(c); }},
      {"download frame", [](gui::CGuiContext& c) { return std::make_unique<gui::CDownloadMain>(c); }},
      {"setup frame", [](gui::CGuiContext& c) { return std::make_unique<gui::CSetupMain>(c); }},
      {"TCP/IP dialog", [](gui::CGuiContext& c) { return std::make_unique<gui::CTcpIpConnectionDlg>(c, 0); }},
      {"about box", [](gui::CGuiContext&) { return std::make_unique<gui::CAboutDlg>(); }},
      {"support sheet", [](gui::CGuiContext&) { return std::make_unique<gui::CSupportDlg>(); }},
      {"default setting box", [](gui::CGuiContext&) { return std::make_unique<gui::CQuestDlg>(); }},
  };
}

// The application font at a multiple of its size while it lives.
class CScaledFont {
 public:
  explicit CScaledFont(double scale) : m_saved(QApplication::font()) {
    QFont font = m_saved;
    font.setPointSizeF(m_saved.pointSizeF() * scale);
    QApplication::setFont(font);
  }
  ~CScaledFont() { QApplication::setFont(m_saved); }

 private:
  QFont m_saved;
};

std::string Cut(const QWidget& window) {
  std::string lines;
  for (const QString& line : gui::CutCaptions(window)) lines += "\n  " + line.toStdString();
  return lines;
}

class WindowTemplates : public ::testing::TestWithParam<double> {};

TEST_P(WindowTemplates, EveryWindowBindsItsControlsAndShowsEveryCaptionWhole) {
  CGuiHarness harness;
  const CScaledFont font(GetParam());
  for (const Child& child : Children()) {
    QWidget page;
    const gui::CDialogUnits units(gui::DialogFont());
    const CControlMap map = gui::BuildControls(page, child.tmpl(), units);
    child.bind(map);
    EXPECT_EQ(Cut(page), "") << child.name << " at " << GetParam() << "x";
  }
  for (const Window& window : Windows()) {
    const std::unique_ptr<QWidget> made = window.make(harness.Context());
    EXPECT_EQ(Cut(*made), "") << window.name << " at " << GetParam() << "x";
  }
}

INSTANTIATE_TEST_SUITE_P(FontSizes, WindowTemplates, ::testing::Values(1.0, 1.25, 1.5));

constexpr gui::ControlSpec kMismatched[] = {
    {5, gui::Ctl::kLabel, "Port:", 4, 4, 40, 8},
};
constexpr DialogTemplate kMismatchedTemplate{9, "", 100, 40, kMismatched};

TEST(WindowTemplatesDeathTest, AControlOfAnotherKindOrMissingStopsAtTheFirstBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto bindAs = [](int id, bool asButton) {
    CGuiHarness harness;
    QWidget window;
    const CControlMap map = gui::BuildControls(window, kMismatchedTemplate, gui::CDialogUnits(gui::DialogFont()));
    if (asButton) {
      map.Bind<QPushButton>(id);
    } else {
      map.Bind<QLabel>(id);
    }
  };
  EXPECT_DEATH(bindAs(5, true), "window template 9: control 5 is of another kind, expected a QPushButton");
  EXPECT_DEATH(bindAs(6, false), "window template 9: control 6 is missing, expected a QLabel");
}

TEST(WindowTemplates, ACutCaptionIsReportedWithItsControl) {
  CGuiHarness harness;
  constexpr gui::ControlSpec controls[] = {{7, gui::Ctl::kButton, "Reconnect (TCP/IP)", 4, 4, 20, 14}};
  const DialogTemplate tmpl{3, "", 100, 40, controls};
  QWidget window;
  gui::BuildControls(window, tmpl, gui::CDialogUnits(gui::DialogFont()));
  const std::vector<QString> cut = gui::CutCaptions(window);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_TRUE(cut[0].startsWith("\"Reconnect (TCP/IP)\" (button ctl7) needs")) << cut[0].toStdString();
}

}  // namespace
}  // namespace cv::test
