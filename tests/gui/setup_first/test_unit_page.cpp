// The unit page against the simulated unit: the start values, the identity after a connection
// over a pseudo-terminal and over loopback TCP, the lost-unit texts and the boxes filled again
// when the unit is back, renaming and setting the clock end to end, and the port choice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <algorithm>

#include "SetupRun.h"
#include "ui/connection/TcpIpConnectionDlg.h"
#include "ui/setup/SetupWizard.h"
#include "ui/setup/UnitNameText.h"

namespace cv::test {
namespace {

using P = gui::CSetupSub1;

// Pads a name with spaces to 16 characters, or cuts a longer one to 16; "Lobby" becomes "Lobby"
// followed by 11 spaces, as the unit stores it.
std::string Name16(std::string name) {
  name.resize(16, ' ');
  return name;
}

// True only when a connection dialog exists among the top-level widgets and is visible; a dialog
// that is closed but not yet destroyed counts as not shown.
bool DialogShown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (dynamic_cast<gui::CTcpIpConnectionDlg*>(w) && w->isVisible()) return true;
  return false;
}

TEST(UnitPage, StartsWithItsStartValuesAndEveryControlNamed) {
  CGuiHarness h;
  // No unit at all: the wizard scans a path where nothing answers.
  auto frame = std::unique_ptr<gui::CSetupMain>(gui::MakeSetupWizard(h.Context(), nullptr));
  frame->show();
  auto* page = static_cast<P*>(frame->Pages().at(0));
  ASSERT_TRUE(page->Created());
  const auto text = [&](int id) { return TextOf(page->Controls().Widget(id)); };
  EXPECT_EQ(text(P::kTitleId), "Step1 : Cable Connection");
  EXPECT_EQ(text(P::kDeviceNameId), "DEVICE NOT DETECTED");
  // All four version boxes read "NONE" before any unit has answered.
  for (int id : {P::kBootloaderId, P::kFirmwareId, P::kFpgaId, P::kReleaseDateId}) EXPECT_EQ(text(id), "NONE") << id;
  EXPECT_EQ(text(P::kClockId), "");
  EXPECT_EQ(text(P::kNewNameId), "");
  auto* port = page->Controls().Bind<QComboBox>(P::kPortId);
  ASSERT_EQ(port->count(), 2);
  EXPECT_EQ(port->itemText(0), "USB");
  EXPECT_EQ(port->itemText(1), "TCP/IP");
  EXPECT_EQ(port->currentText(), "USB");
  // "Next >" stays disabled while no unit has been found.
  EXPECT_FALSE(frame->Button(gui::CNewWizDialog::kNextId)->isEnabled());

  // Each control is looked up by its accessible name, so a control whose name is lost fails here
  // by name.
  for (const char* name : {"Port", "Reconnect (TCP/IP)", "Device Name", "Bootloader Version", "Firmware Version",
                           "FPGA Version", "Released Date", "Update", "Unit Time/Date", "New unit name", "Apply"}) {
    EXPECT_NE(FindByName(page, name), nullptr) << name;
  }
  // Tab goes from the port choice through the page to "Apply".
  frame->activateWindow();
  // Keyboard focus only moves inside the active window, so the walk with Tab would stop at once
  // without this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  port->setFocus();
  std::vector<QWidget*> reached;
  // At most 12 presses of Tab, ending early if focus leaves the application; only membership is
  // checked below, not the order of the controls.
  for (int i = 0; i < 12 && QApplication::focusWidget(); ++i) {
    reached.push_back(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  for (int id : {P::kPortId, P::kReconnectId, P::kUpdateId, P::kNewNameId, P::kApplyId}) {
    EXPECT_NE(std::find(reached.begin(), reached.end(), page->Controls().Widget(id)), reached.end()) << id;
  }

  // The rename box stops at 16 characters.
  auto* rename = page->Controls().Bind<QLineEdit>(P::kNewNameId);
  // 20 characters typed, of which the box keeps the first 16.
  TypeInto(rename, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(rename->text(), "ABCDEFGHIJKLMNOP");
}

TEST(UnitPage, TcpIpOpensTheConnectionDialogAndUsbNeverDoes) {
  CGuiHarness h;
  auto frame = std::unique_ptr<gui::CSetupMain>(gui::MakeSetupWizard(h.Context(), nullptr));
  frame->show();
  auto* page = static_cast<P*>(frame->Pages().at(0));
  auto* port = page->Controls().Bind<QComboBox>(P::kPortId);

  // Clicked while USB is the port choice; no dialog may appear.
  Click(page->Controls().Widget(P::kReconnectId));
  EXPECT_FALSE(DialogShown()) << "Reconnect does nothing while USB is chosen";

  // Position 1 is "TCP/IP"; choosing it must open the dialog without any other click.
  Choose(port, 1);
  auto* dialog = WaitForWindow<gui::CTcpIpConnectionDlg>();
  ASSERT_NE(dialog, nullptr) << "choosing TCP/IP opens the dialog at once";
  EXPECT_TRUE(dialog->Controls().Widget(gui::CTcpIpConnectionDlg::kPortId)->isEnabled()) << "the port is editable here";
  Click(dialog->Controls().Widget(gui::CTcpIpConnectionDlg::kCancelId));
  // The dialog counts as gone once it is hidden, before the next Reconnect is tested.
  ASSERT_TRUE(WaitFor([] { return !DialogShown(); }));

  Click(page->Controls().Widget(P::kReconnectId));
  ASSERT_NE(WaitForWindow<gui::CTcpIpConnectionDlg>(), nullptr) << "Reconnect opens it while TCP/IP is chosen";
  Click(WaitForWindow<gui::CTcpIpConnectionDlg>()->Controls().Widget(gui::CTcpIpConnectionDlg::kCancelId));
  ASSERT_TRUE(WaitFor([] { return !DialogShown(); }));

  // Going back to USB must neither open the dialog nor make Reconnect open it.
  Choose(port, 0);
  EXPECT_FALSE(DialogShown()) << "choosing USB never opens it";
  Click(page->Controls().Widget(P::kReconnectId));
  EXPECT_FALSE(DialogShown());
}

class UnitPageOverLink : public ::testing::TestWithParam<Transport> {};

TEST_P(UnitPageOverLink, ShowsTheIdentityTheLossAndTheUnitAgain) {
  CGuiHarness h;
  CUnitTrace trace;
  CSimUnit unit = MakeUnit(SimModel::kCV3200, trace);
  unit.SetUnitName("Lobby");
  unit.SetBootVersion("1.02");
  unit.SetAppVersion("3.40");
  unit.SetFpgaVersion("0.97");
  unit.SetReleaseDate("2024-11-05");
  unit.SetClock({3, 2025, 3, 12, 9, 41, 7});
  CSetupRun run(h, GetParam(), std::move(unit));
  run.Connect();
  ASSERT_TRUE(run.WaitConnected());

  // The name box shows the device name, a colon, and the name padded to 16 as the unit holds it.
  EXPECT_EQ(run.Box(P::kDeviceNameId), "ZN-CV3200:" + QString::fromStdString(Name16("Lobby")));
  EXPECT_EQ(run.Box(P::kBootloaderId), "Ver1.02");
  EXPECT_EQ(run.Box(P::kFirmwareId), "Ver3.40");
  EXPECT_EQ(run.Box(P::kFpgaId), "Ver0.97");
  EXPECT_EQ(run.Box(P::kReleaseDateId), "2024-11-05");
  // The expected text is the one the simulated unit produces for its own clock, taken through
  // run.Unit.
  EXPECT_EQ(run.Box(P::kClockId), QString::fromStdString(run.Unit([](CSimUnit& u) { return u.ClockText(); })));
  EXPECT_EQ(run.Box(P::kNewNameId), "Lobby");
  EXPECT_EQ(run.Frame().StatusText(), "Connected Successfully!!!");
  const QString place = GetParam() == Transport::kPty
                            ? "Unit found on " + QString::fromStdString(run.Server().Path())
                            : "Unit found at 127.0.0.1:" + QString::number(run.Server().Port());
  EXPECT_EQ(run.Box(P::kPlaceId), place);
  EXPECT_EQ(run.Box(P::kModeId), "") << "the application is the usual case, not remarked on";

  // The unit is pulled: the page says so; the boot loader version and the clock stay.
  run.Server().Stop();
  // The name box is the first to show the loss; the other boxes are checked only after it does.
  ASSERT_TRUE(WaitFor([&] { return run.Box(P::kDeviceNameId) == "DISCONNECTED"; }));
  EXPECT_EQ(run.Box(P::kBootloaderId), "Ver1.02");
  // The firmware, FPGA and release-date boxes spell "LOST", "LOST", "SIGNAL" between them, while
  // the boot loader box keeps its last value.
  EXPECT_EQ(run.Box(P::kFirmwareId), "LOST");
  EXPECT_EQ(run.Box(P::kFpgaId), "LOST");
  EXPECT_EQ(run.Box(P::kReleaseDateId), "SIGNAL");
  // Only the first 15 characters, "Date " plus the ten-character date, are compared, so the time
  // part can differ.
  EXPECT_EQ(run.Box(P::kClockId).left(15), "Date 2025-03-12");
  EXPECT_FALSE(run.Frame().Button(gui::CNewWizDialog::kNextId)->isEnabled());

  // Back with new firmware: found again (over TCP/IP the user reconnects) and shown anew.
  run.Unit([](CSimUnit& u) {
    u.SetAppVersion("3.41");
    u.SetReleaseDate("2025-01-20");
    u.SetClock({4, 2025, 3, 13, 10, 0, 0});
  });
  std::string error;
  // Restarts the same server; the error text is printed if it fails to start.
  ASSERT_TRUE(run.Server().Start(&error)) << error;
  run.Connect();
  // The clock is the last value read after a connection.
  ASSERT_TRUE(WaitFor([&] { return run.Box(P::kClockId).startsWith("Date 2025-03-13"); }));
  // These checks need no wait of their own, because they are read before the clock, which the wait
  // above already saw.
  EXPECT_EQ(run.Box(P::kDeviceNameId), "ZN-CV3200:" + QString::fromStdString(Name16("Lobby")));
  // The boot loader version did not change on the unit, so "Ver1.02" is expected again.
  EXPECT_EQ(run.Box(P::kBootloaderId), "Ver1.02");
  EXPECT_EQ(run.Box(P::kFirmwareId), "Ver3.41");
  EXPECT_EQ(run.Box(P::kFpgaId), "Ver0.97");
  EXPECT_EQ(run.Box(P::kReleaseDateId), "2025-01-20");
  EXPECT_TRUE(run.WaitConnected());
}

// A unit left in its boot loader by an update that failed answers the same reads; the page says
// which program answered.
TEST_P(UnitPageOverLink, SaysSoWhenTheBootLoaderAnswers) {
  CGuiHarness h;
  CUnitTrace trace;
  CSimUnit unit = MakeUnit(SimModel::kCV3200, trace);
  unit.SetMode(SimMode::kBootLoader);
  CSetupRun run(h, GetParam(), std::move(unit));
  run.Connect();
  // On failure the message shows both the mode box and the frame's status line, to tell a wrong
  // text from a connection that never happened.
  ASSERT_TRUE(WaitFor([&] { return run.Box(P::kModeId) == "Boot loader running"; }))
      << run.Box(P::kModeId).toStdString() << " / " << run.Frame().StatusText().toStdString();
  EXPECT_TRUE(run.Control(P::kModeId)->isVisible());
}

// With no unit attached, after the engine's ten seconds of scanning the page gives the port
// doctor's reason in one line, and "Details..." its whole report.
TEST(UnitPage, SaysWhyNoUnitIsFoundAndShowsTheDoctorsReport) {
  CGuiHarness h;
  auto frame = std::unique_ptr<gui::CSetupMain>(gui::MakeSetupWizard(h.Context(), nullptr));
  frame->show();
  auto* page = static_cast<P*>(frame->Pages().at(0));
  QWidget* hint = page->Controls().Widget(P::kHintId);
  QWidget* details = page->Controls().Widget(P::kDetailsId);
  EXPECT_FALSE(hint->isVisible());
  EXPECT_FALSE(details->isVisible());
  // Up to 60 seconds are allowed for the hint and "Details..." to appear together.
  ASSERT_TRUE(WaitFor([&] { return hint->isVisible() && details->isVisible(); }, 60000));
  EXPECT_EQ(TextOf(hint), "No serial port is present: check the USB cable and the unit's power");
  Click(details);
  // DetailsBox() is checked for null before its visibility, so the wait also works while no box
  // exists yet.
  ASSERT_TRUE(WaitFor([&] { return page->Hint()->DetailsBox() && page->Hint()->DetailsBox()->isVisible(); }));
  EXPECT_TRUE(page->Hint()->DetailsBox()->text().contains("No serial port of the unit's kind exists"))
      << page->Hint()->DetailsBox()->text().toStdString();
}

// Each parameterized test runs once over the pseudo-terminal and once over TCP, named "Pty" and
// "Tcp".
INSTANTIATE_TEST_SUITE_P(Links, UnitPageOverLink, ::testing::Values(Transport::kPty, Transport::kTcp),
                         [](const auto& p) { return p.param == Transport::kPty ? "Pty" : "Tcp"; });

struct RenameCase {
  const char* typed;
  const char* sent;  // the 16 characters between the angle brackets
};

TEST(UnitPage, RenamesTheUnitAndShowsTheNameReadBack) {
  // "Hall 2" is padded to 16 characters, a 19-character entry is cut to 16 by the box, and an
  // empty box still sends 16 spaces.
  const RenameCase cases[] = {
      {"Hall 2", "Hall 2          "},
      {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOP"},  // the box stops at 16
      {"", "                "},                     // an empty box is sent too
  };
  CGuiHarness h;
  CUnitTrace trace;
  CSimUnit unit = MakeUnit(SimModel::kCV3200, trace);
  unit.SetUnitName("Lobby");
  CSetupRun run(h, Transport::kPty, std::move(unit));
  ASSERT_TRUE(run.WaitConnected());
  for (const RenameCase& c : cases) {
    // Number of commands traced before this case, so that only this case's commands are checked.
    const std::size_t mark = trace.Commands().size();
    TypeInto(run.Control(P::kNewNameId), c.typed);
    Click(run.Control(P::kApplyId));
    const std::string expected = std::string("ZN-CV3200:") + c.sent;
    // Waits until the name box shows the name read back after the save, which ends this case's
    // exchange.
    ASSERT_TRUE(WaitFor([&] { return run.Box(P::kDeviceNameId).toStdString() == expected; })) << c.typed;
    const std::vector<std::string> sent = trace.CommandsFrom(mark);
    ASSERT_GE(sent.size(), 2u);
    // The save carries exactly the 16 characters between the angle brackets and is followed at
    // once by a read of the name.
    EXPECT_EQ(sent[0], std::string("(SaveUN<") + c.sent + ">)");
    EXPECT_EQ(sent[1], "(ReadUN)");
    EXPECT_EQ(run.Unit([](CSimUnit& u) { return u.UnitName(); }), c.sent);
    // The rename box shows the name with its trailing spaces removed; for the all-space case it is
    // left empty.
    QString shown = QString::fromLatin1(c.sent);
    while (shown.endsWith(' ')) shown.chop(1);
    EXPECT_EQ(run.Box(P::kNewNameId), shown);
  }
}

TEST(UnitPage, ShowsAUnitsControlBytesEscapedNeverRaw) {
  CGuiHarness h;
  CUnitTrace trace;
  CSimUnit unit = MakeUnit(SimModel::kCV3200, trace);
  // Control bytes and bytes above 0x7E in the name and in the version must be escaped on the page,
  // not passed through raw.
  unit.SetUnitName("\x1b[2J\x07Hall\x7f\xe9");
  unit.SetAppVersion("3.\x1b]0");
  CSetupRun run(h, Transport::kPty, std::move(unit));
  ASSERT_TRUE(run.WaitConnected());
  // Each such byte is shown as \x with two upper-case hex digits; the name is 11 bytes, so 5
  // spaces pad it to 16, while the version box is not padded.
  EXPECT_EQ(run.Box(P::kDeviceNameId).toStdString(), "ZN-CV3200:\\x1B[2J\\x07Hall\\x7F\\xE9" + std::string(5, ' '));
  EXPECT_EQ(run.Box(P::kFirmwareId).toStdString(), "Ver3.\\x1B]0");
}

TEST(UnitPage, RefusesANameThatCannotTravelInACommand) {
  CGuiHarness h;
  CUnitTrace trace;
  CSimUnit unit = MakeUnit(SimModel::kCV3200, trace);
  unit.SetUnitName("Lobby");
  CSetupRun run(h, Transport::kPty, std::move(unit));
  ASSERT_TRUE(run.WaitConnected());
  // A fixed clock, so the clock box after "Update" shows a known date.
  run.UnitPage().SetClockSource([] { return QDateTime({2025, 6, 2}, {8, 15, 30}); });
  // Both names contain characters that the name check refuses: parentheses in one, angle brackets
  // in the other.
  for (const char* name : {"Hall (A)", "<b>"}) {
    TypeInto(run.Control(P::kNewNameId), name);
    Click(run.Control(P::kApplyId));
  }
  // Each refusal raises its own message box, so the wait is for two.
  ASSERT_TRUE(WaitFor([&] { return h.MessageBoxes().size() >= 2; }));
  EXPECT_EQ(h.MessageBoxes().at(0), gui::kUnitNameRefused);
  // A request posted after the refusals goes through; nothing was sent before it.
  Click(run.Control(P::kUpdateId));
  ASSERT_TRUE(WaitFor([&] { return run.Box(P::kClockId).startsWith("Date 2025-06-02"); }));
  // Neither name was sent, either padded to 16 characters or in any other form.
  EXPECT_EQ(trace.Count("(SaveUN<Hall (A)        >)") + trace.Count("(SaveUN<<b>             >)"), 0u);
  for (const std::string& command : trace.Commands()) EXPECT_FALSE(command.starts_with("(SaveUN")) << command;
  // The unit still holds the name it had before.
  EXPECT_EQ(run.Unit([](CSimUnit& u) { return u.UnitName(); }), Name16("Lobby"));
}

// One clock setting: the local time given to the page, the bytes written, the two lines the unit
// received, and the start of the clock text read back.
struct ClockCase {
  QDateTime local;
  const char* written;   // the exact bytes the engine writes
  const char* dateLine;  // as the unit received them
  const char* timeLine;
  const char* shown;     // the unit's clock read back
};

TEST(UnitPage, SetsTheUnitClockFromThePcClock) {
  // Seconds are dropped: 14:05:37 is sent as 14:05:00 and 07:59:59 as 07:59:00, and the clock read
  // back shows ":00".
  const ClockCase cases[] = {
      {{{2025, 3, 9}, {14, 5, 37}}, "SETDATE[7.03-09-25]\r\nSETTIME[14:05:00]\r\n", "SETDATE[7.03-09-25]",
       "SETTIME[14:05:00]", "Date 2025-03-09 Sun 14:05:00"},
      {{{2009, 6, 1}, {7, 59, 59}}, "SETDATE[1.06-01-09]\r\nSETTIME[07:59:00]\r\n", "SETDATE[1.06-01-09]",
       "SETTIME[07:59:00]", "Date 2009-06-01 Mon 07:59:00"},
  };
  CGuiHarness h;
  CUnitTrace trace;
  CSetupRun run(h, Transport::kPty, MakeUnit(SimModel::kCV3200, trace));
  ASSERT_TRUE(run.WaitConnected());
  for (const ClockCase& c : cases) {
    run.UnitPage().SetClockSource([&c] { return c.local; });
    const std::size_t mark = trace.Commands().size();
    // Count of raw writes before the click; only writes after it are searched for the expected
    // bytes.
    const std::size_t written = run.Written().size();
    Click(run.Control(P::kUpdateId));
    ASSERT_TRUE(WaitFor([&] { return run.Box(P::kClockId).startsWith(c.shown); })) << c.written;
    const std::vector<std::string> sent = trace.CommandsFrom(mark);
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0], c.dateLine);
    EXPECT_EQ(sent[1], c.timeLine);
    // The two setting lines are followed by a read of the clock, which is what refreshes the box.
    EXPECT_EQ(sent[2], "GETRTC");
    ASSERT_GT(run.Written().size(), written);
    const auto& all = run.Written();
    // Both lines must appear together as one element of the writes, not split across separate
    // writes.
    EXPECT_NE(std::find(all.begin() + static_cast<std::ptrdiff_t>(written), all.end(), c.written), all.end());
    // 28 characters cover "Date 2025-03-09 Sun 14:05:00" exactly: 5 for "Date ", 10 for the date,
    // 4 for " Sun" and 9 for " 14:05:00".
    EXPECT_EQ(run.Unit([](CSimUnit& u) { return u.ClockText(); }).substr(0, 28), c.shown);
  }
}

}  // namespace
}  // namespace cv::test
