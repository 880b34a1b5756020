// Settings files end to end: cvctl backup, diff and restore against simulated units on loopback
// TCP, one unit or many.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SimFleetFixture.h"
#include "ToolRunner.h"

namespace cv {
namespace {
namespace fs = std::filesystem;
using test::RunTool;
using test::ToolResult;

// A unit with every setting away from the simulated unit's defaults.
CSimUnit Configured() {
  // Levels are set per channel as 50+ch, 60+ch and 33+ch, so channel 1 reads 51, 61 and 34; the
  // restore test below expects exactly these in its writes.
  CSimUnit u;
  u.SetUnitName("Room 12");
  SimNetwork net;
  net.ip = {10, 1, 2, 3};
  net.mask = {255, 255, 0, 0};
  net.gateway = {10, 1, 0, 1};
  net.port = 4001;
  u.SetNetwork(net);
  u.SetRs232ControlMode(2);  // User Mode
  u.SetRs232Properties({4, 0, 2, 1, 1});
  u.SetIrControlMode(1);
  for (int ch = 1; ch <= 8; ++ch) {
    u.SetOutputLevel(SimOutput::kIr, ch, 50 + ch);
    u.SetOutputLevel(SimOutput::kRs232, ch, 60 + ch);
    u.SetOutputLevel(SimOutput::kTrigger, ch, 33 + ch);
    u.SetSensor(ch, SimSensor{ch % 4, ch, 10 + ch, 20 + ch});
  }
  return u;
}

// A file that cannot be opened yields an empty string, which Settings then reports as an empty
// object.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The document without the moment it was taken.
QJsonObject Settings(const std::string& path) {
  QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(path))).object();
  EXPECT_FALSE(o.isEmpty()) << path;
  // Two backups taken at different moments differ only in "taken", so removing it lets a copy
  // compare equal to its original.
  o.remove("taken");
  return o;
}

// The text of a report's row, after its label and the padding.
std::string Row(const std::string& report, const std::string& label) {
  // For "I/O Trigger, I/O 8:   +12.0 -> +4.1  written, verified" this returns "+12.0 -> +4.1
  // written, verified"; a missing label gives an empty string.
  const auto at = report.find(label + ":");
  if (at == std::string::npos) return {};
  const auto from = report.find_first_not_of(' ', at + label.size() + 1);
  return report.substr(from, report.find('\n', from) - from);
}

// Only commands starting "(Save" or "(App" count as writes; opens and reads leave the unit as it
// was.
bool IsWrite(const std::string& command) { return command.starts_with("(Save") || command.starts_with("(App"); }

class SettingsFileTest : public test::SimFleetFixture {
 protected:
  ToolResult Cvctl(const CSimServer& unit, std::vector<std::string> args) {
    // Every call is aimed at the given unit's TCP address with a timeout of 5, ahead of the test's
    // own arguments.
    std::vector<std::string> all = {"--tcp", Address(unit), "--timeout", "5"};
    all.insert(all.end(), args.begin(), args.end());
    return RunTool(CVCTL_PATH, all);
  }
  static std::vector<std::string> Received(CSimServer& unit) {
    // Only received entries are kept, in trace order; what the unit sent back is ignored.
    return unit.WithUnit([](CSimUnit& u) {
      std::vector<std::string> out;
      for (const auto& e : u.Trace())
        if (e.kind == SimTraceEntry::Kind::kReceived) out.push_back(e.text);
      return out;
    });
  }
  static std::vector<std::string> Writes(CSimServer& unit) {
    auto all = Received(unit);
    // The erase-remove idiom keeps the writes in the order the unit received them.
    all.erase(std::remove_if(all.begin(), all.end(), [](const std::string& c) { return !IsWrite(c); }), all.end());
    return all;
  }
  static void ClearTrace(CSimServer& unit) { unit.WithUnit([](CSimUnit& u) { u.ClearTrace(); }); }

