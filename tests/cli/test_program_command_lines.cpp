// The three programs answer --version and --help alike and refuse what they do not know.
#include <gtest/gtest.h>

#include "ProgramVersion.h"
#include "ToolRunner.h"

namespace cv {
namespace {

using test::RunTool;
using test::ToolResult;

// The name is the text each program must print first for --version and --help; the path is the
// executable that RunTool starts.
struct Program {
  const char* name;
  const char* path;
};

// Both loops below run every check once per entry, so a program added here is covered by them all.
const Program kPrograms[] = {{"cvctl", CVCTL_PATH}, {"cvsim", CVSIM_PATH}, {"cvmanager", CVMANAGER_PATH}};

TEST(ProgramCommandLines, VersionAndHelpGoToStdoutAndAgree) {
  for (const auto& program : kPrograms) {
    const ToolResult version = RunTool(program.path, {"--version"});
    EXPECT_EQ(version.exitCode, 0) << program.name << ": " << version.err;
    // The whole of stdout must match exactly, e.g. "cvctl " + kProgramVersion + "\n", so any extra
    // line or missing newline fails.
    EXPECT_EQ(version.out, std::string(program.name) + " " + kProgramVersion + "\n");
    const ToolResult help = RunTool(program.path, {"--help"});
    EXPECT_EQ(help.exitCode, 0) << program.name << ": " << help.err;
    // rfind with position 0 can only match at the start, so this passes only when the help text
    // begins with "Usage: <name>".
    EXPECT_EQ(help.out.rfind(std::string("Usage: ") + program.name, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("Options:"), std::string::npos) << program.name;
    EXPECT_TRUE(help.err.empty()) << program.name << ": " << help.err;
  }
}

TEST(ProgramCommandLines, UsageErrorsGoToStderrWithStatusTwoNamingTheArgument) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string named;
  };
  // Each case gives the text stderr must contain: usually the option, but for a bad value inside
  // an option's argument, such as the fault "melt@ReadDN", the bad part itself.
  const std::vector<Case> cases = {
      {CVCTL_PATH, {"--bogus", "info"}, "--bogus"},
      {CVSIM_PATH, {"--bogus"}, "--bogus"},
      {CVSIM_PATH, {"--tcp", "70000"}, "--tcp"},
      {CVSIM_PATH, {"--pty", "--model", "CV9999"}, "--model"},
      {CVSIM_PATH, {"--pty", "--fault", "melt@ReadDN"}, "melt"},
      {CVSIM_PATH, {"--version=1"}, "--version"},
      {CVSIM_PATH, {"--link", "/tmp/x", "--tcp", "0"}, "--link"},
      {CVMANAGER_PATH, {"--bogus"}, "--bogus"},
      {CVMANAGER_PATH, {"--port"}, "--port"},
      {CVMANAGER_PATH, {"stray"}, "stray"},
  };
  for (const auto& c : cases) {
    const ToolResult r = RunTool(c.program, c.args);
    // Status 2 separates usage errors from the 0 of the runs above.
    EXPECT_EQ(r.exitCode, 2) << c.named << ": " << r.err;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

// Qt's own options are Qt's: the program's parser lets them through, values included.
TEST(ProgramCommandLines, QtsOwnOptionsPassThePrograms) {
  // -platform takes its value as the next argument and -style joins it with '='; "offscreen" must
  // not be taken as a stray argument, so --version still answers with status 0.
  const ToolResult r = RunTool(CVMANAGER_PATH, {"-platform", "offscreen", "-style=fusion", "--version"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, std::string("cvmanager ") + kProgramVersion + "\n");
}

}  // namespace
}  // namespace cv
