/*
 * Checks the port doctor. ExplainOpenFailure turns an open error number into advice. RunDoctor
 * checks a list of candidate device paths against a by-id directory and a proc tree named in
 * DoctorPaths, and FormatDoctorReport and DoctorSummary render the DoctorReport it returns. The
 * tests build fake by-id links and proc entries under a per-process temp directory, so no system
 * state is read. A pseudo-terminal stands in for a serial port that opens, and an injected open
 * function stands in for one that refuses. Each test that builds a temp tree removes it at its
 * end.
 */
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "link/PortDoctor.h"

namespace cv {
namespace {
namespace fs = std::filesystem;

TEST(Doctor, ExplainsPermissionBusyAndGone) {
  // EACCES with inGroup false: the advice names the group and the usermod command that would add
  // the user to it.
  const std::string notMember = ExplainOpenFailure(EACCES, "/dev/ttyACM0", "dialout", false, "");
  EXPECT_NE(notMember.find("group 'dialout'"), std::string::npos);
  EXPECT_NE(notMember.find("usermod -aG dialout"), std::string::npos);
  // Same error with inGroup true: the user already belongs, so the advice turns to logging in
  // again and must not mention usermod.
  const std::string member = ExplainOpenFailure(EACCES, "/dev/ttyACM0", "dialout", true, "");
  EXPECT_NE(member.find("log out and in again"), std::string::npos);
  EXPECT_EQ(member.find("usermod"), std::string::npos);
  // For EBUSY the holder text is passed through into the message unchanged.
  EXPECT_NE(ExplainOpenFailure(EBUSY, "/dev/ttyUSB0", "dialout", true, "minicom (pid 42)")
                .find("minicom (pid 42)"),
            std::string::npos);
  // ENXIO reads as a device that has gone; group and holder are empty because this message does
  // not use them.
  EXPECT_NE(ExplainOpenFailure(ENXIO, "/dev/ttyUSB0", "", true, "").find("gone"), std::string::npos);
}

TEST(Doctor, ListsExistingCandidatesWithByIdNamesAndWarnsOfPortGrabbers) {
  int master = -1, slave = -1;
  char name[128];
  // openpty yields a real tty path in name that opens, standing in for a serial device.
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  // The pid in the directory name keeps concurrent test processes from sharing a tree.
  const fs::path root = fs::temp_directory_path() / ("doctor-" + std::to_string(getpid()));
  fs::create_directories(root / "by-id");
  fs::create_directories(root / "proc" / "77");
  // The by-id link points at the pty path, so RunDoctor can map that path back to this link name.
  fs::create_symlink(name, root / "by-id" / "usb-Corvane_CV3200-if00");
  // A fake process entry whose comm names a service that grabs ports, so the grabber warning
  // fires.
  std::ofstream(root / "proc" / "77" / "comm") << "ModemManager\n";

  // The missing path is left out of ports. The third DoctorPaths member is left empty, so no probe
  // is injected.
  const DoctorReport report =
      RunDoctor({"/dev/does-not-exist", name}, {(root / "by-id").string(), (root / "proc").string(), {}});
  ASSERT_EQ(report.ports.size(), 1u);
  EXPECT_EQ(report.ports[0].path, name);
  EXPECT_EQ(report.ports[0].byIdName, "usb-Corvane_CV3200-if00");
  EXPECT_TRUE(report.ports[0].opens);
  ASSERT_EQ(report.warnings.size(), 1u);
  EXPECT_NE(report.warnings[0].find("ModemManager"), std::string::npos);
  EXPECT_NE(FormatDoctorReport(report).find("opens fine"), std::string::npos);

  close(master);
  close(slave);
  fs::remove_all(root);
}

TEST(Doctor, SaysSoWhenNoPortExists) {
  // Both lookup directories are absent and the only candidate does not exist, so the report has no
  // ports.
  const DoctorReport report = RunDoctor({"/dev/does-not-exist"}, {"/nonexistent", "/nonexistent", {}});
  EXPECT_TRUE(report.ports.empty());
  EXPECT_NE(FormatDoctorReport(report).find("No serial port"), std::string::npos);
}

}  // namespace
}  // namespace cv

