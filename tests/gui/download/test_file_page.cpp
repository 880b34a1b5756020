// The download wizard's first two pages against the simulated unit: the connection choice, the
// firmware file opened through the file dialog or reopened from the settings file, files that
// are refused with their reason, Auto Update from a loopback HTTPS server, and the question
// before a file made for another model is flashed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <ostream>
#include <filesystem>
#include <string>

#include "protocol/CommandTable.h"
#include "DownloadTestKit.h"
#include "WizardDriver.h"
#include "WizardFixtures.h"
#include "WizardSteps.h"
#include "support/SimReceived.h"
#include "files/TlsTestServer.h"
#include "msg/Messages.h"

namespace cv::test {
namespace {

using gui::CNewWizDialog;
using Sub1 = gui::CDownloadSub1;
using Sub2 = gui::CDownloadSub2;

// The device text pads the unit name to 16 characters: "Lobby rack" is 10 characters plus 6
// spaces, and "Hall" further down is 4 plus 12. The trailing spaces are part of the expected text.
const QString kDevice = "ZN-CV3200:Lobby rack      ";

// The unit starts in its boot loader, so the wizard has no application to leave. The default model
// matches kDevice, which every test here waits for on page 1.
CSimUnit BootLoaderUnit(SimModel model = SimModel::kCV3200) {
  CSimUnit unit(model, SimMode::kBootLoader);
  unit.SetUnitName("Lobby rack");
  return unit;
}

// The names a screen reader gives each control that Tab reaches, in Tab order from the page's
// first one; empty names show as "?".
std::vector<std::string> TabNames(const QWidget* page) {
  // Walks Qt's focus chain from the page itself, so the order is the one Tab follows. It stops
  // when the chain comes back to the page.
  std::vector<std::string> names;
  QWidget* first = nullptr;
  for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
    // Leaves out widgets outside the page, widgets that Tab does not stop at, and widgets that are
    // hidden while the page shows. These would otherwise add names the user never reaches.
    if (!page->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(page)) continue;
    // A chain that cycles without passing the page again would loop forever; meeting the first
    // kept widget a second time ends the walk.
    if (w == first) break;
    if (!first) first = w;
    // The address control's four fields are reached through it.
    if (qobject_cast<QLineEdit*>(w) && w->parentWidget() != page) continue;
    names.push_back(SpokenName(w).isEmpty() ? "?" : Std(SpokenName(w)));
  }
  return names;
}

TEST(ConnectionPage, ShowsTheUnitFoundAndFollowsTheChosenPort) {
  CGuiHarness h;
  QuietSettings(h);
  auto unit = h.StartPtyUnit(BootLoaderUnit());
  ASSERT_TRUE(unit);
  CWizardDriver w(h);
  auto* port = w.Page1()->Controls().Bind<QComboBox>(Sub1::kPortId);
  ASSERT_NE(port, nullptr);
  // The order of the two items matters: the key presses below move from USB to TCP/IP with Down
  // and back with Up.
  EXPECT_EQ(port->count(), 2);
  EXPECT_EQ(port->itemText(0), "USB");
  EXPECT_EQ(port->itemText(1), "TCP/IP");
  EXPECT_EQ(port->currentText(), "USB");
  EXPECT_EQ(TextOf(w.Page1()->Controls().Widget(Sub1::kTitleId)), "Step1 : Cable Connection");
  EXPECT_EQ(TabNames(w.Page1()),
            (std::vector<std::string>{"Port", "Reconnect (TCP/IP)", "Device Name", "Bootloader Version"}));
  ASSERT_TRUE(UnitFound(w, kDevice));
  EXPECT_EQ(TextOf(w.Page1()->Controls().Widget(Sub1::kBootVersionId)), "Ver1.02");

  // TCP/IP chosen and the dialog closed without connecting: the engine now waits for a
  // connection, and the unit on the serial port counts as lost.
  QTest::keyClick(port, Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] { return w.Page1()->ConnectionDialog() != nullptr; }));
  // Closes the dialog by a click on its control with id 2, without connecting. The engine then
  // gives up the serial unit.
  QTest::mouseClick(qobject_cast<QPushButton*>(w.Page1()->ConnectionDialog()->Controls().Widget(2)), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return w.Page1()->ConnectionDialog() == nullptr; }));
  ASSERT_TRUE(WaitFor([&] { return DeviceText(w) == "DISCONNECTED"; }));
  EXPECT_EQ(TextOf(w.Page1()->Controls().Widget(Sub1::kBootVersionId)), "LOST");
  EXPECT_FALSE(w.Enabled(CNewWizDialog::kNextId));

  // "Reconnect (TCP/IP)" opens the dialog again while TCP/IP is chosen.
  QTest::mouseClick(w.Page1()->Controls().Bind<QPushButton>(Sub1::kReconnectId), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return w.Page1()->ConnectionDialog() != nullptr; }));
  // Escape is a second way to close the dialog, and it also leaves the wizard unconnected.
  QTest::keyClick(w.Page1()->ConnectionDialog(), Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([&] { return w.Page1()->ConnectionDialog() == nullptr; }));

  // Back to USB: the scan starts again and finds the unit.
  QTest::keyClick(port, Qt::Key_Up);
  EXPECT_EQ(port->currentText(), "USB");
  EXPECT_TRUE(UnitFound(w, kDevice));
  // With USB chosen, Reconnect does nothing.
  QTest::mouseClick(w.Page1()->Controls().Bind<QPushButton>(Sub1::kReconnectId), Qt::LeftButton);
  // This is checked at once, without waiting, right after the click.
  EXPECT_EQ(w.Page1()->ConnectionDialog(), nullptr);
}

