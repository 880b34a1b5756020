// "Save settings..." and "Load settings..." of the Device Setup wizard against the simulated
// unit: the saved file is what cvctl backup reads, a load lists exactly what differs and writes
// exactly that on "Okay", nothing on "Cancel" or when the file is refused.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ToolRunner.h"
#include "gui/NewWizPage.h"
#include "protocol/settings/SettingsDocument.h"
#include "setup_second/SetupBench.h"
#include "ui/setup/OutputLevelTab.h"
#include "ui/setup/SettingsChangesDlg.h"
#include "ui/setup/SettingsTransfer.h"
#include "ui/setup/SetupActiveSensor.h"
#include "ui/setup/SetupOutputTabs.h"
#include "ui/setup/SetupRS232.h"

namespace cv::test {
namespace {

// A unit with settings away from the simulated unit's defaults.
CSimUnit Configured() {
  // Each channel gets its own values so that a wrong channel index shows up in a diff. For
  // example, I/O 5 gets IR level 55, trigger level 38 and sensor {1, 5, 15, 25}, in the order
  // mode, ASV, ASA, TSM, since 5 % 4 = 1.
  CSimUnit u(SimModel::kCV3200);
  u.SetUnitName("Room 12");
  u.SetRs232ControlMode(2);
  u.SetRs232Properties({4, 0, 2, 1, 1});
  u.SetIrControlMode(1);
  for (int ch = 1; ch <= 8; ++ch) {
    u.SetOutputLevel(SimOutput::kIr, ch, 50 + ch);
    u.SetOutputLevel(SimOutput::kTrigger, ch, 33 + ch);
    u.SetSensor(ch, SimSensor{ch % 4, ch, 10 + ch, 20 + ch});
  }
  return u;
}

// Reads the whole file into a string; a file that cannot be opened gives an empty string.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Drops the "taken" entry so that two snapshots made at different moments compare equal; text that
// is not a JSON object gives an empty object.
QJsonObject WithoutTime(const std::string& json) {
  QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
  o.remove("taken");
  return o;
}

// Counts as writes only the commands that change the unit: "(Save…" and the "(App…" applies. Reads
// and probes such as "(OpenUB)" are left out.
bool IsWrite(const std::string& command) { return command.starts_with("(Save") || command.starts_with("(App"); }

class SettingsFilesTest : public ::testing::Test {
 protected:
  // The bench owns the simulated unit from construction, so each test starts connected to a unit
  // with the Configured() values.
  explicit SettingsFilesTest(CSimUnit unit = Configured()) : m_bench(std::move(unit)) {}

  gui::CNewWizPage* UnitPage() { return m_bench.Frame().Pages().at(0); }
  gui::CNewWizPage* TabPage() { return m_bench.Frame().Pages().at(1); }
  std::filesystem::path File(const char* name) { return m_bench.Harness().Dir() / name; }

  // Names the file in the file dialog that opens and presses its button.
  static bool ChooseFile(const std::filesystem::path& path, QDialogButtonBox::StandardButton button) {
    auto* dialog = WaitForWindow<QFileDialog>();
    if (!dialog) return false;
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!name || !buttons || !buttons->button(button)) return false;
    name->setText(QString::fromStdString(path.string()));
    QTest::mouseClick(buttons->button(button), Qt::LeftButton);
    return true;
  }

  // Saves through the tab page's menu; the document written.
  std::string SaveFromTabPage(const char* name) {
    // The context menu is opened at (2, 2) on the page. The returned text is read back from disk
    // even if an expectation above failed.
    EXPECT_TRUE(ChooseFromContextMenu(TabPage(), QPoint(2, 2), gui::kSaveSettingsText));
    EXPECT_TRUE(ChooseFile(File(name), QDialogButtonBox::Save));
    EXPECT_TRUE(WaitFor([&] { return m_bench.Frame().StatusText().startsWith("Settings saved to"); }))
        << m_bench.Frame().StatusText().toStdString();
    return ReadText(File(name));
  }

  // Loads the document; the changes dialog it opens, or null.
  gui::CSettingsChangesDlg* Load(const UnitSettings& settings) {
    // Writes the settings as JSON to load.json in the harness folder, then loads that file through
    // the menu. A refused file shows a message box instead of the dialog, so null comes back.
    const auto path = File("load.json");
    std::ofstream(path) << SettingsToJson(settings);
    EXPECT_TRUE(ChooseFromContextMenu(TabPage(), QPoint(2, 2), gui::kLoadSettingsText));
    EXPECT_TRUE(ChooseFile(path, QDialogButtonBox::Open));
    return WaitForWindow<gui::CSettingsChangesDlg>();
  }

  // Keeps the unit's received commands in arrival order, minus everything that is not a write.
  std::vector<std::string> Writes() const {
    auto all = m_bench.Received();
    all.erase(std::remove_if(all.begin(), all.end(), [](const std::string& c) { return !IsWrite(c); }), all.end());
    return all;
  }