namespace cv {
namespace {

// Builds a finding for a port refused with EACCES under the dialout group; inGroup says whether
// the user already belongs to it.
PortFinding Denied(const std::string& path, bool inGroup) {
  PortFinding f;
  f.path = path;
  f.error = EACCES;
  f.group = "dialout";
  f.inGroup = inGroup;
  return f;
}

// Builds a finding for a port that opened; error keeps its default.
PortFinding Opens(const std::string& path) {
  PortFinding f;
  f.path = path;
  f.opens = true;
  return f;
}

// The one line a window shows: the likeliest reason first (a port this user may not open, then
// one another program holds, then a service known to take such ports), silence last.
TEST(DoctorSummary, NamesTheLikeliestReason) {
  // An EBUSY finding with a holder, reused in two cases to show how the summary ranks causes.
  PortFinding busy;
  busy.path = "/dev/ttyUSB0";
  busy.error = EBUSY;
  busy.holder = "minicom (pid 42)";
  struct Case {
    const char* what;
    DoctorReport report;
    const char* line;
  };
  // 'denied before busy' lists the busy port first, so the summary's ranking, not list order,
  // picks the line. 'modem manager' fills the two later report lists.
  const Case cases[] = {
      {"nothing", {}, "No serial port is present: check the USB cable and the unit's power"},
      {"denied", {{Opens("/dev/ttyUSB0"), Denied("/dev/ttyACM0", false)}, {}, {}},
       "Permission denied on /dev/ttyACM0: join the dialout group"},
      {"denied, joined since", {{Denied("/dev/ttyACM0", true)}, {}, {}},
       "Permission denied on /dev/ttyACM0: log out and in again to use the dialout group"},
      {"busy", {{Opens("/dev/ttyACM0"), busy}, {}, {}}, "/dev/ttyUSB0 is held by minicom (pid 42)"},
      {"denied before busy", {{busy, Denied("/dev/ttyACM1", false)}, {}, {}},
       "Permission denied on /dev/ttyACM1: join the dialout group"},
      {"modem manager", {{Opens("/dev/ttyACM0")}, {"..."}, {"ModemManager"}},
       "A modem manager (ModemManager) may hold the port"},
      {"silent", {{Opens("/dev/ttyACM0"), Opens("/dev/ttyUSB0")}, {}, {}},
       "Serial ports are present but no unit answers on them"},
  };
  // The case name is streamed into the failure text so a failing row can be told apart.
  for (const Case& c : cases) EXPECT_EQ(DoctorSummary(c.report), c.line) << c.what;
}

// The open is a probe the caller may replace, so a refused port is found without a real device
// that refuses.
TEST(DoctorSummary, ComesFromTheFindingsOfAnInjectedOpen) {
  const fs::path root = fs::temp_directory_path() / ("doctor-probe-" + std::to_string(getpid()));
  fs::create_directories(root);
  const std::string port = (root / "ttyACM0").string();
  // An empty regular file makes the path exist; only the injected open decides the outcome.
  std::ofstream(port) << "";
  // The probe returns an errno value per path: EACCES for the port and ENOENT for anything else.
  // The by-id and proc directories are never created.
  DoctorPaths where{(root / "by-id").string(), (root / "proc").string(),
                    [&](const std::string& path) { return path == port ? EACCES : ENOENT; }};
  const DoctorReport report = RunDoctor({port}, where);
  ASSERT_EQ(report.ports.size(), 1u);
  EXPECT_FALSE(report.ports[0].opens);
  EXPECT_EQ(report.ports[0].error, EACCES);
  // rfind at position 0 checks that the summary starts with the prefix; the advice after it is not
  // pinned.
  EXPECT_EQ(DoctorSummary(report).rfind("Permission denied on " + port + ": ", 0), 0u) << DoctorSummary(report);
  EXPECT_NE(FormatDoctorReport(report).find("permission denied"), std::string::npos);
  fs::remove_all(root);
}

}  // namespace
}  // namespace cv