TEST(ConnectionPage, SwitchingToTcpIpLeavesTheSerialUnitAloneAndIdentifiesTheTcpUnit) {
  CGuiHarness h;
  QuietSettings(h);
  // The address is stored before the wizard is built, so the connection dialog offers the loopback
  // address where the TCP unit listens.
  SettingsRecord record = h.Context().settings.Read();
  const std::uint8_t loopback[4] = {127, 0, 0, 1};
  std::copy(loopback, loopback + 4, record.ipAddress);
  h.Context().settings.Write(record);
  auto serial = h.StartPtyUnit(BootLoaderUnit());
  ASSERT_TRUE(serial);
  CSimUnit other(SimModel::kCV3100, SimMode::kBootLoader);
  other.SetUnitName("Hall");
  std::string skip;
  // Empty options are enough, since StartUnitOnPort23 sets the transport and port itself.
  auto tcp = StartUnitOnPort23(std::move(other), {}, &skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_TRUE(tcp);

  CWizardDriver w(h);
  ASSERT_TRUE(UnitFound(w, kDevice));
  // The serial unit's received commands are counted once it has been found. This count is the
  // baseline for the check after the switch to TCP/IP.
  const std::size_t before = ReceivedBy(*serial).size();
  ASSERT_TRUE(ConnectOverTcpIp(w));
  ASSERT_TRUE(UnitFound(w, "ZN-CV3100:Hall            "));

  // At most the identity probe that was on its way when TCP/IP was chosen: the engine talks to
  // the serial unit no more while the dialog is open, nor after.
  EXPECT_LE(ReceivedBy(*serial).size(), before + 1);
  const std::vector<std::string> conversation = ReceivedBy(*tcp);
  ASSERT_GE(conversation.size(), 2u);
  // The TCP unit's conversation must begin with the open sequence and then "(OpenIP)". The
  // received entry gets a newline appended before it is compared with kSequenceOpen.
  EXPECT_EQ(conversation[0] + "\n", std::string(kSequenceOpen));
  EXPECT_EQ(conversation[1], "(OpenIP)");
  w.Press(CNewWizDialog::kCancelId);
}

// All three runs share one harness and so one settings file. This is how the first run's choice
// reaches the later ones.
TEST(FilePage, TheLastFileOpenedIsReopenedOnTheNextRunAndAMissingOneIsReported) {
  CGuiHarness h;
  QuietSettings(h);
  auto unit = h.StartPtyUnit(BootLoaderUnit());
  ASSERT_TRUE(unit);
  const std::string file = WriteFirmware(h, "chosen.znf", "ZN-CV3200", "2.03", "2020-01-31", TestImage(300));
  {
    CWizardDriver w(h);
    ASSERT_TRUE(UnitFound(w, kDevice));
    ASSERT_TRUE(OnFilePageWith(w, file));
    EXPECT_EQ(TextOf(w.Page2()->Controls().Widget(Sub2::kTitleId)), "Step2 : Firmware File Open");
    EXPECT_EQ(TabNames(w.Page2()),
              (std::vector<std::string>{"Device Name", "Firmware Version", "Released Date", "Firmware file", "Open",
                                        "Auto Update", "Auto Update status", "Device Name", "Firmware Version",
                                        "Released Date"}));
    // The path is saved as soon as page 2 has taken the file. The check does not wait for Cancel
    // or for a transfer.
    const SettingsRecord saved = h.Context().settings.Read();
    EXPECT_EQ(saved.pathValid, 1);
    EXPECT_EQ(saved.FirmwarePath(), file);
    w.Press(CNewWizDialog::kCancelId);
  }
  {
    // Reopened without any action, as soon as page 2 appears.
    CWizardDriver w(h);
    ASSERT_TRUE(UnitFound(w, kDevice));
    // The empty name makes OnFilePageWith skip the file dialog. Whatever page 2 shows must
    // therefore come from the settings.
    ASSERT_TRUE(OnFilePageWith(w, ""));
    EXPECT_EQ(Page2Text(w, Sub2::kPathId), QString::fromStdString(file));
    EXPECT_EQ(Page2Text(w, Sub2::kFileDeviceId), "ZN-CV3200");
    EXPECT_EQ(Page2Text(w, Sub2::kFileVersionId), "2.03");
    EXPECT_EQ(Page2Text(w, Sub2::kFileDateId), "2020-01-31");
    EXPECT_FALSE(w.Page2()->Controls().Bind<QCheckBox>(Sub2::kAutoUpdateId)->isChecked());
    w.Press(CNewWizDialog::kCancelId);
  }
  // The settings still name the file, so the third run tries to reopen a path that no longer
  // exists.
  std::filesystem::remove(file);
  CWizardDriver w(h);
  ASSERT_TRUE(UnitFound(w, kDevice));
  // Next is pressed directly, not through OnFilePageWith, because that helper waits for Next to
  // become enabled. Without an image, Next never does.
  w.Press(CNewWizDialog::kNextId);
  ASSERT_TRUE(WaitFor([&] { return !h.MessageBoxes().empty(); }));
  EXPECT_EQ(h.MessageBoxes(), std::vector<std::string>{"File Not found"});
  for (int id : {Sub2::kFileDeviceId, Sub2::kFileVersionId, Sub2::kFileDateId}) EXPECT_EQ(Page2Text(w, id), "NONE");
  EXPECT_EQ(Page2Text(w, Sub2::kPathId), "");
  // Waits until page 2 has read the unit's values. Next's disabled state is then checked after
  // page 2 has settled, not before.
  ASSERT_TRUE(WaitFor([&] { return !Page2Text(w, Sub2::kUnitDateId).isEmpty(); }));
  EXPECT_FALSE(w.Enabled(CNewWizDialog::kNextId)) << "no image, so no way on";
}

TEST(FilePage, ReadsTheFileOffTheUiThreadAndWaitsForItBeforeGoingOn) {
  CGuiHarness h;
  QuietSettings(h);
  auto unit = h.StartPtyUnit(BootLoaderUnit());
  ASSERT_TRUE(unit);
  const std::string first = WriteFirmware(h, "first.znf", "ZN-CV3200", "2.03", "2020-01-31", TestImage(300));
  const std::string slow = WriteFirmware(h, "slow.znf", "ZN-CV3200", "2.04", "2020-02-29", TestImage(300));

  // The second file reads as slowly as one on a hung mount, until the test lets it go.
  std::promise<void> gate;
  // The future is shared so the reader can wait on it while the test thread keeps the promise to
  // open the gate later.
  std::shared_future<void> released = gate.get_future().share();
  std::atomic<bool> entered{false};
  std::thread::id readerThread;
  CWizardDriver w(h);
  // The reader is installed before page 2 is used. Only the slow file waits at the gate; the first
  // file is read at once.
  w.Page2()->SetFileReader([&](const std::string& path) {
    if (path == slow) {
      readerThread = std::this_thread::get_id();
      entered = true;
      released.wait();
    }
    return ReadFirmwareFile(path);
  });
  ASSERT_TRUE(UnitFound(w, kDevice));
  ASSERT_TRUE(OnFilePageWith(w, first));
  ASSERT_EQ(Page2Text(w, Sub2::kFileVersionId), "2.03");

  ASSERT_TRUE(w.OpenFile(slow));
  // The window goes on turning its event loop while the read hangs.
  ASSERT_TRUE(WaitFor([&] { return entered.load(); }));
  // The read runs on a thread other than the test's, which is the one driving the window's event
  // loop.
  EXPECT_NE(readerThread, std::this_thread::get_id());
  EXPECT_TRUE(w.Page2()->Reading());
  ASSERT_TRUE(w.Enabled(CNewWizDialog::kNextId)) << "the first file's image is still held";
  w.Press(CNewWizDialog::kNextId);
  // Next is refused while the new file is being read, even though an older image is still loaded.
  EXPECT_EQ(w.frame->ActivePage(), w.Page2()) << "no transfer of the old image while the chosen file is read";

  // Opening the gate lets the read finish. Page 2 then shows the new file's version, and the path
  // is saved.
  gate.set_value();
  ASSERT_TRUE(WaitFor([&] { return Page2Text(w, Sub2::kFileVersionId) == "2.04"; }));
  EXPECT_EQ(Page2Text(w, Sub2::kPathId), QString::fromStdString(slow));
  EXPECT_FALSE(w.Page2()->Reading());
  EXPECT_EQ(h.Context().settings.Read().FirmwarePath(), slow) << "remembered once it proved usable";
  w.Press(CNewWizDialog::kCancelId);
}

TEST(FilePage, AFifoStoredInTheSettingsFileIsRefusedWithoutFreezingTheWindow) {
  CGuiHarness h;
  QuietSettings(h);
  auto unit = h.StartPtyUnit(BootLoaderUnit());
  ASSERT_TRUE(unit);
  const std::string fifo = (h.Dir() / "pipe.znf").string();
  // Opening a FIFO for reading blocks until some writer opens it. A plain open of this path would
  // hang, which is why the refusal must come before any read.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  SettingsRecord record = h.Context().settings.Read();
  // SetFirmwarePath can reject a path, so its result is checked. Setting pathValid to 1 makes page
  // 2 reopen the path on its own, as the previous test showed.
  ASSERT_TRUE(record.SetFirmwarePath(fifo));
  record.pathValid = 1;
  h.Context().settings.Write(record);
  CWizardDriver w(h);
  ASSERT_TRUE(UnitFound(w, kDevice));
  w.Press(CNewWizDialog::kNextId);
  ASSERT_TRUE(WaitFor([&] { return !h.MessageBoxes().empty(); }));
  EXPECT_NE(h.MessageBoxes().front().find("not a regular file"), std::string::npos) << h.MessageBoxes().front();
  EXPECT_EQ(Page2Text(w, Sub2::kFileVersionId), "NONE");
  w.Press(CNewWizDialog::kCancelId);
}

TEST(FilePage, UncheckingAutoUpdateNeverWaitsForAFetchThatHangs) {
  CGuiHarness h;
  // The second argument starts the run with Auto Update checked, as the test further down confirms
  // by reading the box.
  QuietSettings(h, true);
  auto unit = h.StartPtyUnit(BootLoaderUnit());
  ASSERT_TRUE(unit);
  // A fetch stuck where no cancel reaches it, as in a name lookup that hangs.
  std::promise<void> gate;
  std::shared_future<void> released = gate.get_future().share();
  std::atomic<bool> fetching{false}, ended{false};
  CWizardDriver w(h);
  // The fetch is replaced by one that blocks on the gate and ignores everything it is given. No
  // cancel can reach it.
  w.Page2()->SetFirmwareFetch([&](CWebGrab&, const std::string&, const FirmwareModel&, StatusSink) {
    fetching = true;
    released.wait();
    ended = true;
    return FirmwareDownload{};
  });
  ASSERT_TRUE(UnitFound(w, kDevice));
  w.Press(CNewWizDialog::kNextId);
  ASSERT_TRUE(WaitFor([&] { return fetching.load(); }));
  // Opened a while later from another thread: if unchecking waited for the fetch, it would
  // come back only after the gate opened.
  std::thread opener([&gate] {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    gate.set_value();
  });
  QTest::mouseClick(w.Page2()->Controls().Bind<QCheckBox>(Sub2::kAutoUpdateId), Qt::LeftButton);
  EXPECT_FALSE(ended.load()) << "unchecking Auto Update waited for the hung fetch";
  EXPECT_FALSE(w.Page2()->Fetching());
  EXPECT_EQ(h.Context().settings.Read().autoUpdate, 0);
  opener.join();
  ASSERT_TRUE(WaitFor([&] { return ended.load(); }));
  // Gives queued events 100 ms to run, so a late result from the abandoned fetch would have
  // reached the page before the check.
  WaitFor([] { return false; }, 100);
  EXPECT_EQ(Page2Text(w, Sub2::kFileVersionId), "NONE") << "the abandoned fetch's outcome is dropped";
  w.Press(CNewWizDialog::kCancelId);
}

// A valid file's bytes with a byte of the header replaced.
std::vector<std::uint8_t> WithHeaderByte(std::size_t offset, std::uint8_t value) {
  // A valid 300-byte file is built first, so each case breaks only the one byte it names.
  auto header = MakeFirmwareHeader("ZN-CV3200", "2.03", "2020-01-31", 300);
  auto bytes = EncodeFirmwareFile(*header, TestImage(300));
  bytes[offset] = value;
  return bytes;
}

std::vector<std::uint8_t> Truncated() {
  // The header announces 600 image bytes, but only 300 follow it. This gives the "300 of the 600
  // image bytes" reason.
  auto header = MakeFirmwareHeader("ZN-CV3200", "2.03", "2020-01-31", 600);
  auto bytes = EncodeFirmwareFile(*header, TestImage(600));
  bytes.resize(kFirmwareHeaderSize + 300);
  return bytes;
}

std::vector<std::uint8_t> WithoutImage() {
  // A header that declares an image length of zero, with no image bytes after it.
  auto header = MakeFirmwareHeader("ZN-CV3200", "2.03", "2020-01-31", 0);
  return EncodeFirmwareFile(*header, {});
}

struct RefusedCase {
  const char* name;
  // A plain function pointer, so the captureless lambdas in the case list convert to it.
  std::vector<std::uint8_t> (*bytes)();
  const char* reason;  // part of what the message box says
};
// Shown by name in test listings.
inline void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }


