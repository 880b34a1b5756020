// The TCP/IP connection dialog over a running download engine: its start values from the
// settings file, what it saves, the progress texts, connecting to the simulated unit on loopback
// TCP, cancelling an attempt that hangs, and the fixed port of the download wizard.
#include <gtest/gtest.h>

#include "gui/CaptionFit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <ostream>
#include <memory>
#include <vector>

#include "DownloadTestKit.h"
#include "StalledListener.h"
#include "ui/connection/TcpIpConnectionDlg.h"
#include "support/GuiHarness.h"
#include "ui/download/DownloadMain.h"

namespace cv::test {
namespace {

using Dlg = gui::CTcpIpConnectionDlg;

// A download frame (its engine running) with the dialog opened over it as a caller would.
class DialogRun {
 public:
  explicit DialogRun(CGuiHarness& h, bool portEditable) : m_frame(h.Context()) {
    m_frame.show();
    dialog = new Dlg(h.Context(), m_frame.Engine().Window(), &m_frame);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->SetPortEditable(portEditable);
    QObject::connect(dialog, &QDialog::finished, [this](int r) { result = r; });
    dialog->open();
  }

  QWidget* Control(int id) const { return dialog ? dialog->Controls().Widget(id) : nullptr; }
  QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(Control(id)); }
  QLineEdit* PortEdit() const { return qobject_cast<QLineEdit*>(Control(Dlg::kPortId)); }
  gui::CIpAddressCtrl* Address() const { return dialog->Controls().Bind<gui::CIpAddressCtrl>(Dlg::kAddressId); }
  QString Status() const { return TextOf(Control(Dlg::kStatusId)); }
  bool StatusShown() const { return Control(Dlg::kStatusId) && Control(Dlg::kStatusId)->isVisible(); }
  // The frame answers the registration with its link; Connect is usable from then on.
  bool Ready() const { return WaitFor([this] { return Button(Dlg::kConnectId)->isEnabled(); }); }
  bool Closed() const { return WaitFor([this] { return dialog.isNull(); }); }

  QPointer<Dlg> dialog;
  int result = -1;

