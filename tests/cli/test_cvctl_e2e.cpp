// cvctl as a user runs it, against the simulated unit on a pseudo-terminal and on loopback TCP.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>
#include <regex>

#include "ProgramVersion.h"
#include "ToolRunner.h"
#include "files/FirmwareFile.h"
#include "sim/SimServer.h"
#include "support/SimReceived.h"

namespace cv {
namespace {
namespace fs = std::filesystem;
using test::RunTool;
using test::ToolResult;

enum class Transport { kPty, kTcp };

// The value of a "Label:   value" line of a text report; empty when there is none.
std::string Row(const std::string& report, const std::string& label) {
  const std::size_t at = report.find("\n" + label + ":") != std::string::npos ? report.find("\n" + label + ":") + 1
                         : report.rfind(label + ":", 0) == 0                   ? 0
                                                                               : std::string::npos;
  if (at == std::string::npos) return {};
  const std::size_t value = report.find_first_not_of(' ', at + label.size() + 1);
  const std::size_t end = report.find('\n', value);
  return value == std::string::npos ? std::string() : report.substr(value, end - value);
}

class CvctlTest : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("cvctl-e2e-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::replace(m_dir.begin(), m_dir.end(), '/', '_');
    m_dir = "/tmp/" + m_dir.substr(5);
    fs::create_directories(m_dir);
  }
  void TearDown() override {
    m_server.reset();
    fs::remove_all(m_dir);
  }

  void StartUnit(CSimUnit unit = CSimUnit(), int restartDelayMs = 300) {
    SimServerOptions options;
    options.transport = GetParam() == Transport::kPty ? SimServerOptions::Transport::kPty
                                                      : SimServerOptions::Transport::kTcp;
    options.restartDelayMs = restartDelayMs;
    m_server = std::make_unique<CSimServer>(options, std::move(unit));
    std::string error;
    ASSERT_TRUE(m_server->Start(&error)) << error;
  }

  std::vector<std::string> Where() const {
    if (GetParam() == Transport::kPty) return {"--port", m_server->SlavePath()};
    return {"--tcp", "127.0.0.1:" + std::to_string(m_server->Port())};
  }

  ToolResult Cvctl(std::vector<std::string> args) {
    std::vector<std::string> all = Where();
    all.push_back("--timeout");
    all.push_back("5");
    all.insert(all.end(), args.begin(), args.end());
    return RunTool(CVCTL_PATH, all);
  }

  // Everything the unit received, in order.
  std::vector<std::string> Received() { return test::ReceivedBy(*m_server); }
  // A command that gets no answer (the sequence-open line) may still be on its way to the unit
  // when cvctl exits: the trace is read once it has stopped growing.
  std::vector<std::string> SettledReceived() {
    auto last = Received();
    for (int quiet = 0; quiet < 10;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      auto now = Received();
      quiet = now.size() == last.size() ? quiet + 1 : 0;
      last = std::move(now);
    }
    return last;
  }
  bool ReceivedCommand(const std::string& command) {
    const auto all = Received();
    return std::find(all.begin(), all.end(), command) != all.end();
  }