class RefusedFile : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedFile, IsNotTakenAndTheMessageSaysWhy) {
  CGuiHarness h;
  QuietSettings(h);
  auto unit = h.StartPtyUnit(BootLoaderUnit());
  ASSERT_TRUE(unit);
  const std::string path = WriteBytes(h, "refused.znf", GetParam().bytes());
  CWizardDriver w(h);
  ASSERT_TRUE(UnitFound(w, kDevice));
  // Page 2 is entered with Next and the file is opened there. OnFilePageWith cannot be used,
  // because it waits for a Next that a refused file keeps disabled.
  w.Press(CNewWizDialog::kNextId);
  ASSERT_TRUE(w.OpenFile(path));
  ASSERT_TRUE(WaitFor([&] { return !h.MessageBoxes().empty(); }));
  // Exactly one message box is expected, so a file refused twice, or refused with a second
  // message, fails the test.
  ASSERT_EQ(h.MessageBoxes().size(), 1u);
  EXPECT_NE(h.MessageBoxes()[0].find(GetParam().reason), std::string::npos) << h.MessageBoxes()[0];
  EXPECT_NE(h.MessageBoxes()[0].find(path), std::string::npos) << "the message names the file";
  for (int id : {Sub2::kFileDeviceId, Sub2::kFileVersionId, Sub2::kFileDateId}) EXPECT_EQ(Page2Text(w, id), "NONE");
  EXPECT_EQ(Page2Text(w, Sub2::kPathId), "");
  // The settings must not mark the refused file for reopening on the next run.
  EXPECT_EQ(h.Context().settings.Read().pathValid, 0) << "a refused file is not remembered";
  ASSERT_TRUE(WaitFor([&] { return !Page2Text(w, Sub2::kUnitDateId).isEmpty(); }));
  EXPECT_FALSE(w.Enabled(CNewWizDialog::kNextId));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFile,
    ::testing::Values(RefusedCase{"BracketInVersion", [] { return WithHeaderByte(18, '('); }, "'('"},
                      RefusedCase{"AngleInDate", [] { return WithHeaderByte(25, '>'); }, "'>'"},
                      RefusedCase{"ControlCharacterInDate", [] { return WithHeaderByte(26, 0x07); }, "0x07"},
                      RefusedCase{"VersionFillingItsField", [] { return WithHeaderByte(21, '9'); }, "version"},
                      RefusedCase{"Truncated", Truncated, "300 of the 600 image bytes"},
                      RefusedCase{"NoImage", WithoutImage, "no firmware image"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(FilePage, AFileForAnotherModelIsFlashedOnlyWhenTheUserSaysSo) {
  CGuiHarness h;
  QuietSettings(h);
  auto unit = h.StartPtyUnit(BootLoaderUnit(SimModel::kCV3200));
  ASSERT_TRUE(unit);
  // The file names model ZN-CV3100 while the unit is a ZN-CV3200. The mismatch is what brings up
  // the question.
  const std::string file = WriteFirmware(h, "other.znf", "ZN-CV3100", "2.03", "2020-01-31", TestImage(300));
  CWizardDriver w(h);
  ASSERT_TRUE(UnitFound(w, kDevice));
  ASSERT_TRUE(OnFilePageWith(w, file));

  w.Press(CNewWizDialog::kNextId);
  ASSERT_TRUE(WaitFor([&] { return w.Page2()->ModelQuestion() && w.Page2()->ModelQuestion()->isVisible(); }));
  QMessageBox* box = w.Page2()->ModelQuestion();
  EXPECT_TRUE(box->text().contains("ZN-CV3100")) << Std(box->text());
  EXPECT_TRUE(box->text().contains("ZN-CV3200")) << Std(box->text());
  ASSERT_NE(box->defaultButton(), nullptr);
  EXPECT_EQ(box->defaultButton()->text(), "Don't Flash");
  // Return takes the default answer, "Don't Flash", as a user pressing Enter would.
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return w.Page2()->ModelQuestion() == nullptr; }));
  EXPECT_FALSE(w.Page3()->Created()) << "the default answer does not flash";
  EXPECT_TRUE(w.Page2()->isVisible());
  // The unit has received no block, so the refusal happened before any transfer started.
  unit->WithUnit([](CSimUnit& u) { EXPECT_EQ(u.BlocksReceived(), 0); });

