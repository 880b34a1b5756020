#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "cli/Doctor.h"

namespace cv::cli {
namespace {
namespace fs = std::filesystem;

TEST(Doctor, ExplainsPermissionBusyAndGone) {
  const std::string notMember = ExplainOpenFailure(EACCES, "/dev/ttyACM0", "dialout", false, "");
  EXPECT_NE(notMember.find("group 'dialout'"), std::string::npos);
  EXPECT_NE(notMember.find("usermod -aG dialout"), std::string::npos);
  const std::string member = ExplainOpenFailure(EACCES, "/dev/ttyACM0", "dialout", true, "");
  EXPECT_NE(member.find("log out and in again"), std::string::npos);
  EXPECT_EQ(member.find("usermod"), std::string::npos);
  EXPECT_NE(ExplainOpenFailure(EBUSY, "/dev/ttyUSB0", "dialout", true, "minicom (pid 42)")
                .find("minicom (pid 42)"),
            std::string::npos);
  EXPECT_NE(ExplainOpenFailure(ENXIO, "/dev/ttyUSB0", "", true, "").find("gone"), std::string::npos);
}

TEST(Doctor, ListsExistingCandidatesWithByIdNamesAndWarnsOfPortGrabbers) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  const fs::path root = fs::temp_directory_path() / ("doctor-" + std::to_string(getpid()));
  fs::create_directories(root / "by-id");
  fs::create_directories(root / "proc" / "77");
  fs::create_symlink(name, root / "by-id" / "usb-Corvane_CV3200-if00");
  std::ofstream(root / "proc" / "77" / "comm") << "ModemManager\n";

  const DoctorReport report =
      RunDoctor({"/dev/does-not-exist", name}, {(root / "by-id").string(), (root / "proc").string()});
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
  const DoctorReport report = RunDoctor({"/dev/does-not-exist"}, {"/nonexistent", "/nonexistent"});
  EXPECT_TRUE(report.ports.empty());
  EXPECT_NE(FormatDoctorReport(report).find("No serial port"), std::string::npos);
}

}  // namespace
}  // namespace cv::cli