  // What the unit holds now, as the wizard saves it.
  UnitSettings Saved(const char* name) {
    // Round-trips the unit's current state through the wizard's own save. If parsing fails, the
    // test fails and default settings come back so the caller can go on.
    std::string error;
    auto settings = SettingsFromJson(SaveFromTabPage(name), error);
    EXPECT_TRUE(settings) << error;
    return settings.value_or(UnitSettings{});
  }

  CSetupBench m_bench;
};

// Started from the unit page before the tabs were ever shown: the tabs come up and are read.
TEST_F(SettingsFilesTest, SavedFromTheUnitPageTheFileIsWhatCvctlBackupReads) {
  // An enabled "Next" marks the unit page as connected; the save is only tried after that.
  QPushButton* next = m_bench.Frame().Button(gui::CNewWizDialog::kNextId);
  ASSERT_TRUE(WaitFor([&] { return next->isEnabled(); }));
  ASSERT_TRUE(ChooseFromContextMenu(UnitPage(), QPoint(2, 2), gui::kSaveSettingsText));
  ASSERT_TRUE(ChooseFile(File("room12.json"), QDialogButtonBox::Save));
  ASSERT_TRUE(WaitFor([&] { return m_bench.Frame().StatusText() == "Settings saved to room12.json"; }))
      << m_bench.Frame().StatusText().toStdString();
  // Saving only reads from the unit.
  EXPECT_TRUE(Writes().empty());
  const std::string saved = ReadText(File("room12.json"));

  // The wizard lets the port go; cvctl reads the same unit.
  delete &m_bench.Frame();
  // The frame was deleted above, so the serial port is free and cvctl can open the same simulated
  // server.
  const ToolResult r = RunTool(CVCTL_PATH, {"--port", m_bench.Server().Path(), "--timeout", "5", "backup"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(WithoutTime(saved), WithoutTime(r.out)) << saved << "\n" << r.out;
  EXPECT_NE(saved.find("\"Room 12\""), std::string::npos) << saved;
}

TEST_F(SettingsFilesTest, LoadListsExactlyTheDifferencesAndWritesOnlyThoseOnOkay) {
  ASSERT_TRUE(m_bench.ToTabs());
  const UnitSettings before = Saved("before.json");
  UnitSettings wanted = before;
  // The indexes are zero-based: outputs[kOutputIr][2] is I/O 3 on the wire (IRO[3]), and
  // sensors[4] is I/O 5.
  wanted.line[0] = 2;                          // RS232 baud rate
  wanted.outputs[kOutputIr][2] = 95;           // I/O IR, I/O 3
  wanted.outputs[kOutputTrigger][7] = 35;      // I/O Trigger, I/O 8
  wanted.sensors[4] = {2, 7, 16, 29};          // I/O 5: Audio
  wanted.unitName = "Hall";                    // offered, not ticked
  wanted.ip = {10, 9, 8, 7};                   // offered, not ticked
  const auto expected = DiffSettings(before, wanted);
  // 1 baud + 1 IR + 1 trigger + 4 sensor (all four of I/O 5's values change from {1, 5, 15, 25}) +
  // name + IP = 9.
  ASSERT_EQ(expected.size(), 9u);  // the sensor's mode and its three references

  m_bench.ClearReceived();
  gui::CSettingsChangesDlg* dialog = Load(wanted);
  ASSERT_NE(dialog, nullptr) << m_bench.Frame().StatusText().toStdString() << " "
                             << (m_bench.Harness().MessageBoxes().empty() ? "" : m_bench.Harness().MessageBoxes().back());
  const QStringList lines = static_cast<QPlainTextEdit*>(dialog->Controls().Widget(gui::CSettingsChangesDlg::kListId))
                                ->toPlainText()
                                .split('\n');
  // One line per difference, in DiffSettings order, each starting "label: unit <old value>".
  ASSERT_EQ(lines.size(), 9) << lines.join('\n').toStdString();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(lines[static_cast<int>(i)].startsWith(QString::fromStdString(expected[i].label + ": unit " + expected[i].from)))
        << lines[static_cast<int>(i)].toStdString();
  }
  // Both the name box and the network box start unticked, so those two listed changes are not
  // written on "Okay".
  EXPECT_FALSE(dialog->WithName());
  EXPECT_FALSE(dialog->WithNetwork());
  // Opening the dialog alone sends nothing.
  EXPECT_TRUE(Writes().empty());

  QTest::mouseClick(static_cast<QPushButton*>(dialog->Controls().Widget(gui::CSettingsChangesDlg::kOkay)), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return m_bench.Frame().StatusText().startsWith("Settings written"); }))
      << m_bench.Frame().StatusText().toStdString();
  // Only R1 changed, yet all five RS232 properties go out, {2, 0, 2, 1, 1}, followed by the
  // "(AppMRP)" apply. Then come IR I/O 3 and trigger I/O 8. The sensor's values go out as ASV,
  // ASA, TSM and last SSM. No name or IP write appears, since those boxes are unticked.
  const std::vector<std::string> sent = {
      "(SaveR1<2>)", "(SaveR2<0>)", "(SaveR3<2>)", "(SaveR4<1>)", "(SaveR5<1>)", "(AppMRP)",
      "(SaveIRO[3]<095>)", "(SaveTRO[8]<035>)",
      "(SaveASV[5]<07>)", "(SaveASA[5]<16>)", "(SaveTSM[5]<29>)", "(SaveSSM[5]<02>)"};
  EXPECT_EQ(Writes(), sent);
  m_bench.Server().WithUnit([](CSimUnit& u) {
    EXPECT_EQ(u.Rs232Properties()[0], 2);
    EXPECT_EQ(u.OutputLevel(SimOutput::kIr, 3), 95);
    EXPECT_EQ(u.OutputLevel(SimOutput::kTrigger, 8), 35);
    EXPECT_EQ(u.Sensor(5).ssm, 2);
    // The name is unchanged: "Room 12" plus nine spaces makes 16 characters.
    EXPECT_EQ(u.UnitName(), "Room 12         ");
    return 0;
  });
  // The tabs show what was written, with their check marks.
  auto* rs232 = m_bench.Tab<gui::CSetupRS232>();
  EXPECT_EQ(static_cast<QComboBox*>(rs232->Controls().Widget(gui::CSetupRS232::kLineIds[0]))->currentIndex(), 2);
  EXPECT_TRUE(rs232->Controls().Widget(gui::CSetupRS232::kCheckIds[0])->isVisibleTo(rs232));
  auto* ir = m_bench.Tab<gui::CSetupIrTx>();
  // Slider index 2 is I/O 3. Its check mark shows, while I/O 4's, at index 3, which was not
  // written, stays hidden.
  EXPECT_EQ(static_cast<QSlider*>(ir->Controls().Widget(gui::COutputLevelTab::kSliderIds[2]))->value(), 95);
  EXPECT_TRUE(ir->Controls().Widget(gui::COutputLevelTab::kCheckIds[2])->isVisibleTo(ir));
  EXPECT_FALSE(ir->Controls().Widget(gui::COutputLevelTab::kCheckIds[3])->isVisibleTo(ir));
  auto* sensor = m_bench.Tab<gui::CSetupActiveSensor>();
  EXPECT_EQ(TextOf(sensor->Controls().Widget(gui::CSetupActiveSensor::kModeIds[4])), "Audio");
  EXPECT_TRUE(sensor->Controls().Widget(gui::CSetupActiveSensor::kCheckIds[4])->isVisibleTo(sensor));
  EXPECT_EQ(m_bench.Tabs()->currentWidget(), sensor);

