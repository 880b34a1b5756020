/*
 * Checks the cvctl argument parser and per-command help by their results. ParseCommandLine either
 * fills a CommandLine with global settings, the command word, positional words, flags and option
 * values, or returns nothing with a reason in error. The tests feed word lists and check where
 * each word lands, whatever its position, and that every refusal names the offending word.
 * CommandHelpText is checked to give one usage block per known command and nothing otherwise.
 */
#include <gtest/gtest.h>

#include "cli/CommandHelp.h"
#include "cli/CommandLine.h"

namespace cv::cli {
namespace {

// Takes args by value so the tests can pass braced word lists directly.
std::optional<CommandLine> Parse(std::vector<std::string> args, std::string& error) {
  return ParseCommandLine(args, error);
}

TEST(CommandLine, GlobalOptionsMayStandAnywhere) {
  std::string error;
  // Global options before the command, after its words, and in --name=value form all land in the
  // global fields, and the positional words keep their order.
  const auto cl = Parse({"--tcp", "10.0.0.5:8000", "set", "ir", "3", "7.5", "--json", "--timeout=2.5"}, error);
  ASSERT_TRUE(cl) << error;
  EXPECT_EQ(cl->tcpHost, "10.0.0.5");
  EXPECT_EQ(cl->tcpPort, 8000);
  EXPECT_TRUE(cl->json);
  EXPECT_DOUBLE_EQ(cl->timeoutSeconds, 2.5);
  EXPECT_EQ(cl->command, "set");
  EXPECT_EQ(cl->args, (std::vector<std::string>{"ir", "3", "7.5"}));
}

TEST(CommandLine, CommandOptionsKeepTheirValues) {
  std::string error;
  const auto cl = Parse({"set", "network", "--ip", "192.168.1.100", "--tcp-port=23"}, error);
  ASSERT_TRUE(cl) << error;
  EXPECT_EQ(cl->Value("--ip"), "192.168.1.100");
  EXPECT_EQ(cl->Value("--tcp-port"), "23");
  EXPECT_EQ(cl->tcpPort, 23);  // the global default is untouched
  const auto flash = Parse({"flash", "new.znf", "--force"}, error);
  ASSERT_TRUE(flash) << error;
  EXPECT_TRUE(flash->flags.count("--force"));
  EXPECT_EQ(flash->args, std::vector<std::string>{"new.znf"});
  // A flag is its command's own.
  EXPECT_FALSE(Parse({"set", "network", "--force"}, error));
  // The refusal must name the flag that does not belong to the command.
  EXPECT_NE(error.find("--force"), std::string::npos) << error;
}

// A word of a command that happens to name another command stays the first command's.
TEST(CommandLine, OneCommandARun) {
  std::string error;
  const auto cl = Parse({"set", "unit-name", "pack"}, error);
  ASSERT_TRUE(cl) << error;
  EXPECT_EQ(cl->command, "set");
  EXPECT_EQ(cl->args, (std::vector<std::string>{"unit-name", "pack"}));
  const auto help = Parse({"help", "flash"}, error);
  ASSERT_TRUE(help) << error;
  EXPECT_EQ(help->command, "help");
  EXPECT_EQ(help->args, std::vector<std::string>{"flash"});
}

TEST(CommandLine, BadInvocationsAreRefusedWithAReason) {
  // Each list must be refused with a non-empty reason: an unknown global, an option missing its
  // value, port 0 or an empty host, a negative or non-numeric timeout, two transports at once, and
  // a value on a plain flag.
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus", "info"},       {"info", "--ip"},          {"--tcp", "host:0", "info"},
      {"--tcp", ":23", "info"},  {"--timeout", "-1", "info"}, {"--timeout", "x", "info"},
      {"--port", "/dev/ttyACM0", "--tcp", "h", "info"},      {"--rs232", "--tcp", "h", "info"},
      {"--json=1", "info"},
  };
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(Parse(args, error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}


// --version is the program's own everywhere but after pack, where the old spelling of the
// firmware version still stands.
TEST(CommandLine, VersionIsTheProgramsOwnButAfterPack) {
  struct Case {
    std::vector<std::string> args;
    bool programVersion;
    std::string firmwareVersion;
  };
  // Each case gives whether --version counts as the program's flag and what --firmware-version
  // ends up holding. After pack, --version with a value is read as the firmware version, and
  // --firmware-version is also accepted before the command word.
  const std::vector<Case> cases = {
      {{"--version"}, true, ""},
      {{"info", "--version"}, true, ""},
      {{"--version", "pack"}, true, ""},
      {{"pack", "img", "--version", "2.03"}, false, "2.03"},
      {{"pack", "img", "--version=2.04"}, false, "2.04"},
      {{"pack", "img", "--firmware-version", "2.05"}, false, "2.05"},
      {{"--firmware-version=2.06", "pack", "img"}, false, "2.06"},
      {{"--firmware-version", "2.07", "--json", "pack", "img"}, false, "2.07"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto cl = Parse(c.args, error);
    ASSERT_TRUE(cl) << c.args[0] << ": " << error;
    EXPECT_EQ(cl->flags.count("--version") != 0, c.programVersion) << c.args[0];
    EXPECT_EQ(cl->Value("--firmware-version"), c.firmwareVersion) << c.args[0];
  }
  std::string error;
  // Outside pack, --version takes no value, so an attached value is refused and named.
  EXPECT_FALSE(Parse({"--version=1"}, error));
  EXPECT_NE(error.find("--version"), std::string::npos) << error;
}

TEST(CommandLine, UsageErrorsNameTheOffendingArgument) {
  // Pairs each bad invocation with text its error must contain. The pack case shows that a bare
  // --version there is reported as --firmware-version needing a value.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--bogus", "info"}, "--bogus"},
      {{"info", "--ip"}, "--ip"},
      {{"--jobs", "0", "info"}, "--jobs"},
      {{"pack", "img", "--version"}, "--firmware-version needs a value"},
      {{"--json=1", "info"}, "--json takes no value"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"info", "extra", "--ip=1.2.3.4"}, "unknown option --ip"},
      // A command's options belong to it, wherever they stand.
      {{"--force", "pack", "img"}, "unknown option --force"},
  };
  for (const auto& [args, named] : cases) {
    std::string error;
    EXPECT_FALSE(Parse(args, error)) << named;
    EXPECT_NE(error.find(named), std::string::npos) << error;
  }
}

// After "--" every word is the command's, dashes and all (a unit may be named "-Lobby").
TEST(CommandLine, WordsAfterTwoDashesAreTheCommandsArguments) {
  std::string error;
  // Words before -- still parse as usual, so --json sets the global flag. After it, -Lobby and
  // --tcp go to args and tcpHost stays empty.
  const auto cl = Parse({"set", "unit-name", "--json", "--", "-Lobby", "--tcp"}, error);
  ASSERT_TRUE(cl) << error;
  EXPECT_EQ(cl->args, (std::vector<std::string>{"unit-name", "-Lobby", "--tcp"}));
  EXPECT_TRUE(cl->json);
  EXPECT_TRUE(cl->tcpHost.empty());
  // A dashed word that follows an option needing a value is taken as that value, so -0.5 becomes
  // the value of --video without needing --.
  const auto negative = Parse({"set", "sensor", "3", "--mode", "video", "--video", "-0.5"}, error);
  ASSERT_TRUE(negative) << error;
  EXPECT_EQ(negative->Value("--video"), "-0.5");
}

TEST(CommandHelp, EachCommandHasItsOwnHelp) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"info", "Usage: cvctl [global options] info"},
      {"flash", "--force"},
      {"inspect", "FILE.znf"},
      {"fetch", "--ca-file"},
      {"get", "sensors"},
      {"set", "--tcp-port"},
      {"calibrate", "video|audio"},
      {"defaults", "sensors"},
      {"pack", "--firmware-version"},
      {"doctor", "dialout"},
  };
  for (const auto& [command, mentioned] : cases) {
    const auto help = CommandHelpText(command);
    ASSERT_TRUE(help) << command;
    // Comparing find with 0 requires the usage line to open the text, not merely appear somewhere
    // in it.
    EXPECT_EQ(help->find("Usage: cvctl [global options] " + command), 0u) << *help;
    EXPECT_NE(help->find(mentioned), std::string::npos) << command;
    // The global usage lists every command; a command's help is that command's alone.
    EXPECT_EQ(help->find("Commands:"), std::string::npos) << command;
  }
  // Empty and unknown names yield no help text rather than falling back to the global usage.
  EXPECT_FALSE(CommandHelpText(""));
  EXPECT_FALSE(CommandHelpText("bogus"));
}

}  // namespace
}  // namespace cv::cli
