// The main window: its buttons open a fresh wizard or sheet each time, modal over it, and a
// wizard's end closes its links.
#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <unistd.h>

#include "gui/PictureButton.h"
#include "app/SmallDialogs.h"
#include "app/ZNManagerDlg.h"
#include "protocol/StatusTexts.h"
#include "ui/download/DownloadSub1.h"
#include "ui/download/DownloadSub3.h"
#include "ui/setup/SetupSub1.h"
#include "support/GuiHarness.h"
#include "ui/download/DownloadMain.h"
#include "ui/setup/SetupMain.h"

namespace cv::test {
namespace {

// How many of this process's descriptors are open on the given device.
int DescriptorsOn(const std::string& device) {
  // Counts the descriptors in /proc/self/fd whose link resolves to the device. The path is
  // canonicalised first, so a device reached through a symlink still compares equal. A link that
  // cannot be read is skipped through its error code rather than thrown as an error, which covers
  // a descriptor that closes while the directory is being listed.
  int count = 0;
  const auto target = std::filesystem::canonical(device);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const auto linked = std::filesystem::read_symlink(entry.path(), error);
    if (!error && linked == target) ++count;
  }
  return count;
}

TEST(MainWindow, ShowsItsCaptionAndThreeNamedButtons) {
  CGuiHarness harness;
  gui::CZNManagerDlg window(harness.Context());
  window.show();
  EXPECT_EQ(window.windowTitle(), "Corvane Device Manager Ver1.10");
  const gui::CDialogUnits units(gui::DialogFont());
  // Dialog units turn the template's 253x153 into pixels for the dialog font, so this expectation
  // holds at whatever font size the harness uses.
  EXPECT_EQ(window.size(), units.Size(253, 153));
  for (const auto& [id, name] : {std::pair{gui::CZNManagerDlg::kDownloadButton, "Firmware Download"},
                                 std::pair{gui::CZNManagerDlg::kSetupButton, "Setup"},
                                 std::pair{gui::CZNManagerDlg::kSupportButton, "Support"}}) {
    auto* button = window.PictureButton(id);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(SpokenName(button), name);
    // Tab focus matters here because the key test below reaches these buttons through the
    // keyboard, not the mouse.
    EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << name;
  }
}

TEST(MainWindow, EachWizardRunIsBuiltFreshAndDestroyedWhenItEnds) {
  CGuiHarness harness;
  gui::CZNManagerDlg window(harness.Context());
  window.show();
  QTest::mouseClick(window.PictureButton(gui::CZNManagerDlg::kSetupButton), Qt::LeftButton);
  // A QPointer becomes null once the wizard is deleted, which is how the wait further down tells
  // destruction apart from merely hiding it.
  QPointer<gui::CSetupMain> first = WaitForWindow<gui::CSetupMain>();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isModal());
  EXPECT_EQ(first->windowTitle(), "Device Setup");
  EXPECT_FALSE(first->Button(gui::CSetupMain::kFinishId)->isVisible()) << "Finish is hidden in setup";
  // A second press while the wizard runs opens nothing.
  window.OpenSupport();
  // The support request made while setup runs must leave setup as the one running dialog.
  EXPECT_EQ(window.RunningDialog(), first.data());

  QTest::mouseClick(first->Button(gui::CSetupMain::kCancelId), Qt::LeftButton);
  // WaitFor returns whether its condition came true in time, running the event loop meanwhile so
  // the wizard's teardown can complete.
  ASSERT_TRUE(WaitFor([&] { return first.isNull(); })) << "the wizard is destroyed after its run";

  QTest::mouseClick(window.PictureButton(gui::CZNManagerDlg::kDownloadButton), Qt::LeftButton);
  QPointer<gui::CDownloadMain> download = WaitForWindow<gui::CDownloadMain>();
  ASSERT_TRUE(download);
  EXPECT_EQ(download->windowTitle(), "Firmware Download Wizard");
  // Pages are found by their type, as every page and tab carries its meta-object.
  EXPECT_NE(download->findChild<gui::CDownloadSub1*>(), nullptr);
  EXPECT_NE(download->findChild<gui::CDownloadSub3*>(), nullptr);
  // A setup page is absent, which shows that the download wizard holds only its own pages.
  EXPECT_EQ(download->findChild<gui::CSetupSub1*>(), nullptr);
  // reject ends this run the same way the Cancel button ended the setup run above, and the wait
  // confirms that the wizard is deleted.
  download->reject();
  ASSERT_TRUE(WaitFor([&] { return download.isNull(); }));
}