  // Loaded again: the same file now differs only in what was not ticked.
  m_bench.ClearReceived();
  // After the first load only the unticked name and IP still differ. Two lines means exactly one
  // '\n'.
  dialog = Load(wanted);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(static_cast<QPlainTextEdit*>(dialog->Controls().Widget(gui::CSettingsChangesDlg::kListId))->toPlainText().count('\n'), 1);
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Controls().Widget(gui::CSettingsChangesDlg::kCancel)), Qt::LeftButton);
}

// Ticked, the name goes first and the network last, with its apply and the unit's restart.
TEST_F(SettingsFilesTest, TheTickedNameAndNetworkAreWrittenFirstAndLast) {
  ASSERT_TRUE(m_bench.ToTabs());
  UnitSettings wanted = Saved("before.json");
  wanted.unitName = "Hall";
  wanted.irMode = 0;
  // irMode 0 differs from the unit's 1, as set by Configured().
  wanted.ip = {10, 1, 2, 99};
  m_bench.ClearReceived();
  gui::CSettingsChangesDlg* dialog = Load(wanted);
  ASSERT_NE(dialog, nullptr);
  for (int id : {gui::CSettingsChangesDlg::kWithNameId, gui::CSettingsChangesDlg::kWithNetworkId}) {
    auto* box = static_cast<QCheckBox*>(dialog->Controls().Widget(id));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));  // on the box itself
    ASSERT_TRUE(box->isChecked());
  }
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Controls().Widget(gui::CSettingsChangesDlg::kOkay)), Qt::LeftButton);
  auto* transfer = m_bench.Frame().findChild<gui::CSettingsTransfer*>();
  ASSERT_NE(transfer, nullptr);
  // The transfer is done when it is no longer busy and at least seven writes arrived. Waiting on
  // both avoids reading the list while writes are still going out.
  ASSERT_TRUE(WaitFor([&] { return Writes().size() >= 7 && !transfer->Busy(); }))
      << ::testing::PrintToString(Writes()) << " " << m_bench.Frame().StatusText().toStdString() << " "
      << ::testing::PrintToString(m_bench.Harness().MessageBoxes());
  const auto writes = Writes();
  ASSERT_EQ(writes.size(), 7u) << ::testing::PrintToString(writes);
  // The name is padded to 16 characters: "Hall" plus 12 spaces.
  EXPECT_EQ(writes[0], "(SaveUN<Hall            >)");
  EXPECT_EQ(writes[1], "(SaveIC<0>)");
  // The address is sent as eight hex digits, two per byte: 10 → 0A, 1 → 01, 2 → 02, 99 → 63.
  EXPECT_EQ(writes[2], "(SaveIP<0A010263>)");
  // The network apply comes last, after every other write.
  EXPECT_EQ(writes[6], "(AppNET)");
  m_bench.Server().WithUnit([](CSimUnit& u) {
    EXPECT_EQ(u.UnitName(), "Hall            ");
    EXPECT_EQ(u.IrControlMode(), 0);
    EXPECT_EQ(u.Network().ip, (std::array<std::uint8_t, 4>{10, 1, 2, 99}));
    return 0;
  });
}

