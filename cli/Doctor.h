#pragma once
// "cvctl doctor": why a unit on a serial port is not found on this Linux machine.
#include <string>
#include <vector>

#include "link/PortTable.h"

namespace cv::cli {

struct PortFinding {
  std::string path;
  std::string byIdName;   // the /dev/serial/by-id name that points here, if any
  bool opens = false;
  std::string problem;    // empty when it opens; otherwise what stops it and what to do
};

struct DoctorReport {
  std::vector<PortFinding> ports;     // candidates that exist
  std::vector<std::string> warnings;  // services known to grab USB serial ports
};

// Where the doctor looks; tests point these at a tree of their own.
struct DoctorPaths {
  std::string byIdDir = "/dev/serial/by-id";
  std::string procDir = "/proc";
};

DoctorReport RunDoctor(const PortTable& candidates, const DoctorPaths& where = {});

// The advice for an open that failed with errno err on path (pure, for tests):
// owner group name, whether this user is in that group, and the process holding the port.
std::string ExplainOpenFailure(int err, const std::string& path, const std::string& groupName,
                               bool userInGroup, const std::string& holder);

std::string FormatDoctorReport(const DoctorReport& report);

}  // namespace cv::cli