  std::string m_dir;
  std::unique_ptr<CSimServer> m_server;
};

TEST_P(CvctlTest, InfoShowsTheUnitsIdentity) {
  StartUnit();
  const ToolResult r = Cvctl({"--json", "info"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"deviceName\": \"ZN-CV3200\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"firmwareVersion\""), std::string::npos);
}

// Whether the unit runs its application or waits in its boot loader (an update that failed
// earlier), and where it answered, in both forms of the report.
TEST_P(CvctlTest, InfoSaysInWhichModeAndWhereTheUnitAnswered) {
  StartUnit(CSimUnit(SimModel::kCV3200, SimMode::kBootLoader));
  const std::string place = GetParam() == Transport::kPty ? "on " + m_server->SlavePath()
                                                          : "at 127.0.0.1:" + std::to_string(m_server->Port());
  struct Case {
    SimMode mode;
    const char* text;
  };
  for (const Case c : {Case{SimMode::kBootLoader, "boot loader"}, Case{SimMode::kApplication, "application"}}) {
    SCOPED_TRACE(c.text);
    m_server->WithUnit([&](CSimUnit& u) { u.SetMode(c.mode); });
    const ToolResult text = Cvctl({"info"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(Row(text.out, "Running"), c.text) << text.out;
    EXPECT_EQ(Row(text.out, "Found"), place) << text.out;
    const ToolResult json = Cvctl({"--json", "info"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find(std::string("\"mode\": \"") + c.text + "\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"location\": \"" + place + "\""), std::string::npos) << json.out;
  }
}

TEST_P(CvctlTest, FlashFromApplicationModeUpdatesTheUnit) {
  StartUnit();
  std::vector<std::uint8_t> image(300);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const std::string file = m_dir + "/update.znf";
  ASSERT_TRUE(WriteFirmwareFile(file, "ZN-CV3200", "2.13", "2020-01-31", image));

  const ToolResult r = Cvctl({"flash", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("Progress = 100%,  Block END"), std::string::npos) << r.err;
  // It ends with one line: bytes, time, rate, old and new version.
  EXPECT_TRUE(std::regex_search(r.err, std::regex("\ncvctl: 300 bytes sent in 0:[0-9]{2}, [0-9]+\\.[0-9] KB/s, "
                                                  "firmware 2\\.10 -> 2\\.13\n$")))
      << r.err;
  std::vector<std::uint8_t> padded = image;
  padded.resize(512, 0);
  m_server->WithUnit([&](CSimUnit& u) {
    EXPECT_EQ(u.Image(), padded);
    EXPECT_EQ(u.StoredVersion(), "2.13");
    EXPECT_EQ(u.StoredDate(), "2020-01-31");
  });
  EXPECT_TRUE(ReceivedCommand("(JumpBP)"));
  // The restarted application reports the new version.
  const ToolResult after = Cvctl({"--json", "info"});
  ASSERT_EQ(after.exitCode, 0) << after.err;
  EXPECT_NE(after.out.find("\"firmwareVersion\": \"2.13\""), std::string::npos) << after.out;
}

TEST_P(CvctlTest, AnotherModelsFileIsRefusedUnlessForced) {
  StartUnit();
  const std::string file = m_dir + "/other.znf";
  ASSERT_TRUE(WriteFirmwareFile(file, "ZN-CV3100", "2.03", "2020-01-31", std::vector<std::uint8_t>(10, 1)));
  const ToolResult r = Cvctl({"flash", file});
  EXPECT_EQ(r.exitCode, 5) << r.err;
  // Refused before anything changed: the unit still runs its application.
  EXPECT_FALSE(ReceivedCommand("(JumpBP)"));
  EXPECT_FALSE(ReceivedCommand("(DownFW)"));
  m_server->WithUnit([](CSimUnit& u) { EXPECT_EQ(u.Mode(), SimMode::kApplication); });

  const ToolResult forced = Cvctl({"--force", "flash", file});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  m_server->WithUnit([](CSimUnit& u) { EXPECT_EQ(u.StoredVersion(), "2.03"); });
}

// The file's version against the unit's: the same version is skipped and an older one refused,
// with nothing sent after the identification, unless asked for.
TEST_P(CvctlTest, TheSameOrAnOlderVersionIsLeftAloneUnlessAsked) {
  struct Case {
    const char* version;
    std::vector<std::string> options;
    int exitCode;
    bool flashed;
    const char* says;  // on stdout (or stderr for a refusal)
  };
  const Case cases[] = {
      {"2.10", {}, 0, false, "\"outcome\": \"up to date\""},
      {"2.10", {"--reinstall"}, 0, true, "\"outcome\": \"updated\""},
      {"2.03", {}, 6, false, "older than the unit's 2.10 (use --allow-older"},
      {"2.03", {"--allow-older"}, 0, true, "\"outcome\": \"updated\""},
      // A dry run identifies the unit, says what a flash would do and sends nothing more.
      {"2.13", {"--dry-run"}, 0, false, "\"outcome\": \"would update\""},
      {"2.10", {"--dry-run"}, 0, false, "\"outcome\": \"up to date\""},
      {"2.03", {"--dry-run"}, 6, false, "older than the unit's 2.10"},
      {"2.03", {"--dry-run", "--allow-older"}, 0, false, "\"outcome\": \"would install an older version\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + (c.options.empty() ? "" : " " + c.options.back()));
    StartUnit();
    const std::string file = m_dir + "/update.znf";
    ASSERT_TRUE(WriteFirmwareFile(file, "ZN-CV3200", c.version, "2024-01-31", std::vector<std::uint8_t>(300, 7)));
    // What identification alone sends: the conversation of info.
    ASSERT_EQ(Cvctl({"info"}).exitCode, 0);
    const std::vector<std::string> identification = SettledReceived();

    std::vector<std::string> args = {"--json", "flash", file};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolResult r = Cvctl(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE((c.exitCode == 0 ? r.out : r.err).find(c.says), std::string::npos) << r.out << r.err;
    const std::vector<std::string> all = SettledReceived();
    if (c.flashed) {
      m_server->WithUnit([&](CSimUnit& u) { EXPECT_EQ(u.StoredVersion(), c.version); });
    } else {
      // The identity probe is repeated until the unit answers, so the number of probes varies;
      // what matters is that nothing but identification went out.
      const std::set<std::string> identifying(identification.begin(), identification.end());
      for (auto it = all.begin() + static_cast<long>(identification.size()); it != all.end(); ++it)
        EXPECT_TRUE(identifying.count(*it)) << "the flash sent " << *it << " after the identification";
      EXPECT_GE(all.size(), identification.size() + identifying.size());
      m_server->WithUnit([](CSimUnit& u) { EXPECT_EQ(u.Mode(), SimMode::kApplication); });
    }
  }
}

// Each set command and the bytes the unit must receive for it.
struct SetCase {
  std::vector<std::string> args;
  std::vector<std::string> expected;  // in this order, not necessarily adjacent
};

TEST_P(CvctlTest, SetCommandsSendTheTabsWireBytes) {
  CSimUnit unit;
  unit.SetRs232ControlMode(2);  // User Mode: line settings may be written
  StartUnit(std::move(unit));
  const SetCase cases[] = {
      {{"set", "ir", "3", "7.5"}, {"(ReadIRO[8])", "(SaveIRO[3]<075>)"}},
      {{"set", "rs232-out", "all", "5.5"}, {"(SaveRSO[1]<055>)", "(SaveRSO[8]<055>)"}},
      {{"set", "trigger", "1", "3.3"}, {"(SaveTRO[1]<033>)"}},
      {{"set", "unit-name", "Lobby"}, {"(SaveUN<Lobby           >)", "(ReadUN)"}},
      {{"set", "rs232-mode", "command"}, {"(ReadIC)", "(SaveRC<1>)"}},
      {{"set", "rs232", "--baud", "19200", "--parity", "even"},
       {"(SaveR1<3>)", "(SaveR2<1>)", "(SaveR3<2>)", "(SaveR4<0>)", "(SaveR5<0>)", "(AppMRP)"}},
      {{"set", "ir-mode", "bypass"}, {"(SaveIC<1>)"}},
      {{"set", "sensor", "2", "--mode", "video", "--video", "1.2"},
       {"(SaveASV[2]<12>)", "(SaveASA[2]<03>)", "(SaveTSM[2]<25>)", "(SaveSSM[2]<01>)"}},
      {{"defaults", "sensors"}, {"(SaveASV[1]<05>)", "(SaveSSM[8]<00>)"}},
  };
  for (const auto& c : cases) {
    m_server->WithUnit([](CSimUnit& u) { u.ClearTrace(); });
    const ToolResult r = Cvctl(c.args);
    ASSERT_EQ(r.exitCode, 0) << c.args[1] << ": " << r.err;
    const auto received = Received();
    auto at = received.begin();
    for (const auto& want : c.expected) {
      at = std::find(at, received.end(), want);
      EXPECT_NE(at, received.end()) << c.args[1] << ": missing or out of order: " << want;
      if (at == received.end()) break;
    }
  }
  m_server->WithUnit([](CSimUnit& u) {
    EXPECT_EQ(u.OutputLevel(SimOutput::kIr, 3), 75);
    EXPECT_EQ(u.OutputLevel(SimOutput::kRs232, 8), 55);
    EXPECT_EQ(u.UnitName(), "Lobby           ");
    EXPECT_EQ(u.Rs232Properties()[0], 3);
    EXPECT_EQ(u.IrControlMode(), 1);
    EXPECT_EQ(u.Sensor(2).ssm, 0);  // the defaults came after the sensor write
  });
}

TEST_P(CvctlTest, GetReadsEachTabAndDecodesItsValues) {
  CSimUnit unit;
  unit.SetOutputLevel(SimOutput::kTrigger, 4, 33);
  unit.SetOutputLevel(SimOutput::kIr, 8, 75);
  unit.SetOutputLevel(SimOutput::kRs232, 1, 60);
  unit.SetRs232ControlMode(4);
  unit.SetRelayState(2, "1");
  unit.SetSensor(5, SimSensor{2, 5, 12, 25});
  StartUnit(std::move(unit));
  struct Case {
    const char* family;
    std::vector<std::string> reads;  // in this order
    const char* shown;
  } cases[] = {
      {"network", {"(ReadMC)", "(ReadIP)", "(ReadSM)", "(ReadDG)", "(ReadPT)"}, "Host IP address:"},
      {"rs232", {"(ReadRC)", "(ReadR1)", "(ReadR5)", "(ReadIC)"}, "RS232 control mode: Lutron Mode"},
      {"ir", {"(ReadIRO[1])", "(ReadIRO[8])"}, "I/O 8: +7.5"},
      {"rs232-out", {"(ReadRSO[1])", "(ReadRSO[8])"}, "I/O 1: +6.0"},
      {"trigger", {"(ReadTRO[1])", "(ReadTRO[8])"}, "I/O 4: +3.3"},
      {"sensors", {"(ReadASV[1])", "(ReadSSM[8])", "(ReadSSS)"}, "I/O 5: Audio, video +0.5 V, audio +1.2 V"},
      {"status", {"(ReadIOS[1])", "(ReadIOS[8])", "(ReadL1)", "(ReadL2)", "(ReadIS)"}, "Relay2:    ON"},
  };
  for (const auto& c : cases) {
    m_server->WithUnit([](CSimUnit& u) { u.ClearTrace(); });
    const ToolResult r = Cvctl({"get", c.family});
    ASSERT_EQ(r.exitCode, 0) << c.family << ": " << r.err;
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << c.family << ":\n" << r.out;
    const auto received = Received();
    auto at = received.begin();
    for (const auto& want : c.reads) {
      at = std::find(at, received.end(), want);
      EXPECT_NE(at, received.end()) << c.family << ": missing or out of order: " << want;
      if (at == received.end()) break;
    }
  }
}

TEST_P(CvctlTest, ClockNetworkAndCalibrationWrites) {
  CSimUnit unit;
  unit.SetSignalLevel(3, 10);  // I/O 3 detects video at references 0.1 .. 1.0 V
  StartUnit(std::move(unit));

  ToolResult r = Cvctl({"set", "clock"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto clock = Received();
  ASSERT_TRUE(std::any_of(clock.begin(), clock.end(), [](const std::string& t) { return t.starts_with("SETDATE["); }));
  ASSERT_TRUE(std::any_of(clock.begin(), clock.end(), [](const std::string& t) {
    return t.starts_with("SETTIME[") && t.ends_with(":00]");
  }));

  // The calibration scans up from 0.1 V and settles in the middle of the run that detected:
  // levels 1..10 detect, so the result is level (0 + 9 + 1) / 2 + 1 = 6.
  r = Cvctl({"--json", "calibrate", "3", "video"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"level\": 0.6"), std::string::npos) << r.out;
  m_server->WithUnit([](CSimUnit& u) {
    EXPECT_EQ(u.Sensor(3).asv, 6);
    EXPECT_EQ(u.Sensor(3).ssm, 1);
  });

  m_server->WithUnit([](CSimUnit& u) { u.ClearTrace(); });
  r = Cvctl({"set", "network", "--ip", "10.0.0.7", "--tcp-port", "8000"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(ReceivedCommand("(SaveIP<0A000007>)"));
  EXPECT_TRUE(ReceivedCommand("(SavePT<401F>)"));
  EXPECT_TRUE(ReceivedCommand("(AppNET)"));
}

// A unit whose first status answer after each write comes late, in one write with the next:
// every answer is a sample, so each level is written after five answers (one more or one less
// where an answer was under way as the level changed), not six, and the level found is the one
// found when the answers come one at a time.
TEST_P(CvctlTest, CalibrationTakesEveryAnswerOfABurstAsASample) {
  CSimUnit unit;
  unit.SetSignalLevel(3, 10);  // I/O 3 detects video at references 0.1 .. 1.0 V
  StartUnit(std::move(unit));
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "late answers" : "answers one at a time");
    m_server->WithUnit([late](CSimUnit& u) {
      SimFaults faults;
      faults.lateStatusAfterWrite = late;
      u.SetFaults(faults);
      u.SetSensor(3, SimSensor{});
      u.ClearTrace();
    });
    const ToolResult r = Cvctl({"--json", "calibrate", "3", "video"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"level\": 0.6"), std::string::npos) << r.out;

    // Status answers the unit gave from the first level's write to the result's write.
    int writes = 0, answers = 0, held = 0, answersAtLastWrite = 0;
    m_server->WithUnit([&](CSimUnit& u) {
      for (const auto& e : u.Trace()) {
        const bool status = e.kind == SimTraceEntry::Kind::kSent && e.text.size() == 4;
        if (e.kind == SimTraceEntry::Kind::kReceived && e.text == "(SaveSSM[3]<01>)") {
          ++writes;
          answersAtLastWrite = answers;
        }
        if (writes > 0 && status) ++answers;
        if (writes > 0 && e.text == "status answer held back") ++held;
      }
      EXPECT_EQ(u.Sensor(3).asv, 6);
    });
    const int steps = writes - 1;  // levels 1..11 stepped through, then the result
    EXPECT_EQ(steps, 11);
    EXPECT_GE(answersAtLastWrite, 5 * steps - 1);
    EXPECT_LE(answersAtLastWrite, 5 * steps + 1);
    EXPECT_EQ(held, late ? writes : 0);
  }
}

TEST_P(CvctlTest, BadArgumentsSendNothing) {
  StartUnit();
  const std::vector<std::vector<std::string>> bad = {
      {"set", "ir", "9", "7.5"}, {"set", "ir", "3", "12.5"}, {"set", "network", "--ip", "1.2.3"},
      {"set", "unit-name", "a(b)"}, {"set", "sensor", "1", "--mode", "radar"}, {"get", "everything"},
      {"calibrate", "0", "video"}, {"frobnicate"}};
  for (const auto& args : bad) {
    const ToolResult r = Cvctl(args);
    EXPECT_EQ(r.exitCode, 2) << args[0] << " " << args.back() << ": " << r.err;
    EXPECT_FALSE(r.err.empty());
  }
  EXPECT_TRUE(Received().empty());
}

TEST_P(CvctlTest, AUnitThatStopsAnsweringEndsWithExitThree) {
  CSimUnit unit;
  unit.SetFaults(SimFaults{-1, -1, false, {"ReadBV"}});
  StartUnit(std::move(unit));
  const ToolResult r = Cvctl({"info"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
}

TEST_P(CvctlTest, AWrongEchoEndsTheFlashWithExitThreeAndNothingSentAfter) {
  CSimUnit unit(SimModel::kCV3200, SimMode::kBootLoader);
  unit.SetFaults(SimFaults{-1, 40, false, {}});
  StartUnit(std::move(unit));
  const std::string file = m_dir + "/update.znf";
  ASSERT_TRUE(WriteFirmwareFile(file, "ZN-CV3200", "2.03", "2020-01-31", std::vector<std::uint8_t>(2000, 0x5A)));
  const ToolResult r = Cvctl({"flash", file});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_FALSE(ReceivedCommand("(JumpAP)"));
  m_server->WithUnit([](CSimUnit& u) { EXPECT_EQ(u.Mode(), SimMode::kBootLoader); });
}

INSTANTIATE_TEST_SUITE_P(Links, CvctlTest, ::testing::Values(Transport::kPty, Transport::kTcp),
                         [](const auto& p) { return p.param == Transport::kPty ? "Pty" : "Tcp"; });

TEST(Cvctl, NoUnitOnThePortEndsWithExitOne) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  const ToolResult r = RunTool(CVCTL_PATH, {"--port", name, "--timeout", "1", "info"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  close(master);
  close(slave);
}

TEST(Cvctl, InspectShowsTheHeaderAndRefusesABrokenFile) {
  const std::string good = "/tmp/cvctl-inspect-" + std::to_string(getpid()) + ".znf";
  ASSERT_TRUE(WriteFirmwareFile(good, "ZN-CV3100", "1.07", "2024-05-06", std::vector<std::uint8_t>(257, 3)));
  const ToolResult r = RunTool(CVCTL_PATH, {"inspect", good});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("ZN-CV3100"), std::string::npos);
  EXPECT_NE(r.out.find("Blocks of 256 bytes: 2"), std::string::npos) << r.out;
  fs::resize_file(good, 296 + 100);
  EXPECT_EQ(RunTool(CVCTL_PATH, {"inspect", good}).exitCode, 4);
  fs::remove(good);
  EXPECT_EQ(RunTool(CVCTL_PATH, {"inspect", good}).exitCode, 4);
}

// Help and version on stdout with exit 0; usage errors on stderr with exit 2, naming the argument.
TEST(Cvctl, HelpVersionAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    bool onStdout;
    std::string shown;
    std::string notShown;
  };
  const std::vector<Case> cases = {
      {{"--version"}, 0, true, std::string("cvctl ") + kProgramVersion + "\n", "Usage"},
      {{"--help"}, 0, true, "Commands:", ""},
      {{"flash", "--help"}, 0, true, "flash FILE.znf [--force]", "Commands:"},
      {{"pack", "-h"}, 0, true, "--firmware-version", "Commands:"},
      {{}, 2, false, "Usage: cvctl", ""},
      {{"--bogus", "info"}, 2, false, "--bogus", ""},
      {{"info", "--version=2"}, 2, false, "--version takes no value", ""},
      {{"frobnicate"}, 2, false, "frobnicate", ""},
      {{"help", "flash"}, 0, true, "flash FILE.znf [--force]", "Commands:"},
      {{"help", "frobnicate"}, 2, false, "frobnicate", ""},
  };
  for (const auto& c : cases) {
    const ToolResult r = RunTool(CVCTL_PATH, c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.exitCode, c.exitCode) << what << ": " << r.err;
    const std::string& shownOn = c.onStdout ? r.out : r.err;
    const std::string& other = c.onStdout ? r.err : r.out;
    EXPECT_NE(shownOn.find(c.shown), std::string::npos) << what << ": " << shownOn;
    EXPECT_TRUE(other.empty()) << what << ": " << other;
    if (!c.notShown.empty()) {
      EXPECT_EQ(shownOn.find(c.notShown), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace cv
