#pragma once
// Every window of the program, for the tests that check them all: the pages and tabs as tables
// built on a bare widget with their typed controls bound, and the windows that build themselves.
#include <functional>
#include <memory>
#include <vector>

#include "app/SmallDialogs.h"
#include "app/ZNManagerDlg.h"
#include "gui/DialogTemplate.h"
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

inline Child OutputTab(const char* name, const gui::OutputTabMember& member) {
  return {name, [&member]() -> const DialogTemplate& { return gui::COutputLevelTab::Template(member); },
          [](const CControlMap& map) { gui::COutputLevelTab::Bind(map); }};
}

inline std::vector<Child> Children() {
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

inline std::vector<Window> Windows() {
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

}  // namespace cv::test