  w.Press(CNewWizDialog::kNextId);
  ASSERT_TRUE(WaitFor([&] { return w.Page2()->ModelQuestion() && w.Page2()->ModelQuestion()->isVisible(); }));
  QPushButton* flash = nullptr;
  // The button is found by its text, because only the default button is reachable directly.
  for (QAbstractButton* b : w.Page2()->ModelQuestion()->buttons())
    if (b->text() == "Flash Anyway") flash = qobject_cast<QPushButton*>(b);
  ASSERT_NE(flash, nullptr);
  QTest::mouseClick(flash, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return w.Page3()->Created() && RunEnded(w); }, 60000));
  EXPECT_TRUE(w.Log().contains("Firmware Download Completed!!!")) << Std(w.Log());
  unit->WithUnit([](CSimUnit& u) { EXPECT_EQ(u.StoredVersion(), "2.03"); });
}

TEST(FilePage, AutoUpdateFetchesTheModelsFileFromTheServerAndRetriesUntilItIsThere) {
  // The loopback HTTPS server needs the openssl command-line tool, so without it the test is
  // skipped.
  if (!CTlsTestServer::Available()) GTEST_SKIP() << "the openssl tool is not installed";
  CTlsTestServer server;
  ASSERT_TRUE(server.Start()) << server.Error();
  CGuiHarness h;
  QuietSettings(h, true);
  // The harness is pointed at the loopback server and its certificate. The fetch can then reach
  // the server and trust it.
  h.Context().firmwareServer = server.Url();
  h.Context().caFile = server.CertificateFile().string();
  auto unit = h.StartPtyUnit(BootLoaderUnit(SimModel::kCV3200));
  ASSERT_TRUE(unit);

  CWizardDriver w(h);
  ASSERT_TRUE(UnitFound(w, kDevice));
  w.Press(CNewWizDialog::kNextId);
  EXPECT_TRUE(w.Page2()->Controls().Bind<QCheckBox>(Sub2::kAutoUpdateId)->isChecked());
  // Nothing on the server yet: the answer is not a firmware file.
  ASSERT_TRUE(WaitFor([&] { return Page2Text(w, Sub2::kFetchStatusId) == "The file was not found"; }, 60000))
      << Std(Page2Text(w, Sub2::kFetchStatusId));
  EXPECT_EQ(Page2Text(w, Sub2::kFileDeviceId), "NONE");

  // The file appears; the next try, 10 s later, takes it.
  const auto image = TestImage(700);
  // The folder and file name here must match the path the fetch asks for. The expected path shown
  // further down spells out that same path.
  const auto folder = server.Root() / "downloads" / "zn-CV3200";
  std::filesystem::create_directories(folder);
  // The date is written with slashes. It is carried through unchanged to page 2 and to the unit.
  WriteFirmwareFile(folder / "ZN-CV3200.znf", "ZN-CV3200", "2.10", "2024/05/17", image);
  ASSERT_TRUE(WaitFor([&] { return Page2Text(w, Sub2::kFetchStatusId) == "Download Successful"; }, 60000))
      << Std(Page2Text(w, Sub2::kFetchStatusId));
  EXPECT_EQ(Page2Text(w, Sub2::kPathId), QString::fromStdString(server.Url() + "/downloads/zn-CV3200/ZN-CV3200.znf"));
  EXPECT_EQ(Page2Text(w, Sub2::kFileDeviceId), "ZN-CV3200");
  EXPECT_EQ(Page2Text(w, Sub2::kFileVersionId), "2.10");
  EXPECT_EQ(Page2Text(w, Sub2::kFileDateId), "2024/05/17");
  // A downloaded file leaves pathValid at 0, so the next run does not try to reopen a URL as a
  // local file.
  EXPECT_EQ(h.Context().settings.Read().pathValid, 0) << "a download is not remembered as the last file";

  // The downloaded image is the one sent.
  ASSERT_TRUE(WaitFor([&] { return w.Enabled(CNewWizDialog::kNextId); }));
  ASSERT_TRUE(RunOnProgressPage(w));
  EXPECT_TRUE(w.Log().contains("Firmware Download Completed!!!")) << Std(w.Log());
  unit->WithUnit([&](CSimUnit& u) {
    EXPECT_EQ(u.Image(), Padded(image));
    EXPECT_EQ(u.StoredVersion(), "2.10");
    EXPECT_EQ(u.StoredDate(), "2024/05/17");
  });
}