  // A document to edit: a backup of a fresh unit.
  QJsonObject FreshDocument() {
    // Each call adds a unit of its own, so a test that then adds another has a target whose trace
    // holds nothing from this backup.
    CSimServer& unit = AddUnit();
    const ToolResult r = Cvctl(unit, {"backup"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  }
  std::string Save(const QJsonObject& doc, const std::string& name) {
    const std::string path = m_dir + "/" + name;
    // An existing file of the same name is overwritten; the refused-documents test reuses one name
    // for every case.
    std::ofstream(path) << QJsonDocument(doc).toJson().toStdString();
    return path;
  }
};

TEST_F(SettingsFileTest, ARestoredCopyBacksUpIdenticallyAndItsWritesAreTheDryRunsAndTheTabs) {
  CSimServer& source = AddUnit(Configured());
  CSimServer& target = AddUnit();
  const std::string original = m_dir + "/room12.json";
  ToolResult r = Cvctl(source, {"backup", "-o", original});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  // The dry run reads and names the writes, and writes nothing.
  ClearTrace(target);
  // The dry run gets the same flags as the real run below, so both must name the same writes.
  r = Cvctl(target, {"restore", original, "--dry-run", "--with-network", "--with-name"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Writes(target).empty());
  std::vector<std::string> announced;
  std::istringstream lines(r.out);
  // "would send: " is 12 characters, so substr(12) is the command itself.
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("would send: ") && IsWrite(line.substr(12))) announced.push_back(line.substr(12));

  ClearTrace(target);
  r = Cvctl(target, {"restore", original, "--with-network", "--with-name"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto writes = Writes(target);
  // The real run must send exactly the writes the dry run announced, in the same order.
  EXPECT_EQ(writes, announced);
  // Every setting differed: the unit page's name, each tab's writes with their apply steps,
  // and the network with its restart last.
  ASSERT_EQ(writes.size(), 1u + 1 + 6 + 1 + 24 + 32 + 5) << r.out;
  // The name is padded with spaces to 16 characters: "Room 12" is 7, followed by 9 spaces.
  EXPECT_EQ(writes.front(), "(SaveUN<Room 12         >)");
  EXPECT_EQ(writes[1], "(SaveRC<2>)");
  EXPECT_EQ(writes[2], "(SaveR1<4>)");
  EXPECT_EQ(writes[7], "(AppMRP)");
  EXPECT_EQ(writes[8], "(SaveIC<1>)");
  // Channel 1's IR level of 51 is written as three digits inside the brackets.
  EXPECT_EQ(writes[9], "(SaveIRO[1]<051>)");
  EXPECT_EQ(writes[17], "(SaveRSO[1]<061>)");
  EXPECT_EQ(writes[25], "(SaveTRO[1]<034>)");
  EXPECT_EQ(writes[33], "(SaveASV[1]<01>)");
  EXPECT_EQ(writes[64], "(SaveSSM[8]<00>)");
  EXPECT_EQ(writes[65], "(SaveIP<0A010203>)");
  EXPECT_EQ(writes.back(), "(AppNET)");
  // Trigger channel 8 was set to 33+8 = 41, shown as +4.1, from the fresh unit's +12.0.
  EXPECT_EQ(Row(r.out, "I/O Trigger, I/O 8"), "+12.0 -> +4.1  written, verified") << r.out;
  EXPECT_NE(r.out.find("changed 64"), std::string::npos) << r.out;

  const std::string copy = m_dir + "/copy.json";
  r = Cvctl(target, {"backup", "-o", copy});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The target now backs up identically to the source, apart from the moment each was taken.
  EXPECT_EQ(Settings(copy), Settings(original));

  // Again: nothing differs, nothing is written.
  ClearTrace(target);
  r = Cvctl(target, {"restore", original, "--with-network", "--with-name"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("unchanged"), std::string::npos) << r.out;
  EXPECT_TRUE(Writes(target).empty());
}

TEST_F(SettingsFileTest, ByDefaultTheNameAndNetworkStayAndDiffNamesEachSetting) {
  CSimServer& unit = AddUnit();
  QJsonObject doc = FreshDocument();
  // Three edits: name, address and the third IR level, each of which diff must report.
  doc["unitName"] = "Hall";
  QJsonObject net = doc["network"].toObject();
  net["ip"] = "10.0.0.9";
  doc["network"] = net;
  QJsonObject outputs = doc["outputs"].toObject();
  QJsonArray ir = outputs["ir"].toArray();
  ir[2] = "+7.5";
  outputs["ir"] = ir;
  doc["outputs"] = outputs;
  const std::string file = Save(doc, "edited.json");

  ToolResult r = Cvctl(unit, {"diff", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* line : {"Unit name:", "unit 192.168.1.100, file 10.0.0.9", "unit +12.0, file +7.5", "3 differences"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;

  ClearTrace(unit);
  r = Cvctl(unit, {"restore", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Only the level is written, as channel 3 with 75 tenths for "+7.5"; name and network are left
  // alone without their flags.
  EXPECT_EQ(Writes(unit), std::vector<std::string>{"(SaveIRO[3]<075>)"});
  EXPECT_NE(r.out.find("not written (needs --with-network)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("not written (needs --with-name)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("changed 1"), std::string::npos) << r.out;
}

TEST_F(SettingsFileTest, RefusedDocumentsNameTheSettingAndWriteNothing) {
  // The document comes from a different unit than the one tested, so the tested unit's trace
  // starts clean.
  const QJsonObject fresh = FreshDocument();
  CSimServer& unit = AddUnit();
  struct Case {
    const char* name;
    std::function<void(QJsonObject&)> edit;
    const char* named;       // in the error line
    // A document error in any other field is found from the file alone, before anything is sent.
    bool identifiesFirst;    // only the unit can tell: it is asked what it is, and nothing more
  } cases[] = {
      {"newer schema", [](QJsonObject& d) { d["schema"] = 2; }, "schema:", false},
      {"level out of range",
       [](QJsonObject& d) {
         QJsonObject o = d["outputs"].toObject();
         QJsonArray t = o["trigger"].toArray();
         // Index 3 is channel 4, so the error names trigger[4]; +13.0 lies above the +12.0 top
         // that appears elsewhere in these tests.
         t[3] = "+13.0";
         o["trigger"] = t;
         d["outputs"] = o;
       },
       "outputs.trigger[4]:", false},
      {"name and value disagree",
       [](QJsonObject& d) {
         QJsonObject s = d["rs232"].toObject();
         s["parity"] = QJsonObject{{"name", "Odd"}, {"value", 2}};
         d["rs232"] = s;
       },
       "rs232.parity:", false},
      {"bad address", [](QJsonObject& d) {
         QJsonObject n = d["network"].toObject();
         n["gateway"] = "10.0.0.256";
         d["network"] = n;
       }, "network.gateway:", false},
      {"other model", [](QJsonObject& d) { d["model"] = "ZN-CV3100"; }, "model:", true},
  };
  for (const auto& c : cases) {
    QJsonObject doc = fresh;
    c.edit(doc);
    const std::string file = Save(doc, "refused.json");
    // diff and restore must refuse the same documents in the same way.
    for (const char* command : {"restore", "diff"}) {
      ClearTrace(unit);
      const ToolResult r = Cvctl(unit, {command, file});
      EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
      EXPECT_NE(r.err.find(c.named), std::string::npos) << c.name << ": " << r.err;
      EXPECT_TRUE(Writes(unit).empty()) << c.name;
      const auto received = Received(unit);
      if (!c.identifiesFirst) {
        // When the file alone is at fault, no command reaches the unit at all.
        EXPECT_TRUE(received.empty()) << c.name;
      }
      // When the unit must be asked, the only commands allowed are opens, reads, GETRTC and SEQN.
      for (const auto& sent : received)
        EXPECT_TRUE(sent.starts_with("(Open") || sent.starts_with("(Read") || sent == "GETRTC" ||
                    sent.starts_with("SEQN"))
            << c.name << ": " << sent;
      EXPECT_EQ(std::count(received.begin(), received.end(), "(ReadMC)"), 0) << c.name;
    }
  }
}

TEST_F(SettingsFileTest, AUnitThatStopsAnsweringMidRestoreEndsWithExitThreeNamingWhatWasWritten) {
  QJsonObject doc = FreshDocument();
  QJsonObject outputs = doc["outputs"].toObject();
  // Channels 4 to 8 keep the fresh unit's +12.0, so only channels 1 to 3 differ and would be
  // written.
  outputs["ir"] = QJsonArray{"+5.1", "+5.2", "+5.3", "+12.0", "+12.0", "+12.0", "+12.0", "+12.0"};
  doc["outputs"] = outputs;
  const std::string file = Save(doc, "three.json");
  CSimUnit silent;
  SimFaults faults;
  // The unit goes quiet at the second SaveIRO, which it receives but does not answer, as the
  // expectations below show.
  faults.phaseFaults.push_back({SimFaultKind::kSilence, "SaveIRO", 2});
  silent.SetFaults(faults);
  CSimServer& unit = AddUnit(std::move(silent));

  const ToolResult r = Cvctl(unit, {"restore", file});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  // Status 3 marks a unit that stopped answering mid-restore; only channel 1 was confirmed before
  // the silence.
  EXPECT_NE(r.err.find("written before that: I/O IR, I/O 1"), std::string::npos) << r.err;
  // Channel 2's write was sent but never answered, so its outcome is reported as not known.
  EXPECT_TRUE(Row(r.out, "I/O IR, I/O 2").starts_with("+12.0 -> +5.2  not known")) << r.out;
  EXPECT_EQ(Writes(unit), (std::vector<std::string>{"(SaveIRO[1]<051>)", "(SaveIRO[2]<052>)"}));
}

TEST_F(SettingsFileTest, OneFileClonesToManyUnitsAndASecondRunChangesNothing) {
  CSimServer& source = AddUnit(Configured());
  const std::string file = m_dir + "/room.json";
  ASSERT_EQ(Cvctl(source, {"backup", "-o", file}).exitCode, 0);
  std::string list;
  // Three fresh units joined by commas, e.g. "a,b,c", are the targets of one cvctl call.
  for (int i = 0; i < 3; ++i) list += (list.empty() ? "" : ",") + Address(AddUnit());

  ToolResult r = RunTool(CVCTL_PATH, {"--tcp", list, "--timeout", "5", "restore", file});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  // Name and network excluded: 7 settings of the RS232/IR tab, 24 levels, 28 sensor values.
  std::size_t changed = 0, unchanged = 0;
  // Each unit's report must say "changed 59" once, so three units give a count of three.
  for (std::size_t at = 0; (at = r.out.find("changed 59", at)) != std::string::npos; ++at) ++changed;
  EXPECT_EQ(changed, 3u) << r.out;
  r = RunTool(CVCTL_PATH, {"--tcp", list, "--timeout", "5", "restore", file});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  for (std::size_t at = 0; (at = r.out.find("unchanged", at)) != std::string::npos; ++at) ++unchanged;
  EXPECT_EQ(unchanged, 3u) << r.out;

  // Backups of many: one file per unit, named for its name and address.
  const std::string folder = m_dir + "/backups";
  fs::create_directories(folder);
  // The source joins the list, so four backups are taken into one folder.
  r = RunTool(CVCTL_PATH, {"--tcp", list + "," + Address(source), "--timeout", "5", "backup", "-o", folder});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  const std::string sourceFile = folder + "/Room_12_127.0.0.1_" + std::to_string(source.Port()) + ".json";
  ASSERT_TRUE(fs::exists(sourceFile)) << r.out;
  EXPECT_EQ(Settings(sourceFile), Settings(file));
  // Exactly four entries: one per unit and nothing else.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);
}

}  // namespace
}  // namespace cv