TEST_F(SettingsFilesTest, CancelWritesNothing) {
  ASSERT_TRUE(m_bench.ToTabs());
  UnitSettings wanted = Saved("before.json");
  // Index 0 is I/O 1 of the RS232 output.
  wanted.outputs[kOutputRs232][0] = 70;
  wanted.irMode = 0;
  m_bench.ClearReceived();
  gui::CSettingsChangesDlg* dialog = Load(wanted);
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Controls().Widget(gui::CSettingsChangesDlg::kCancel)), Qt::LeftButton);
  EXPECT_EQ(m_bench.Frame().StatusText(), "Nothing was written");
  // A tab read after the answer: still nothing written.
  m_bench.Select(*m_bench.Tab<gui::CSetupRS232>());
  ASSERT_TRUE(m_bench.WaitReceived("(ReadIC)"));
  EXPECT_TRUE(Writes().empty());
  m_bench.Server().WithUnit([](CSimUnit& u) {
    EXPECT_EQ(u.IrControlMode(), 1);
    // Configured() leaves the RS232 levels alone, so I/O 1 must still match a fresh unit of the
    // same model.
    EXPECT_EQ(u.OutputLevel(SimOutput::kRs232, 1), CSimUnit(SimModel::kCV3200).OutputLevel(SimOutput::kRs232, 1));
    return 0;
  });
}

// Refused before the unit is compared: the reason names the setting, nothing is written.
TEST_F(SettingsFilesTest, RefusedFilesNameTheReasonAndWriteNothing) {
  ASSERT_TRUE(m_bench.ToTabs());
  const std::string good = SaveFromTabPage("good.json");
  // A settings document differing from the unit only where it matters for the check: its model,
  // and a port in range.
  UnitSettings cv3100;
  cv3100.model = "ZN-CV3100";
  cv3100.tcpPort = 23;
  // Replaces the first match in the good file. If the text is missing, the expectation fails and
  // the file comes back unchanged.
  const auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  // The first case is refused for its model, the second for a schema above 1, and the third for a
  // TCP port above 65535. The reason must name the setting concerned.
  const Case cases[] = {
      {"other model", SettingsToJson(cv3100), "model: the file is for a ZN-CV3100, the unit is a ZN-CV3200"},
      {"newer schema", replaced("\"schema\": 1", "\"schema\": 2"), "schema: version 2 is newer"},
      {"out of range", replaced("\"tcpPort\": 5000", "\"tcpPort\": 99999"), "network.tcpPort"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& text = c.text;
    const auto path = File("refused.json");
    std::ofstream(path) << text;
    m_bench.ClearReceived();
    // Message boxes are counted beforehand so the wait below sees this file's box and not an
    // earlier one.
    const std::size_t boxes = m_bench.Harness().MessageBoxes().size();
    ASSERT_TRUE(ChooseFromContextMenu(TabPage(), QPoint(2, 2), gui::kLoadSettingsText));
    ASSERT_TRUE(ChooseFile(path, QDialogButtonBox::Open));
    ASSERT_TRUE(WaitFor([&] { return m_bench.Harness().MessageBoxes().size() > boxes; }));
    const std::string shown = m_bench.Harness().MessageBoxes().back();
    EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
    EXPECT_NE(shown.find("nothing was written"), std::string::npos) << shown;
    EXPECT_TRUE(Writes().empty());
    // Each refusal also sets this status and sends no write.
    EXPECT_EQ(m_bench.Frame().StatusText(), "The settings file was not loaded");
  }
}

}  // namespace
}  // namespace cv::test
