// Under a dark desktop theme the windows stay white, as they are drawn, and every label, title
// and the status line keep a readable contrast (at least 4.5:1) on what is rendered.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <memory>

#include "app/ZNManagerDlg.h"
#include "support/Contrast.h"
#include "support/GuiHarness.h"
#include "ui/connection/TcpIpConnectionDlg.h"
#include "ui/download/DownloadWizard.h"
#include "ui/setup/SetupWizard.h"

namespace cv::test {
namespace {

// Swaps in the dark desktop palette for as long as it lives and puts back the palette that was
// there before when destroyed, so the later tests in this binary start from the palette they
// expect even if an assertion ends this one early.
class CDarkDesktop {
 public:
  CDarkDesktop() : m_saved(QApplication::palette()) { QApplication::setPalette(DarkDesktopPalette()); }
  ~CDarkDesktop() { QApplication::setPalette(m_saved); }

 private:
  QPalette m_saved;
};

// Puts each reported line on its own indented line, so an empty report compares equal to "" and a
// failing expectation prints every offending label where it can be read.
std::string Listed(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

TEST(DarkTheme, EveryLabelOfTheWindowsKeepsItsContrast) {
  CGuiHarness harness;
  // Set before any window is built and held to the end of the test, so all four windows are
  // created and painted under the dark palette.
  const CDarkDesktop dark;
  // Guards the premise of the test: if the dark palette's own text colour were already readable on
  // white, the checks below could pass without proving anything, so it must be close to white
  // (under 1.5:1).
  ASSERT_LT(ContrastRatio(QApplication::palette().color(QPalette::WindowText), Qt::white), 1.5)
      << "the theme's own text colour would vanish on white";

  gui::CZNManagerDlg main(harness.Context());
  gui::CTcpIpConnectionDlg tcp(harness.Context(), 0);
  std::unique_ptr<gui::CDownloadMain> download(gui::MakeDownloadWizard(harness.Context(), nullptr));
  std::unique_ptr<gui::CSetupMain> setup(gui::MakeSetupWizard(harness.Context(), nullptr));
  const std::pair<const char*, QWidget*> windows[] = {
      {"main window", &main}, {"TCP/IP dialog", &tcp}, {"download wizard", download.get()}, {"setup wizard", setup.get()}};
  for (const auto& [name, window] : windows) window->show();
  // The status lines are given text so they render characters for the contrast check to measure.
  download->SetStatusText("Connected Successfully!!!");
  setup->SetStatusText("Disconnected!!! Check the Cable Connection");
  // The condition never holds, so WaitFor runs the event loop for its whole 100 ms timeout, which
  // gives the windows time to paint before their renders are inspected.
  WaitFor([] { return false; }, 100);
  for (const auto& [name, window] : windows) EXPECT_EQ(Listed(LowContrastLabels(*window)), "") << name;
}

// Checks the checker itself: grey 0xdd text on a white window gives a ratio of only about 1.4:1,
// well under 4.5:1, so exactly one label must be reported.
TEST(DarkTheme, TheContrastCheckSeesTextThatVanishes) {
  CGuiHarness harness;
  QWidget window;
  window.resize(200, 40);
  QPalette grey = window.palette();
  grey.setColor(QPalette::Window, Qt::white);
  grey.setColor(QPalette::WindowText, QColor(0xdd, 0xdd, 0xdd));
  window.setPalette(grey);
  // Without auto-fill the window would not paint its white Window colour behind the label, so the
  // render would not hold the pale-on-white pair being tested.
  window.setAutoFillBackground(true);
  auto* label = new QLabel(QStringLiteral("Status : "), &window);
  label->move(4, 4);
  window.show();
  WaitFor([] { return false; }, 50);
  const std::vector<std::string> low = LowContrastLabels(window);
  ASSERT_EQ(low.size(), 1u);
  // rfind at position 0 works as a starts-with test: the report must open with the quoted label
  // text, whatever detail follows it.
  EXPECT_EQ(low[0].rfind("\"Status : \"", 0), 0u) << low[0];
}

}  // namespace
}  // namespace cv::test
