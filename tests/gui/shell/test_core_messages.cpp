// The core's message boxes in the desktop program: one box per text at a time, however often the
// text is raised and from whatever thread; the repeats are counted in the open box; the box
// belongs to the wizard running, not to whatever window happens to be active.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

#include "gui/GuiMessageBox.h"
#include "link/SerialReceive.h"
#include "msg/MessageBox.h"
#include "support/GuiHarness.h"
#include "ui/download/DownloadWizard.h"

namespace cv::test {
namespace {

int OpenBoxes() {
  int open = 0;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMessageBox*>(window) && window->isVisible()) ++open;
  }
  return open;
}

QString BoxText(const std::string& text) {
  const auto* box = qobject_cast<QMessageBox*>(gui::OpenCoreMessage(text));
  return box ? box->text() : QString();
}

TEST(CoreMessages, AFloodOfOneTextOpensOneBoxThatCountsTheRest) {
  CGuiHarness harness;
  gui::InstallGuiMessageBoxHook();
  std::thread watcher([] {
    for (int i = 0; i < 100000; ++i) ShowMessageBox(kQueueFullText);
  });
  watcher.join();
  ASSERT_TRUE(WaitFor([] { return BoxText(kQueueFullText).contains("99999 more"); })) << BoxText(kQueueFullText).toStdString();
  EXPECT_EQ(OpenBoxes(), 1);

  ShowMessageBox("Error: Invalid Host IP");
  ASSERT_TRUE(WaitFor([] { return OpenBoxes() == 2; })) << "another text has a box of its own";

  gui::OpenCoreMessage(kQueueFullText)->close();
  ASSERT_TRUE(WaitFor([] { return gui::OpenCoreMessage(kQueueFullText) == nullptr; }));
  ShowMessageBox(kQueueFullText);
  ASSERT_TRUE(WaitFor([] { return gui::OpenCoreMessage(kQueueFullText) != nullptr; }));
  EXPECT_EQ(BoxText(kQueueFullText), QString::fromLatin1(kQueueFullText)) << "a new box counts afresh";
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMessageBox*>(w)) w->close();
  }
}

TEST(CoreMessages, TheBoxBelongsToTheWizardNotToTheActiveDialog) {
  CGuiHarness harness;
  gui::InstallGuiMessageBoxHook();
  std::unique_ptr<gui::CDownloadMain> wizard(gui::MakeDownloadWizard(harness.Context(), nullptr));
  wizard->show();
  auto* passing = new QDialog(wizard.get());
  passing->show();
  passing->activateWindow();
  ShowMessageBox("Error: Invalid Host IP");
  ASSERT_TRUE(WaitFor([] { return gui::OpenCoreMessage("Error: Invalid Host IP") != nullptr; }));
  EXPECT_EQ(gui::OpenCoreMessage("Error: Invalid Host IP")->parentWidget(), wizard.get());
  delete passing;
  EXPECT_NE(gui::OpenCoreMessage("Error: Invalid Host IP"), nullptr) << "closing the dialog leaves the box";
  gui::OpenCoreMessage("Error: Invalid Host IP")->close();
}

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// A serial port whose far end sends bytes as fast as the line takes them.
class CFloodingPort {
 public:
  CFloodingPort() {
    int slave = -1;
    char name[128] = {};
    if (openpty(&m_master, &slave, name, nullptr, nullptr) != 0) return;
    m_path = name;
    close(slave);
    // Never blocked by a full line: the writer must stop when asked, read or not.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_thread = std::thread([this] {
      char noise[4096];
      std::fill(std::begin(noise), std::end(noise), 'x');
      while (!m_stop) {
        if (write(m_master, noise, sizeof noise) < 0) usleep(1000);
      }
    });
  }
  ~CFloodingPort() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_master >= 0) close(m_master);
  }
  const std::string& Path() const { return m_path; }

 private:
  int m_master = -1;
  std::string m_path;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

TEST(CoreMessages, AUnitFloodingTheSerialPortForAMinuteCostsOneBoxAndNoGrowingMemory) {
  CGuiHarness harness;
  gui::InstallGuiMessageBoxHook();
  CFloodingPort port;
  ASSERT_FALSE(port.Path().empty());
  harness.Context().ports = {port.Path()};
  std::unique_ptr<gui::CDownloadMain> wizard(gui::MakeDownloadWizard(harness.Context(), nullptr));
  wizard->show();
  ASSERT_TRUE(WaitFor([] { return gui::OpenCoreMessage(kQueueFullText) != nullptr; }, 20000));
  WaitFor([] { return false; }, 5000);
  const long early = ResidentKilobytes();
  WaitFor([] { return false; }, 55000);
  const long late = ResidentKilobytes();
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer keeps freed blocks in quarantine on purpose: resident memory says nothing.
  (void)early;
  (void)late;
#else
  EXPECT_LE(late, early * 3 / 2) << "resident memory after 5 s: " << early << " kB, after 60 s: " << late << " kB";
#endif
  EXPECT_EQ(OpenBoxes(), 1);
  EXPECT_TRUE(BoxText(kQueueFullText).contains("more time")) << "the overflows go on being counted";
  wizard.reset();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMessageBox*>(w)) w->close();
  }
}

}  // namespace
}  // namespace cv::test