TEST(FilePage, UncheckingAutoUpdateStopsFetchingAndIsSaved) {
  CGuiHarness h;
  QuietSettings(h, true);
  auto unit = h.StartPtyUnit(BootLoaderUnit(SimModel::kCV3200));
  ASSERT_TRUE(unit);
  CWizardDriver w(h);
  ASSERT_TRUE(UnitFound(w, kDevice));
  w.Press(CNewWizDialog::kNextId);
  auto* box = w.Page2()->Controls().Bind<QCheckBox>(Sub2::kAutoUpdateId);
  // Nothing answers on the quiet server: the fetch fails and would be tried again.
  ASSERT_TRUE(WaitFor([&] { return Page2Text(w, Sub2::kFetchStatusId) == "Download Unsuccessful"; }, 60000))
      << Std(Page2Text(w, Sub2::kFetchStatusId));
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(h.Context().settings.Read().autoUpdate, 0);
  // The status is cleared so that any later fetch would show up as new text.
  w.Page2()->Controls().Bind<QLineEdit>(Sub2::kFetchStatusId)->clear();
  // The retry would have come 10 s after the failure; nothing is fetched any more.
  EXPECT_FALSE(WaitFor([&] { return !Page2Text(w, Sub2::kFetchStatusId).isEmpty(); }, 12000));
  QTest::mouseClick(box, Qt::LeftButton);
  // Checking the box again is saved at once, and the fetching starts again.
  EXPECT_EQ(h.Context().settings.Read().autoUpdate, 1);
  EXPECT_TRUE(WaitFor([&] { return Page2Text(w, Sub2::kFetchStatusId) == "Download Unsuccessful"; }, 60000))
      << "checked again, it fetches again";
}

}  // namespace
}  // namespace cv::test
