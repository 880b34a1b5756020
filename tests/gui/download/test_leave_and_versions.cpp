// The download wizard given up before the download: a unit the wizard sent to its boot loader
// is sent back to its application and the wizard closes by itself; a unit found in its boot
// loader is left there. And the file page's version mark, with the question asked before the
// unit's own version or an older one is flashed over it.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <string>

#include "DownloadTestKit.h"
#include "WizardDriver.h"
#include "WizardFixtures.h"
#include "WizardSteps.h"
#include "support/SimReceived.h"

namespace cv::test {
namespace {

using gui::CNewWizDialog;
using Sub2 = gui::CDownloadSub2;

const QString kDevice = "ZN-CV3200:Lobby rack      ";

CSimUnit LobbyUnit(SimMode mode) {
  CSimUnit unit(SimModel::kCV3200, mode);
  unit.SetUnitName("Lobby rack");
  unit.SetAppVersion("2.10");
  return unit;
}

SimServerOptions QuickRestart() {
  SimServerOptions options;
  options.restartDelayMs = 200;
  return options;
}

TEST(LeaveUnitAsFound, CancelSendsASwitchedUnitBackAndTheWizardClosesByItself) {
  CGuiHarness h;
  QuietSettings(h);
  auto unit = h.StartPtyUnit(LobbyUnit(SimMode::kApplication), QuickRestart());
  ASSERT_TRUE(unit);
  CWizardDriver w(h);
  ASSERT_TRUE(UnitFound(w, kDevice));
  ASSERT_EQ(TimesReceived(*unit, "(JumpBP)"), 1);

  w.Press(CNewWizDialog::kCancelId);
  EXPECT_FALSE(w.frame.isNull()) << "the wizard waits for the unit";
  EXPECT_TRUE(w.frame->Returning());
  for (int id : {CNewWizDialog::kBackId, CNewWizDialog::kNextId, CNewWizDialog::kFinishId, CNewWizDialog::kCancelId})
    EXPECT_FALSE(w.Enabled(id)) << id;
  ASSERT_TRUE(WaitFor([&] { return w.Status() == "The unit was returned to its application"; })) << Std(w.Status());
  ASSERT_TRUE(WaitFor([&] { return w.frame.isNull(); }));
  EXPECT_EQ(TimesReceived(*unit, "(JumpAP)"), 1);
  EXPECT_EQ(TimesReceived(*unit, "(DownFW)"), 0);
  EXPECT_TRUE(WaitFor([&] { return unit->WithUnit([](CSimUnit& u) { return u.Mode() == SimMode::kApplication; }); }));
}

TEST(LeaveUnitAsFound, AUnitFoundInItsBootLoaderStaysThereAndCancelClosesAtOnce) {
  CGuiHarness h;
  QuietSettings(h);
  auto unit = h.StartPtyUnit(LobbyUnit(SimMode::kBootLoader), QuickRestart());
  ASSERT_TRUE(unit);
  CWizardDriver w(h);
  ASSERT_TRUE(UnitFound(w, kDevice));
  w.Press(CNewWizDialog::kCancelId);
  ASSERT_TRUE(WaitFor([&] { return w.frame.isNull(); }));
  EXPECT_EQ(TimesReceived(*unit, "(JumpAP)"), 0);
  unit->WithUnit([](CSimUnit& u) { EXPECT_EQ(u.Mode(), SimMode::kBootLoader); });
}

QMessageBox* VersionQuestion(const CWizardDriver& w) {
  QMessageBox* box = nullptr;
  WaitFor([&] { return (box = w.Page2()->VersionQuestion()) != nullptr && box->isVisible(); });
  return box;
}

TEST(FileVersionMark, PageTwoMarksTheFileAndAsksBeforeTheSameOrAnOlderVersion) {
  CGuiHarness h;
  QuietSettings(h);
  auto unit = h.StartPtyUnit(LobbyUnit(SimMode::kApplication), QuickRestart());
  ASSERT_TRUE(unit);
  const auto image = TestImage(600);
  const std::string newer = WriteFirmware(h, "newer.znf", "ZN-CV3200", "2.20", "2024-01-31", image);
  const std::string same = WriteFirmware(h, "same.znf", "ZN-CV3200", "2.10", "2024-01-31", image);
  const std::string older = WriteFirmware(h, "older.znf", "ZN-CV3200", "2.9", "2024-01-31", image);

  CWizardDriver w(h);
  ASSERT_TRUE(UnitFound(w, kDevice));
  ASSERT_TRUE(OnFilePageWith(w, newer));
  EXPECT_EQ(Page2Text(w, Sub2::kVersionOrderId), "(newer)");
  ASSERT_TRUE(w.OpenFile(older));
  // The file is read off the UI thread: the mark follows once it is shown.
  EXPECT_TRUE(WaitFor([&] { return Page2Text(w, Sub2::kVersionOrderId) == "(older)"; })) << "2.9 is older than 2.10";

  // An older version: the question's default answer keeps the user on page 2, nothing sent.
  ASSERT_TRUE(WaitFor([&] { return w.Enabled(CNewWizDialog::kNextId); }));
  w.Press(CNewWizDialog::kNextId);
  QMessageBox* box = VersionQuestion(w);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->text().contains("2.9")) << Std(box->text());
  EXPECT_TRUE(box->text().contains("2.10")) << Std(box->text());
  ASSERT_NE(box->defaultButton(), nullptr);
  EXPECT_EQ(box->defaultButton()->text(), "Don't Flash");
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return w.Page2()->VersionQuestion() == nullptr; }));
  EXPECT_FALSE(w.Page3()->Created());
  EXPECT_TRUE(w.Page2()->isVisible());

  // The same version: asked too; Flash Anyway goes on to page 3 and the update runs.
  ASSERT_TRUE(w.OpenFile(same));
  EXPECT_TRUE(WaitFor([&] { return Page2Text(w, Sub2::kVersionOrderId) == "(the same)"; }));
  ASSERT_TRUE(WaitFor([&] { return w.Enabled(CNewWizDialog::kNextId); }));
  w.Press(CNewWizDialog::kNextId);
  box = VersionQuestion(w);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->text().contains("already runs firmware version 2.10")) << Std(box->text());
  EXPECT_EQ(TimesReceived(*unit, "(DownFW)"), 0) << "nothing is sent while the question is open";
  QPushButton* flash = nullptr;
  for (QAbstractButton* b : box->buttons())
    if (b->text() == "Flash Anyway") flash = qobject_cast<QPushButton*>(b);
  ASSERT_NE(flash, nullptr);
  QTest::mouseClick(flash, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return w.Page3()->Created() && RunEnded(w); }, 60000));
  EXPECT_TRUE(w.Log().contains("Firmware Download Completed!!!")) << Std(w.Log());
  EXPECT_EQ(TimesReceived(*unit, "(DownFW)"), 1);
}

}  // namespace
}  // namespace cv::test