 private:
  gui::CDownloadMain m_frame;
};

struct DefaultsCase {
  const char* name;
  bool portEditable;
};
// Shown by name in test listings.
inline void PrintTo(const DefaultsCase& c, std::ostream* os) { *os << c.name; }


class DialogDefaults : public ::testing::TestWithParam<DefaultsCase> {};

TEST_P(DialogDefaults, StartFromTheSettingsFileDefaults) {
  CGuiHarness h;
  ASSERT_FALSE(std::filesystem::exists(h.Context().settings.Path()));
  DialogRun run(h, GetParam().portEditable);
  ASSERT_TRUE(run.Ready());
  EXPECT_EQ(run.dialog->windowTitle(), "TCPIP Connection");
  EXPECT_EQ(run.Address()->Text(), "192.168.0.239");
  EXPECT_EQ(run.PortEdit()->text(), "23");
  EXPECT_EQ(run.PortEdit()->isEnabled(), GetParam().portEditable);
  EXPECT_FALSE(run.StatusShown()) << "the status appears with the first Connect";
  for (const char* name : {"IP Address", "Port", "Connect", "Cancel"}) {
    EXPECT_NE(FindByName(run.dialog, name), nullptr) << name;
  }

  Click(run.Button(Dlg::kCancelId));
  ASSERT_TRUE(run.Closed());
  EXPECT_EQ(run.result, Dlg::kCancelId);
}

INSTANTIATE_TEST_SUITE_P(Variants, DialogDefaults,
                         ::testing::Values(DefaultsCase{"DownloadWizard", false}, DefaultsCase{"SetupWizard", true}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(TcpIpDialog, ConnectsToTheUnitOnceAndClosesItselfAfterConnected) {
  CGuiHarness h;
  auto unit = h.StartTcpUnit(CSimUnit(SimModel::kCV3200, SimMode::kBootLoader));
  ASSERT_TRUE(unit);
  h.Context().settings.Write(SettingsWith({10, 1, 2, 3}, 4000));
  DialogRun run(h, true);
  ASSERT_TRUE(run.Ready());
  EXPECT_EQ(run.Address()->Text(), "10.1.2.3");
  EXPECT_EQ(run.PortEdit()->text(), "4000");

  TypeAddress(*run.Address(), {127, 0, 0, 1});
  run.PortEdit()->selectAll();
  QTest::keyClicks(run.PortEdit(), QString::number(unit->Port()));
  Click(run.Button(Dlg::kConnectId));
  EXPECT_TRUE(run.StatusShown());
  EXPECT_EQ(run.Status(), "Connecting.");
  EXPECT_FALSE(run.Button(Dlg::kConnectId)->isEnabled());
  // Pressed again at once, by mouse and by Enter: still one attempt.
  Click(run.Button(Dlg::kConnectId));
  QTest::keyClick(run.dialog, Qt::Key_Return);

  ASSERT_TRUE(WaitFor([&] { return run.Status() == "Connected"; }));
  EXPECT_TRUE(run.dialog) << "the dialog stays a second after Connected";
  EXPECT_FALSE(run.Button(Dlg::kCancelId)->isEnabled());
  run.dialog->reject();  // the close box, which must not drop the new connection either
  EXPECT_TRUE(run.dialog);
  ASSERT_TRUE(run.Closed());
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(unit->ConnectionCount(), 1);

  const SettingsRecord saved = h.Context().settings.Read();
  EXPECT_EQ(std::vector<int>(saved.ipAddress, saved.ipAddress + 4), (std::vector<int>{127, 0, 0, 1}));
  EXPECT_EQ(saved.port, unit->Port());
}

TEST(TcpIpDialog, ShowsTheProgressTextsInTurnAndCancelAbortsTheAttempt) {
  CGuiHarness h;
  CStalledListener stalled;
  ASSERT_NE(stalled.Port(), 0);
  h.Context().settings.Write(SettingsWith({127, 0, 0, 1}, stalled.Port()));
  DialogRun run(h, true);
  ASSERT_TRUE(run.Ready());
  Click(run.Button(Dlg::kConnectId));

  // The first press shows entry 0, each 500 ms tick the next but one, then in turn.
  const std::vector<std::string> expected = {"Connecting.",     "Connecting...", "Connecting....",
                                             "Connecting.....", "Connecting.",   "Connecting..",
                                             "Connecting..."};
  std::vector<std::string> seen = {Std(run.Status())};
  std::vector<std::string> cut;
  ASSERT_TRUE(WaitFor([&] {
    if (Std(run.Status()) != seen.back()) {
      seen.push_back(Std(run.Status()));
      for (const QString& line : gui::CutCaptions(*run.dialog)) cut.push_back(Std(line));
    }
    return seen.size() >= expected.size();
  }));
  EXPECT_EQ(seen, expected);
  // The status text sits in its 52 dialog units and every text of the turn shows whole there.
  const gui::CDialogUnits units(gui::DialogFont());
  EXPECT_EQ(run.dialog->Controls().Widget(Dlg::kStatusId)->width(), units.X(52));
  EXPECT_EQ(cut, std::vector<std::string>{});

  // Cancel while connecting aborts the attempt and keeps the dialog; the failure then shows.
  Click(run.Button(Dlg::kCancelId));
  EXPECT_TRUE(run.dialog);
  EXPECT_TRUE(run.Button(Dlg::kConnectId)->isEnabled());
  ASSERT_TRUE(WaitFor([&] { return run.Status() == "Disconnected"; }));
  EXPECT_TRUE(run.dialog);
  Click(run.Button(Dlg::kCancelId));
  ASSERT_TRUE(run.Closed());
  EXPECT_EQ(run.result, Dlg::kCancelId);
}

TEST(TcpIpDialog, InTheDownloadWizardThePortIs23AndTheSavedPortIsKept) {
  CGuiHarness h;
  h.Context().settings.Write(SettingsWith({127, 0, 0, 2}, 4000));
  DialogRun run(h, false);
  ASSERT_TRUE(run.Ready());
  EXPECT_EQ(run.Address()->Text(), "127.0.0.2");
  EXPECT_EQ(run.PortEdit()->text(), "23");
  EXPECT_FALSE(run.PortEdit()->isEnabled());

  // Nothing listens on this loopback address: the link's own failure path.
  TypeAddress(*run.Address(), {127, 0, 0, 3});
  Click(run.Button(Dlg::kConnectId));
  ASSERT_TRUE(WaitFor([&] { return run.Status() == "Disconnected"; }));
  EXPECT_FALSE(run.Button(Dlg::kConnectId)->isEnabled()) << "a failed attempt needs the dialog opened anew";
  const SettingsRecord saved = h.Context().settings.Read();
  EXPECT_EQ(std::vector<int>(saved.ipAddress, saved.ipAddress + 4), (std::vector<int>{127, 0, 0, 3}));
  EXPECT_EQ(saved.port, 4000);
  Click(run.Button(Dlg::kCancelId));
  ASSERT_TRUE(run.Closed());
}

struct PortCase {
  const char* typed;
  int saved;
};
// Shown by name in test listings.
inline void PrintTo(const PortCase& c, std::ostream* os) { *os << c.typed; }


class TypedPort : public ::testing::TestWithParam<PortCase> {};

TEST_P(TypedPort, OnlyTheLow16BitsOfTheLeadingDigitsCount) {
  CGuiHarness h;
  h.Context().settings.Write(SettingsWith({127, 0, 0, 3}, 4000));
  DialogRun run(h, true);
  ASSERT_TRUE(run.Ready());
  run.PortEdit()->selectAll();
  QTest::keyClick(run.PortEdit(), Qt::Key_Backspace);
  QTest::keyClicks(run.PortEdit(), GetParam().typed);
  Click(run.Button(Dlg::kConnectId));
  ASSERT_TRUE(WaitFor([&] { return run.Status() == "Disconnected"; }));
  EXPECT_EQ(h.Context().settings.Read().port, GetParam().saved);
}

INSTANTIATE_TEST_SUITE_P(Ports, TypedPort,
                         ::testing::Values(PortCase{"4001", 4001}, PortCase{"65559", 23}, PortCase{"99999", 34463},
                                           PortCase{"12ab", 12}, PortCase{"x1", 0}, PortCase{"1234567", 12345}));

}  // namespace
}  // namespace cv::test
