// The parts of a fleet run that need no unit: the unit list, the worst outcome, the table, and
// the options.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "cli/CommandLine.h"
#include "cli/FleetOutcome.h"
#include "cli/FleetTargets.h"

namespace cv::cli {
namespace {

// Collects the unit labels in order, for comparison as a whole list.
std::vector<std::string> Labels(const std::vector<FleetUnit>& units) {
  std::vector<std::string> out;
  for (const auto& u : units) out.push_back(u.label);
  return out;
}

TEST(FleetTargets, ListsAreReadAsHostAndPort) {
  struct Case {
    std::string list;
    std::vector<std::string> labels;  // empty: refused
  };
  // Port 23 is added when none is given, blanks are trimmed and empty entries skipped, and entries
  // equal after defaulting are kept once. Port 0, port 65536, an empty host and an inner space are
  // refused.
  const std::vector<Case> cases = {
      {"10.0.0.5,10.0.0.6:2000", {"10.0.0.5:23", "10.0.0.6:2000"}},
      {" a , b:24 ,", {"a:23", "b:24"}},
      {"a,a:23,b", {"a:23", "b:23"}},  // one unit named twice is one unit
      {"a,b:0", {}},
      {"a,b:65536", {}},
      {"a,:80", {}},
      {"a,b c", {}},
      {",", {}},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto units = ParseTcpFleet(c.list, error);
    // An empty expected list marks a refused input, which must return no units and set an error.
    if (c.labels.empty()) {
      EXPECT_FALSE(units) << c.list;
      EXPECT_FALSE(error.empty()) << c.list;
    } else {
      ASSERT_TRUE(units) << c.list << ": " << error;
      EXPECT_EQ(Labels(*units), c.labels) << c.list;
      // where holds the arguments that address this unit alone: --tcp and its label.
      EXPECT_EQ((*units)[0].where, (std::vector<std::string>{"--tcp", c.labels[0]}));
    }
  }
}

TEST(FleetTargets, AFileHasOneUnitALineAndNamesTheBadLine) {
  const std::string path = "/tmp/cvctl-fleet-list-" + std::to_string(getpid()) + ".txt";
  {
    std::ofstream out(path);
    // Blank lines, padding and # comments are ignored, and each remaining line is one unit.
    out << "# hall\n  10.1.1.1   \n\n10.1.1.2:4001 # stage\n";
  }
  std::string error;
  auto units = ParseTcpFleet("@" + path, error);
  ASSERT_TRUE(units) << error;
  EXPECT_EQ(Labels(*units), (std::vector<std::string>{"10.1.1.1:23", "10.1.1.2:4001"}));
  {
    std::ofstream out(path);
    out << "10.1.1.1\n10.1.1.2:x\n";
  }
  units = ParseTcpFleet("@" + path, error);
  EXPECT_FALSE(units);
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  std::remove(path.c_str());
  EXPECT_FALSE(ParseTcpFleet("@" + path, error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
  // A FIFO in the list's place is refused, not waited on (nothing will ever write to it).
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_FALSE(ParseTcpFleet("@" + path, error));
  EXPECT_NE(error.find("is a FIFO, not a regular file"), std::string::npos) << error;
  std::remove(path.c_str());
}

TEST(FleetOutcome, TheWorstUnitGivesTheExitStatus) {
  struct Case {
    std::vector<int> codes;
    int worst;
  };
  // The cases imply this order from worst: 3, 4, 5, 6, 1, 2, 0. -1 counts as 3, and an empty list
  // gives 0.
  const std::vector<Case> cases = {
      {{0, 0, 0}, 0}, {{0, 1, 0}, 1}, {{1, 5, 0}, 5}, {{5, 4, 1}, 4},
      {{4, 3, 5}, 3}, {{0, -1}, 3},  {{2, 1}, 1},      {{}, 0},
      // A refused older version: below a refused model, above a unit not found.
      {{6, 1, 0}, 6}, {{5, 6}, 5},   {{6, 4}, 4},      {{2, 6}, 6},
  };
  for (const auto& c : cases) {
    std::vector<FleetOutcome> outcomes;
    // Only the exit code affects the ranking; the other fields are left empty.
    for (int code : c.codes) outcomes.push_back({"u", code, "", "", "", "", {}});
    EXPECT_EQ(WorstExitCode(outcomes), c.worst) << ::testing::PrintToString(c.codes);
  }
}

TEST(FleetOutcome, TheTableShowsModelVersionsAndEachUnitsResult) {
  FleetOutcome flashed{"10.0.0.5:23", 0, "", "", "", "", {}};
  // ReadResult takes the model and versions from a child's JSON: previousVersion and version for a
  // flash, and firmwareVersion for both columns in info.
  ReadResult(flashed, R"({"deviceName":"ZN-CV3200","previousVersion":"2.10","version":"2.07"})");
  FleetOutcome info{"10.0.0.6:23", 0, "", "", "", "", {}};
  ReadResult(info, R"({"deviceName":"ZN-CV3100","firmwareVersion":"2.10"})");
  FleetOutcome failed{"10.0.0.7:23", 5, "", "", "", "the file is for ZN-CV3200", {}};
  // Empty text leaves dashes in the model and version cells, and the error text follows 'exit 5:'.
  ReadResult(failed, "");
  std::ostringstream out;
  PrintFleetTable(out, {flashed, info, failed});
  // Here each column is as wide as its widest cell plus two spaces.
  EXPECT_EQ(out.str(),
            "Unit         Model      Before  After  Result\n"
            "10.0.0.5:23  ZN-CV3200  2.10    2.07   done\n"
            "10.0.0.6:23  ZN-CV3100  2.10    2.10   done\n"
            "10.0.0.7:23  -          -       -      exit 5: the file is for ZN-CV3200\n");
}

TEST(FleetOptions, SeveralUnitsAndTheirLimits) {
  std::string error;
  auto cl = ParseCommandLine({"--tcp", "a,b", "--jobs", "3", "--log", "x.txt", "flash", "f.znf"}, error);
  ASSERT_TRUE(cl) << error;
  EXPECT_TRUE(cl->Fleet());
  EXPECT_EQ(cl->tcpList, "a,b");
  EXPECT_EQ(cl->jobs, 3);
  EXPECT_EQ(cl->logPath, "x.txt");
  cl = ParseCommandLine({"--tcp=@units.txt", "info"}, error);
  ASSERT_TRUE(cl) << error;
  EXPECT_EQ(cl->tcpList, "@units.txt");
  // With no --jobs, the job count is 8.
  EXPECT_EQ(cl->jobs, 8);
  cl = ParseCommandLine({"--all-serial", "info"}, error);
  ASSERT_TRUE(cl) << error;
  EXPECT_TRUE(cl->Fleet());
  cl = ParseCommandLine({"--tcp", "a:24", "info"}, error);
  ASSERT_TRUE(cl) << error;
  // A single address, even with a port, does not make a fleet run, and no log path is set.
  EXPECT_FALSE(cl->Fleet());
  EXPECT_TRUE(cl->logPath.empty());  // no log unless asked for

  // Refused: --jobs outside 1 to 256 or not a number, an empty --log, and conflicting target
  // options.
  const std::vector<std::vector<std::string>> refused = {
      {"--jobs", "0", "info"},          {"--jobs", "x", "info"},
      {"--jobs", "257", "info"},        {"--log", "", "info"},
      {"--all-serial", "--port", "/dev/ttyACM0", "info"},
      {"--all-serial", "--tcp", "a", "info"},
      {"--port", "/dev/ttyACM0", "--tcp", "a,b", "info"},
      {"--rs232", "--tcp", "a,b", "info"},
  };
  for (const auto& args : refused) {
    EXPECT_FALSE(ParseCommandLine(args, error)) << args[0] << " " << args[1];
  }
}

}  // namespace
}  // namespace cv::cli
