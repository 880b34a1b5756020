// cvctl on a fleet of simulated units on loopback TCP, all in one command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "SimFleetFixture.h"
#include "ToolRunner.h"
#include "files/FirmwareFile.h"
#include "sim/SimServer.h"
#include "support/SimReceived.h"

namespace cv {
namespace {
namespace fs = std::filesystem;
using test::RunTool;
using test::ToolResult;

// Builds on SimFleetFixture, which supplies AddUnit, Address, m_servers and the scratch directory
// m_dir used below.
class FleetTest : public test::SimFleetFixture {
 protected:
  // Writes a 3000-byte image for the given device at version 2.17 into m_dir and returns its path.
  // Every call writes the same path, so a later call replaces an earlier file.
  std::string Firmware(const std::string& device = "ZN-CV3200") {
    std::vector<std::uint8_t> image(3000);
    // A fixed byte pattern that varies from byte to byte; its content is never checked.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 13 + 5);
    const std::string file = m_dir + "/update.znf";
    EXPECT_TRUE(WriteFirmwareFile(file, device, "2.17", "2021-09-30", image));
    return file;
  }

  // Parses stdout as a JSON array. A non-array records a failure but still returns, and toArray
  // then yields an empty array.
  static QJsonArray Array(const std::string& out) {
    const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(out));
    EXPECT_TRUE(doc.isArray()) << out;
    return doc.array();
  }
};

// Elapsed seconds on the steady clock, used only for the timing printout.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

TEST_F(FleetTest, EightUnitsAreFlashedInOneCommandAndTwoFaultsStayTheirOwn) {
  const std::string file = Firmware();
  // Eight fleet units: index 2 is the other model and index 5 carries a transfer fault; the rest
  // are plain.
  for (int i = 0; i < 8; ++i) {
    if (i == 2) {
      AddUnit(CSimUnit(SimModel::kCV3100));  // the other model: refused, left as it was
    } else if (i == 5) {
      CSimUnit unit;
      unit.SetFaults(SimFaults{-1, 40, false, {}});  // a wrong echo in the transfer
      AddUnit(std::move(unit));
    } else {
      AddUnit();
    }
  }
  // One unit alone first, for the time a fleet run is compared with.
  CSimServer& single = AddUnit();
  auto started = std::chrono::steady_clock::now();
  const ToolResult one = RunTool(CVCTL_PATH, {"--tcp", Address(single), "--timeout", "5", "flash", file});
  const double oneSeconds = Seconds(started);
  ASSERT_EQ(one.exitCode, 0) << one.err;

  std::string list;
  // Comma-joined addresses of m_servers[0..7] in order; the JSON array is checked in that same
  // order.
  for (int i = 0; i < 8; ++i) list += (i ? "," : "") + Address(*m_servers[static_cast<std::size_t>(i)]);
  started = std::chrono::steady_clock::now();
  const ToolResult r = RunTool(CVCTL_PATH, {"--tcp", list, "--timeout", "5", "--json", "flash", file});
  const double fleetSeconds = Seconds(started);
  // The timing is only printed, never asserted, so slow machines do not fail the test.
  std::printf("one unit: %.2f s, eight units: %.2f s\n", oneSeconds, fleetSeconds);

  // The worst outcome is the lost transfer.
  EXPECT_EQ(r.exitCode, 3) << r.err;
  const QJsonArray units = Array(r.out);
  ASSERT_EQ(units.size(), 8) << r.out;
  for (int i = 0; i < 8; ++i) {
    const QJsonObject u = units[i].toObject();
    EXPECT_EQ(u["unit"].toString().toStdString(), Address(*m_servers[static_cast<std::size_t>(i)]));
    // Per-unit codes: 5 for the refused model, 3 for the faulted transfer, 0 otherwise. The
    // overall 3 above is the worst of these, since 3 ranks worse than 5.
    const int expected = i == 2 ? 5 : i == 5 ? 3 : 0;
    EXPECT_EQ(u["exitCode"].toInt(), expected) << "unit " << i << ": " << r.out;
    if (expected == 0) {
      EXPECT_EQ(u["model"].toString(), "ZN-CV3200");
      EXPECT_EQ(u["before"].toString(), "2.10");
      EXPECT_EQ(u["after"].toString(), "2.17");
    } else {
      // A failed unit carries an error text instead of model and versions.
      EXPECT_FALSE(u["error"].toString().isEmpty()) << "unit " << i;
    }
  }
  for (int i = 0; i < 8; ++i) {
    // WithUnit checks each simulated unit's state. The refused unit stays in its application below
    // 2.17, and the faulted one is left in the boot loader.
    m_servers[static_cast<std::size_t>(i)]->WithUnit([&](CSimUnit& u) {
      if (i == 2) {
        EXPECT_EQ(u.Mode(), SimMode::kApplication);
        EXPECT_NE(u.StoredVersion(), "2.17");
      } else if (i == 5) {
        EXPECT_EQ(u.Mode(), SimMode::kBootLoader);
      } else {
        EXPECT_EQ(u.StoredVersion(), "2.17") << "unit " << i;
      }
    });
  }
}

TEST_F(FleetTest, TheTableNamesEachUnitAndJobsBoundTheRun) {
  AddUnit();
  AddUnit(CSimUnit(SimModel::kCV3100));
  // A unit listed in a file, with comments, blank lines and a repeat that is taken once.
  const std::string list = m_dir + "/units.txt";
  {
    // The file has a comment line, a trailing comment, a blank line and a repeat of the first
    // address; only two units may come of it.
    std::ofstream out(list);
    out << "# the lobby\n" << Address(*m_servers[0]) << "  # first\n\n"
        << Address(*m_servers[1]) << "\n" << Address(*m_servers[0]) << "\n";
  }
  // The @ prefix reads units from the file, and --jobs 1 runs one unit at a time.
  const ToolResult r = RunTool(CVCTL_PATH, {"--tcp", "@" + list, "--jobs", "1", "--timeout", "5", "info"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Unit"), std::string::npos);
  EXPECT_NE(r.out.find("Result"), std::string::npos);
  // The table columns are padded; for info, the before and after columns show the same version.
  EXPECT_NE(r.out.find(Address(*m_servers[0]) + "  ZN-CV3200  2.10    2.10   done"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(Address(*m_servers[1]) + "  ZN-CV3100  2.10    2.10   done"), std::string::npos) << r.out;
  // Two units, two table rows plus the heading.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;
  // --jobs 1: the second unit starts only after the first has ended.
  const auto firstDone = r.err.find(Address(*m_servers[0]) + ": done");
  const auto secondStarted = r.err.find(Address(*m_servers[1]) + ": started");
  ASSERT_NE(firstDone, std::string::npos) << r.err;
  ASSERT_NE(secondStarted, std::string::npos) << r.err;
  EXPECT_LT(firstDone, secondStarted) << r.err;
}

TEST_F(FleetTest, AnAbsentUnitDoesNotStopTheOthersAndSetRunsOnAll) {
  CSimServer& a = AddUnit();
  CSimServer& b = AddUnit();
  // A port where nothing listens: take a free one from a server that is then stopped.
  CSimServer& gone = AddUnit();
  const std::string absent = Address(gone);
  gone.Stop();
  const ToolResult r = RunTool(CVCTL_PATH, {"--tcp", Address(a) + "," + absent + "," + Address(b),
                                            "--timeout", "2", "--json", "set", "unit-name", "DOCK"});
  // Exit 1 is the absent unit's code and the worst one here; the two reachable units still
  // succeed.
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const QJsonArray units = Array(r.out);
  ASSERT_EQ(units.size(), 3);
  EXPECT_EQ(units[0].toObject()["exitCode"].toInt(), 0);
  EXPECT_EQ(units[1].toObject()["exitCode"].toInt(), 1);
  EXPECT_EQ(units[2].toObject()["exitCode"].toInt(), 0);
  for (CSimServer* s : {&a, &b}) {
    // Only the first four characters of the stored name are compared.
    s->WithUnit([](CSimUnit& u) { EXPECT_EQ(u.UnitName().substr(0, 4), "DOCK"); });
  }
}

TEST_F(FleetTest, TheSupportLogHoldsEachUnitsConversation) {
  CSimServer& a = AddUnit();
  CSimServer& b = AddUnit(CSimUnit(SimModel::kCV3100));
  const std::string log = m_dir + "/support.txt";
  // With several units, --log gathers every unit's conversation into one file.
  const ToolResult r = RunTool(CVCTL_PATH, {"--tcp", Address(a) + "," + Address(b), "--timeout", "5",
                                            "--log", log, "info"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // Each unit's section opens with a header line giving its address and exit status; the searches
  // below start at each header's offset.
  const auto first = text.find("===== " + Address(a) + " (exit 0) =====");
  const auto second = text.find("===== " + Address(b) + " (exit 0) =====");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_NE(text.find("Unit: ZN-CV3200", first), std::string::npos) << text;
  EXPECT_NE(text.find("Unit: ZN-CV3100", second), std::string::npos) << text;
  // Lines marked > were sent to the unit and lines marked < came back from it.
  EXPECT_NE(text.find("> (ReadDN)", second), std::string::npos) << text;
  EXPECT_NE(text.find("< ZN-CV3100", second), std::string::npos) << text;
}

// A fleet at mixed versions: only the unit behind the file's version is flashed, the one already
// at it is left alone ("up to date"), the one ahead refused; a second run touches no unit.
TEST_F(FleetTest, ARepeatedUpdateTouchesOnlyTheUnitsThatNeedIt) {
  const std::string file = Firmware();  // 2.17
  AddUnit();                            // 2.10: behind
  CSimUnit current;
  current.SetAppVersion("2.17");
  AddUnit(std::move(current));
  CSimUnit ahead;
  ahead.SetAppVersion("2.20");
  AddUnit(std::move(ahead));
  std::string list;
  // Comma-joined addresses of all three units in the order they were added.
  for (const auto& server : m_servers) list += (list.empty() ? "" : ",") + Address(*server);

  const ToolResult first = RunTool(CVCTL_PATH, {"--tcp", list, "--timeout", "5", "--json", "flash", file});
  // Exit 6 from the unit that is ahead outranks the other units' successes.
  EXPECT_EQ(first.exitCode, 6) << "the refused older version is the worst outcome: " << first.err;
  const QJsonArray units = Array(first.out);
  ASSERT_EQ(units.size(), 3) << first.out;
  EXPECT_EQ(units[0].toObject()["exitCode"].toInt(), 0);
  EXPECT_EQ(units[0].toObject()["result"].toObject()["outcome"].toString(), "updated");
  EXPECT_EQ(units[1].toObject()["exitCode"].toInt(), 0);
  EXPECT_EQ(units[1].toObject()["result"].toObject()["outcome"].toString(), "up to date");
  EXPECT_EQ(units[2].toObject()["exitCode"].toInt(), 6);
  // The up-to-date unit and the refused unit must receive no blocks and no (JumpBP) request.
  for (std::size_t i = 1; i < 3; ++i) {
    m_servers[i]->WithUnit([&](CSimUnit& u) {
      EXPECT_EQ(u.Mode(), SimMode::kApplication) << "unit " << i;
      EXPECT_EQ(u.BlocksReceived(), 0) << "unit " << i;
    });
    EXPECT_EQ(test::TimesReceived(*m_servers[i], "(JumpBP)"), 0) << "unit " << i;
  }
  // The updated unit restarts into 2.17.
  const auto restarted = [&] {
    return m_servers[0]->WithUnit([](CSimUnit& u) { return u.Mode() == SimMode::kApplication && u.AppVersion() == "2.17"; });
  };
  // Polls up to 200 times at 50 ms, about 10 s, until the updated unit is back in its application
  // at 2.17.
  for (int i = 0; i < 200 && !restarted(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(restarted());

  // The second run prints the table rather than JSON, so its rows are matched as text.
  const ToolResult again = RunTool(CVCTL_PATH, {"--tcp", list, "--timeout", "5", "flash", file});
  EXPECT_EQ(again.exitCode, 6) << again.err;
  EXPECT_NE(again.out.find(Address(*m_servers[0]) + "  ZN-CV3200  2.17    2.17   up to date"), std::string::npos)
      << again.out;
  EXPECT_NE(again.out.find(Address(*m_servers[1]) + "  ZN-CV3200  2.17    2.17   up to date"), std::string::npos)
      << again.out;
  EXPECT_NE(again.out.find("exit 6: the file's firmware 2.17 is older than the unit's 2.20"), std::string::npos)
      << again.out;
  // The count is still one, from the first run, so the second run sent no (JumpBP) to unit 0.
  EXPECT_EQ(test::TimesReceived(*m_servers[0], "(JumpBP)"), 1) << "the second run left the updated unit alone";
}

// One unit's run with --log: saved whether the command succeeds or not.
TEST_F(FleetTest, OneUnitsSupportLogIsSavedHoweverTheRunEnds) {
  CSimServer& a = AddUnit();
  const std::string file = Firmware();
  const std::string log = m_dir + "/one.txt";
  ToolResult r = RunTool(CVCTL_PATH, {"--tcp", Address(a), "--timeout", "5", "--log", log, "flash", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string text;
  {
    std::ifstream in(log);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The log opens with the program line.
  EXPECT_EQ(text.rfind("Program: cvctl ", 0), 0u) << text;
  EXPECT_NE(text.find("Unit: ZN-CV3200 'CORVANE UNIT', boot loader"), std::string::npos) << text;
  // The log holds the sent (JumpBP), the final progress line and the recorded exit status.
  for (const char* line : {"> (JumpBP)", "* Progress = 100%,  Block END", "* exit status 0"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }

  const std::string other = m_dir + "/other.znf";
  // A file for another model, so this run is refused with exit 5 before any transfer.
  ASSERT_TRUE(WriteFirmwareFile(other, "ZN-CV3100", "2.17", "2021-09-30", std::vector<std::uint8_t>(10, 1)));
  r = RunTool(CVCTL_PATH, {"--tcp", Address(a), "--timeout", "5", "--log", log, "flash", other});
  EXPECT_EQ(r.exitCode, 5) << r.err;
  {
    std::ifstream in(log);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_NE(text.find("* cvctl: the file is for ZN-CV3100"), std::string::npos) << text;
  EXPECT_NE(text.find("* exit status 5"), std::string::npos) << text;
  // The second run replaced the log rather than appending, so no (JumpBP) line from the first run
  // remains.
  EXPECT_EQ(text.find("(JumpBP)"), std::string::npos) << text;  // this run's lines only
}

// Fleet options that cannot work are refused before any unit is touched.
TEST_F(FleetTest, UsageErrorsTouchNoUnit) {
  CSimServer& a = AddUnit();
  // A comma-separated address list makes the command a fleet run.
  const std::string where = Address(a) + "," + Address(a);
  // Each case is a usage error: get network and --trace in a fleet run, port 99999, a missing list
  // file, --jobs 0, and --all-serial with --tcp.
  const std::vector<std::vector<std::string>> cases = {
      {"--tcp", where, "get", "network"},
      {"--tcp", where, "--trace", "info"},
      {"--tcp", Address(a) + ",host:99999", "info"},
      {"--tcp", "@" + m_dir + "/missing.txt", "info"},
      {"--tcp", where, "--jobs", "0", "info"},
      {"--all-serial", "--tcp", where, "info"},
  };
  for (const auto& args : cases) {
    const ToolResult r = RunTool(CVCTL_PATH, args);
    // Usage errors exit with 2.
    EXPECT_EQ(r.exitCode, 2) << args[1] << " " << args[2] << ": " << r.err;
  }
  // No case opened a connection to the unit.
  EXPECT_EQ(a.ConnectionCount(), 0);
}

}  // namespace
}  // namespace cv