TEST(MainWindow, ThePictureButtonsAnswerEnterReturnAndSpace) {
  CGuiHarness harness;
  gui::CZNManagerDlg window(harness.Context());
  // The window must be active for the key clicks to reach the focused picture button.
  ShowActive(window);
  // A fresh sheet is opened for each key. The waits at the end of each pass make sure the previous
  // sheet is gone and the window has cleared its running dialog, because while a dialog is running
  // a press opens nothing.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    QWidget* support = window.PictureButton(gui::CZNManagerDlg::kSupportButton);
    support->setFocus(Qt::TabFocusReason);
    QTest::keyClick(support, key);
    QPointer<gui::CSupportDlg> sheet = WaitForWindow<gui::CSupportDlg>();
    ASSERT_TRUE(sheet) << "key " << key;
    sheet->close();
    // A sheet that is only hidden counts as closed as well as a deleted one, since all the next
    // pass needs is that it is no longer shown.
    ASSERT_TRUE(WaitFor([&] { return sheet.isNull() || !sheet->isVisible(); }));
    ASSERT_TRUE(WaitFor([&] { return window.RunningDialog() == nullptr; }));
  }
}

TEST(MainWindow, SupportSheetAndAboutBox) {
  CGuiHarness harness;
  gui::CZNManagerDlg window(harness.Context());
  window.show();
  QTest::mouseClick(window.PictureButton(gui::CZNManagerDlg::kSupportButton), Qt::LeftButton);
  QPointer<gui::CSupportDlg> support = WaitForWindow<gui::CSupportDlg>();
  ASSERT_TRUE(support);
  EXPECT_EQ(support->windowTitle(), "Support - Contact Us");
  // FindByName finds a control by its accessible name, which for a push button is its caption.
  QTest::mouseClick(qobject_cast<QPushButton*>(FindByName(support, "Thank You!")), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return support.isNull(); }));

  // F1 is sent to the window itself, so it has to be active again after the support sheet has
  // closed.
  ShowActive(window);
  QTest::keyClick(&window, Qt::Key_F1);
  QPointer<gui::CAboutDlg> about = WaitForWindow<gui::CAboutDlg>();
  ASSERT_TRUE(about);
  EXPECT_EQ(about->windowTitle(), "About Corvane Device Manager");
  EXPECT_NE(FindByName(about, gui::CAboutDlg::kVersionLine), nullptr);
  QTest::mouseClick(qobject_cast<QPushButton*>(FindByName(about, "OK")), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return about.isNull(); }));
}

// Measures the serial port through the process's own descriptors. The simulator already holds some
// descriptors on the pty slave, so those are taken as the baseline. A connected wizard should add
// exactly one more, and ending the wizard should bring the count back to the baseline.
TEST(MainWindow, ClosingTheSetupWizardClosesTheSerialPort) {
  CGuiHarness harness;
  auto unit = harness.StartPtyUnit(CSimUnit(SimModel::kCV3200));
  ASSERT_TRUE(unit);
  const std::string slave = unit->SlavePath();
  const int simulatorsOwn = DescriptorsOn(slave);
  gui::CZNManagerDlg window(harness.Context());
  window.show();
  window.OpenSetupWizard();
  QPointer<gui::CSetupMain> wizard = WaitForWindow<gui::CSetupMain>();
  ASSERT_TRUE(wizard);
  // The wait for the "connected" status makes sure the port is really open before the descriptors
  // are counted.
  ASSERT_TRUE(WaitFor([&] { return wizard->StatusText() == QString::fromUtf8(kStatusConnected.data()); }))
      << wizard->StatusText().toStdString();
  EXPECT_EQ(DescriptorsOn(slave), simulatorsOwn + 1);
  wizard->reject();
  ASSERT_TRUE(WaitFor([&] { return wizard.isNull(); }));
  EXPECT_EQ(DescriptorsOn(slave), simulatorsOwn);
}

}  // namespace
}  // namespace cv::test
