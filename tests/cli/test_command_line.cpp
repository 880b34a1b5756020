#include <gtest/gtest.h>

#include "cli/CommandLine.h"

namespace cv::cli {
namespace {

std::optional<CommandLine> Parse(std::vector<std::string> args, std::string& error) {
  return ParseCommandLine(args, error);
}

TEST(CommandLine, GlobalOptionsMayStandAnywhere) {
  std::string error;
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
  const auto cl = Parse({"set", "network", "--ip", "192.168.1.100", "--tcp-port=23", "--force"}, error);
  ASSERT_TRUE(cl) << error;
  EXPECT_EQ(cl->Value("--ip"), "192.168.1.100");
  EXPECT_EQ(cl->Value("--tcp-port"), "23");
  EXPECT_TRUE(cl->flags.count("--force"));
  EXPECT_EQ(cl->tcpPort, 23);  // the global default is untouched
}

TEST(CommandLine, BadInvocationsAreRefusedWithAReason) {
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

}  // namespace
}  // namespace cv::cli
