#pragma once
// Runs a program of the build as a child process and collects its exit status and output.
#include <string>
#include <vector>

namespace cv::test {

struct ToolResult {
  int exitCode = -1;  // -1 when it had to be killed
  std::string out, err;
};

// Kills the child after guardSeconds so that a hanging tool fails the test instead of the suite.
ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                   int guardSeconds = 120);

}  // namespace cv::test
