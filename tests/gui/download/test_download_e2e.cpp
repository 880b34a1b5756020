// The Firmware Download wizard end to end, through its controls: a whole update of the
// simulated unit from its application over a pseudo-terminal and over TCP/IP, a unit that falls
// silent in the middle, and closing the wizard while a transfer runs. The sleep lock is watched
// on a private bus that plays logind.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "DownloadTestKit.h"
#include "FakeLogind.h"
#include "WizardDriver.h"
#include "WizardFixtures.h"
#include "WizardSteps.h"
#include "gui/PictureButton.h"
#include "app/ZNManagerDlg.h"
#include "protocol/StatusTexts.h"

namespace cv::test {
namespace {

using gui::CNewWizDialog;
using Sub2 = gui::CDownloadSub2;

constexpr int kRestartDelayMs = 200;

// Page 3's log for a 2048-byte image (8 blocks), word for word.
const std::string kEightBlockLog =
    "Firmware download start now!!!\r\n"
    "Progress = 12%,  Block000\r\n"
    "Progress = 25%,  Block000\r\n"
    "Progress = 37%,  Block000\r\n"
    "Progress = 50%,  Block001\r\n"
    "Progress = 62%,  Block001\r\n"
    "Progress = 75%,  Block001\r\n"
    "Progress = 87%,  Block001\r\n"
    "Progress = 100%,  Block END\r\n"
    "Firmware Download Completed!!!\r\n";

const std::string kWatchdogLine = "\r\nDisconnected!!!\r\nRestart Firmware Download Wizard\r\n";

CSimUnit NamedUnit(SimModel model, SimMode mode) {
  CSimUnit unit(model, mode);
  unit.SetUnitName("Lobby rack");
  unit.SetAppVersion("1.00");
  unit.SetReleaseDate("2019-06-01");
  return unit;
}

// Page 2 shows the unit's firmware beside the file's.
void ExpectFilePage(const CWizardDriver& w, const QString& deviceText, const std::string& file) {
  EXPECT_EQ(TextOf(w.Page1()->Controls().Widget(gui::CDownloadSub1::kBootVersionId)), "Ver1.02");
  EXPECT_EQ(Page2Text(w, Sub2::kUnitDeviceId), deviceText);
  EXPECT_EQ(Page2Text(w, Sub2::kUnitVersionId), "Ver1.00");
  EXPECT_EQ(Page2Text(w, Sub2::kUnitDateId), "2019-06-01");
  EXPECT_EQ(Page2Text(w, Sub2::kFileVersionId), "2.03");
  EXPECT_EQ(Page2Text(w, Sub2::kFileDateId), "2020-01-31");
  EXPECT_EQ(Page2Text(w, Sub2::kPathId), QString::fromStdString(file));
}

// What a finished run shows, and what the unit holds afterwards.
void ExpectCompleted(const CWizardDriver& w, CSimServer& unit, const std::vector<std::uint8_t>& image) {
  EXPECT_EQ(w.Page3()->LogText(), kEightBlockLog);
  EXPECT_EQ(Std(w.Log()), Shown(kEightBlockLog)) << "each CR LF is one line break on screen";
  // The end is plain to see: the status line names it, the bar is full and says so, the unit's
  // new version is shown, and Finish (the default button) is the only way on.
  // The page learns the end just after the log's last line.
  const QWidget* rateLine = w.Page3()->Controls().Widget(gui::CDownloadSub3::kRateId);
  EXPECT_TRUE(WaitFor([&] { return TextOf(rateLine).startsWith("Unit now runs"); })) << Std(TextOf(rateLine));
  EXPECT_TRUE(TextOf(rateLine).startsWith("Unit now runs Ver2.03; 2048 bytes sent in")) << Std(TextOf(rateLine));
  EXPECT_EQ(w.Status(), "Firmware Download Completed!!!");
  auto* bar = w.Page3()->Controls().Bind<QProgressBar>(gui::CDownloadSub3::kBarId);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_TRUE(bar->isTextVisible());
  EXPECT_EQ(bar->text(), "100%");
  EXPECT_TRUE(w.Enabled(CNewWizDialog::kFinishId));
  EXPECT_TRUE(w.Button(CNewWizDialog::kFinishId)->isDefault());
  EXPECT_FALSE(w.Enabled(CNewWizDialog::kCancelId));
  EXPECT_FALSE(w.Enabled(CNewWizDialog::kBackId));
  EXPECT_FALSE(w.Enabled(CNewWizDialog::kNextId));
  EXPECT_FALSE(w.frame->TransferRunning());
  unit.WithUnit([&](CSimUnit& u) {
    EXPECT_EQ(u.Image(), Padded(image));
    EXPECT_EQ(u.StoredVersion(), "2.03");
    EXPECT_EQ(u.StoredDate(), "2020-01-31");
  });
  // The unit restarts into the new application, which reports the new version.
  EXPECT_TRUE(WaitFor([&] {
    return unit.WithUnit([](CSimUnit& u) { return u.Mode() == SimMode::kApplication && u.AppVersion() == "2.03"; });
  }));
}

// No unit anywhere: once the engine has scanned for ten seconds, page 1 gives the port doctor's
// reason in one line and "Details..." shows its whole report.
TEST(DownloadWizardEndToEnd, SaysWhyNoUnitIsFoundAndShowsTheDoctorsReport) {
  CGuiHarness h;
  QuietSettings(h);
  CWizardDriver w(h);
  QWidget* hint = w.Page1()->Controls().Widget(gui::CDownloadSub1::kHintId);
  QWidget* details = w.Page1()->Controls().Widget(gui::CDownloadSub1::kDetailsId);
  EXPECT_FALSE(hint->isVisible());
  EXPECT_FALSE(details->isVisible());
  ASSERT_TRUE(WaitFor([&] { return hint->isVisible() && details->isVisible(); }, 60000)) << Std(w.Status());
  EXPECT_EQ(TextOf(hint), "No serial port is present: check the USB cable and the unit's power");
  EXPECT_TRUE(w.Status().startsWith("Connecting")) << "the scan goes on";
  Click(details);
  gui::CNoUnitHint* doctor = w.Page1()->Hint();
  ASSERT_TRUE(WaitFor([&] { return doctor->DetailsBox() && doctor->DetailsBox()->isVisible(); }));
  EXPECT_TRUE(doctor->DetailsBox()->text().contains("No serial port of the unit's kind exists"))
      << Std(doctor->DetailsBox()->text());
}

TEST(DownloadWizardEndToEnd, UpdatesAUnitOnAPseudoTerminalHoldingTheSleepLockMeanwhile) {
  CGuiHarness h;
  QuietSettings(h);
  CFakeLogind logind;
  ASSERT_TRUE(logind.Started()) << Std(logind.Error());
  SimServerOptions options;
  options.restartDelayMs = kRestartDelayMs;
  auto unit = h.StartPtyUnit(NamedUnit(SimModel::kCV3100, SimMode::kApplication), options);
  ASSERT_TRUE(unit);
  const auto image = TestImage(2048);
  const std::string file = WriteFirmware(h, "ZN-CV3100-2.03.znf", "ZN-CV3100", "2.03", "2020-01-31", image);
  // The simulator keeps its own descriptor on the slave; the wizard's come on top.
  const int simulatorsOwn = DescriptorsOn(unit->SlavePath());

  CWizardDriver w(h);
  w.frame->SetSleepLockBus(logind.ClientBus());
  const QString device = "ZN-CV3100:Lobby rack      ";
  ASSERT_TRUE(UnitFound(w, device));
  EXPECT_EQ(TextOf(w.Page1()->Controls().Widget(gui::CDownloadSub1::kPlaceId)),
            "Unit found on " + QString::fromStdString(unit->Path()));
  EXPECT_EQ(DescriptorsOn(unit->SlavePath()), simulatorsOwn + 1);
  ASSERT_TRUE(OnFilePageWith(w, file));
  ExpectFilePage(w, device, file);
  // The lock is asked for without waiting, so the first looks may come before logind answers;
  // once held, it must stay held until the transfer ends.
  int lockedLooks = 0;
  int gaps = 0;
  ASSERT_TRUE(RunOnProgressPage(w, [&] {
    if (logind.AnyHeld()) ++lockedLooks;
    else if (lockedLooks > 0) ++gaps;
  }));
  ExpectCompleted(w, *unit, image);
  EXPECT_GT(lockedLooks, 0) << "the lock is taken for the transfer";
  EXPECT_EQ(gaps, 0) << "the lock is held for the rest of the transfer";
  EXPECT_EQ(logind.Taken(), 1) << "one lock for the one transfer";
  EXPECT_EQ(logind.LastWhat(), "sleep:idle");
  EXPECT_FALSE(logind.AnyHeld()) << "released at completion";
  EXPECT_EQ(DescriptorsOn(unit->SlavePath()), simulatorsOwn)
      << "the port is closed once the unit runs its new firmware";

  w.Press(CNewWizDialog::kFinishId);
  EXPECT_TRUE(WaitFor([&] { return w.frame.isNull(); }));
}

TEST(DownloadWizardEndToEnd, UpdatesAUnitOverTcpIpAndClosingTheWizardClosesTheSocket) {
  CGuiHarness h;
  QuietSettings(h);
  h.Context().settings.Write([&] {
    SettingsRecord record = h.Context().settings.Read();
    const std::uint8_t loopback[4] = {127, 0, 0, 1};
    std::copy(loopback, loopback + 4, record.ipAddress);
    return record;
  }());
  SimServerOptions options;
  options.restartDelayMs = kRestartDelayMs;
  std::string skip;
  auto unit = StartUnitOnPort23(NamedUnit(SimModel::kCV3200, SimMode::kApplication), options, &skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_TRUE(unit);
  const auto image = TestImage(2048);
  const std::string file = WriteFirmware(h, "ZN-CV3200-2.03.znf", "ZN-CV3200", "2.03", "2020-01-31", image);
  const QString device = "ZN-CV3200:Lobby rack      ";
  {
    CWizardDriver w(h);
    ASSERT_TRUE(ConnectOverTcpIp(w));
    ASSERT_TRUE(UnitFound(w, device));
    EXPECT_EQ(TextOf(w.Page1()->Controls().Widget(gui::CDownloadSub1::kPlaceId)), "Unit found at 127.0.0.1:23");
    ASSERT_TRUE(OnFilePageWith(w, file));
    ExpectFilePage(w, device, file);
    ASSERT_TRUE(RunOnProgressPage(w));
    ExpectCompleted(w, *unit, image);
    EXPECT_EQ(unit->ConnectionCount(), 2) << "one connection from the dialog, one after the unit restarted";
    w.Press(CNewWizDialog::kFinishId);
    EXPECT_TRUE(WaitFor([&] { return w.frame.isNull(); }));
  }
  // A second run finds the unit in its new application; closing the wizard ends the connection
  // on both sides.
  CWizardDriver w(h);
  ASSERT_TRUE(ConnectOverTcpIp(w));
  ASSERT_TRUE(UnitFound(w, device));
  EXPECT_GT(OpenConnectionsOnPort23(), 0);
  w.Press(CNewWizDialog::kCancelId);
  ASSERT_TRUE(WaitFor([&] { return w.frame.isNull(); }));
  // The wizard had sent the unit to its boot loader; cancelled, it sent it back.
  EXPECT_TRUE(WaitFor([&] { return unit->WithUnit([](CSimUnit& u) { return u.Mode() == SimMode::kApplication; }); }));
  EXPECT_TRUE(WaitFor([] { return OpenConnectionsOnPort23() == 0; })) << "the unit still sees the connection open";
}

TEST(DownloadWizardEndToEnd, AUnitFallingSilentEndsTheRunWithTheWatchdogLine) {
  CGuiHarness h;
  QuietSettings(h);
  CFakeLogind logind;
  ASSERT_TRUE(logind.Started()) << Std(logind.Error());
  CSimUnit sim = NamedUnit(SimModel::kCV3200, SimMode::kBootLoader);
  SimFaults faults;
  faults.silentAfterBlocks = 3;
  sim.SetFaults(faults);
  auto unit = h.StartPtyUnit(std::move(sim));
  ASSERT_TRUE(unit);
  const std::string file =
      WriteFirmware(h, "ZN-CV3200-2.03.znf", "ZN-CV3200", "2.03", "2020-01-31", TestImage(16 * 256));
  const int simulatorsOwn = DescriptorsOn(unit->SlavePath());

  CWizardDriver w(h);
  w.frame->SetSleepLockBus(logind.ClientBus());
  ASSERT_TRUE(UnitFound(w, "ZN-CV3200:Lobby rack      "));
  ASSERT_TRUE(OnFilePageWith(w, file));
  ASSERT_TRUE(RunOnProgressPage(w));

  const std::string log = w.Page3()->LogText();
  EXPECT_EQ(log,
            "Firmware download start now!!!\r\n"
            "Progress =  6%,  Block000\r\n"
            "Progress = 12%,  Block000\r\n" +
                kWatchdogLine);
  EXPECT_EQ(Std(w.Status()), kStatusDisconnected);
  EXPECT_FALSE(w.Enabled(CNewWizDialog::kFinishId));
  EXPECT_FALSE(w.Enabled(CNewWizDialog::kBackId));
  EXPECT_FALSE(w.frame->TransferRunning());
  EXPECT_EQ(logind.Taken(), 1);
  EXPECT_FALSE(logind.AnyHeld()) << "released when the watchdog ended the run";
  EXPECT_EQ(DescriptorsOn(unit->SlavePath()), simulatorsOwn);
  unit->WithUnit([](CSimUnit& u) {
    EXPECT_EQ(u.Mode(), SimMode::kBootLoader);
    EXPECT_EQ(u.StoredVersion(), "");
  });
  // Nothing runs any more, so Cancel closes at once.
  w.Press(CNewWizDialog::kCancelId);
  EXPECT_TRUE(WaitFor([&] { return w.frame.isNull(); }));
}

QMessageBox* QuestionOver(QWidget* window) {
  QMessageBox* box = nullptr;
  WaitFor([&] {
    box = window ? window->findChild<QMessageBox*>() : nullptr;
    return box && box->isVisible();
  });
  return box;
}

TEST(DownloadWizardEndToEnd, ClosingDuringATransferAsksFirstAndKeepsItRunningByDefault) {
  CGuiHarness h;
  QuietSettings(h);
  CFakeLogind logind;
  ASSERT_TRUE(logind.Started()) << Std(logind.Error());
  SimServerOptions options;
  options.baud = 19200;  // slow enough that the transfer is still running while we ask
  auto unit = h.StartPtyUnit(NamedUnit(SimModel::kCV3200, SimMode::kBootLoader), options);
  ASSERT_TRUE(unit);
  const std::string file =
      WriteFirmware(h, "ZN-CV3200-2.03.znf", "ZN-CV3200", "2.03", "2020-01-31", TestImage(64 * 256));
  const int simulatorsOwn = DescriptorsOn(unit->SlavePath());

  gui::CZNManagerDlg window(h.Context());
  window.show();
  QTest::mouseClick(window.PictureButton(gui::CZNManagerDlg::kDownloadButton), Qt::LeftButton);
  CWizardDriver w(WaitForWindow<gui::CDownloadMain>());
  ASSERT_TRUE(w.frame);
  w.frame->SetSleepLockBus(logind.ClientBus());
  ASSERT_TRUE(UnitFound(w, "ZN-CV3200:Lobby rack      "));
  ASSERT_TRUE(OnFilePageWith(w, file));
  w.Press(CNewWizDialog::kNextId);
  ASSERT_TRUE(WaitFor([&] { return w.Log().contains("Progress =  1%"); }));
  ASSERT_TRUE(w.frame->TransferRunning());
  EXPECT_TRUE(logind.AnyHeld());

  // Cancel asks; Enter takes the default answer, which keeps the transfer going.
  w.Press(CNewWizDialog::kCancelId);
  QMessageBox* box = QuestionOver(w.frame);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->text().startsWith("The firmware update is still running"));
  ASSERT_NE(box->defaultButton(), nullptr);
  EXPECT_EQ(box->defaultButton()->text(), "Keep Running");
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return w.frame && !w.frame->findChild<QMessageBox*>(); }));
  ASSERT_TRUE(w.frame && w.frame->isVisible());
  EXPECT_TRUE(WaitFor([&] { return w.Log().contains("Progress =  3%"); })) << "the transfer went on";

  // The main window closing asks the same; it stays open while the wizard does.
  window.close();
  box = QuestionOver(w.frame);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(window.isVisible());
  QPushButton* stop = nullptr;
  for (QAbstractButton* b : box->buttons())
    if (b->text() == "Stop and Close") stop = qobject_cast<QPushButton*>(b);
  ASSERT_NE(stop, nullptr);
  QTest::mouseClick(stop, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return w.frame.isNull(); }));
  EXPECT_FALSE(logind.AnyHeld()) << "released when the wizard was closed";
  EXPECT_EQ(DescriptorsOn(unit->SlavePath()), simulatorsOwn);
  EXPECT_TRUE(window.isVisible());
  window.close();
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace cv::test
