// "Save support log..." on the progress page: the item in the page's context menu and in the
// log control's, the save dialog, and the file it writes after a run over the simulated unit.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>

#include "WizardDriver.h"
#include "WizardFixtures.h"
#include "WizardSteps.h"
#include "ui/common/SupportLogMenu.h"

namespace cv::test {
namespace {

// The save dialog that opens, with a file name pasted into its name field and Save pressed.
bool SaveAs(const std::string& path) {
  auto* dialog = WaitForWindow<QFileDialog>(5000);
  if (!dialog) return false;
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  if (!name || !buttons || !buttons->button(QDialogButtonBox::Save)) return false;
  EXPECT_EQ(dialog->windowModality() == Qt::NonModal, false) << "opened with open()";
  name->setText(QString::fromStdString(path));
  QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
  return WaitFor([&] { return std::filesystem::exists(path); }, 5000);
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(ProgressPageSupportLog, SavesTheRunsConversationFromEitherMenu) {
  CGuiHarness h;
  QuietSettings(h);
  CSimUnit sim(SimModel::kCV3200, SimMode::kBootLoader);
  sim.SetUnitName("Hall 3");
  auto unit = h.StartPtyUnit(std::move(sim));
  ASSERT_TRUE(unit);
  const std::string file = WriteFirmware(h, "ZN-CV3200-2.03.znf", "ZN-CV3200", "2.03", "2020-01-31", TestImage(1024));
  CWizardDriver w(h);
  ASSERT_TRUE(WaitFor([&] { return w.Enabled(gui::CNewWizDialog::kNextId); }, kFoundWithinMs));
  ASSERT_TRUE(OnFilePageWith(w, file));
  ASSERT_TRUE(RunOnProgressPage(w));
  ASSERT_TRUE(w.Log().contains("Firmware Download Completed!!!")) << Std(w.Log());
  // Nothing was written while the wizard ran.
  const std::string saved = (h.Dir() / "support.txt").string();
  EXPECT_FALSE(std::filesystem::exists(saved));

  // From the page's own menu (a right click beside the controls).
  ASSERT_TRUE(ChooseFromContextMenu(w.Page3(), QPoint(10, 5), gui::kSaveSupportLogText));
  ASSERT_TRUE(SaveAs(saved));
  const std::string text = Slurp(saved);
  EXPECT_EQ(text.rfind("Program: cvmanager ", 0), 0u) << text;
  EXPECT_NE(text.find("Unit: ZN-CV3200 'Hall 3', boot loader "), std::string::npos) << text;
  for (const char* line : {"> (ReadDN)", "< ZN-CV3200", "* Firmware download start now!!!",
                           "* Progress = 100%,  Block END", "* Firmware Download Completed!!!"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }

  // From the log control's menu, after its own items.
  auto* log = w.Page3()->Controls().Bind<QPlainTextEdit>(gui::CDownloadSub3::kLogId);
  const std::string again = (h.Dir() / "again.txt").string();
  ASSERT_TRUE(ChooseFromContextMenu(log->viewport(), QPoint(5, 5), gui::kSaveSupportLogText));
  ASSERT_TRUE(SaveAs(again));
  EXPECT_NE(Slurp(again).find("* Firmware Download Completed!!!"), std::string::npos);
}

TEST(ProgressPageSupportLog, ACancelledSaveWritesNothing) {
  CGuiHarness h;
  QuietSettings(h);
  auto unit = h.StartPtyUnit(CSimUnit(SimModel::kCV3200, SimMode::kBootLoader));
  ASSERT_TRUE(unit);
  const std::string file = WriteFirmware(h, "u.znf", "ZN-CV3200", "2.03", "2020-01-31", TestImage(512));
  CWizardDriver w(h);
  ASSERT_TRUE(WaitFor([&] { return w.Enabled(gui::CNewWizDialog::kNextId); }, kFoundWithinMs));
  ASSERT_TRUE(OnFilePageWith(w, file));
  ASSERT_TRUE(RunOnProgressPage(w));
  const auto before = std::distance(std::filesystem::directory_iterator(h.Dir()), {});
  ASSERT_TRUE(ChooseFromContextMenu(w.Page3(), QPoint(10, 5), gui::kSaveSupportLogText));
  auto* dialog = WaitForWindow<QFileDialog>(5000);
  ASSERT_NE(dialog, nullptr);
  auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeModalWidget() == nullptr || !dialog->isVisible(); }));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.Dir()), {}), before);
}

}  // namespace
}  // namespace cv::test
