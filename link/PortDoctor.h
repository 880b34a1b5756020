#pragma once
// Why a unit on a serial port is not found on this Linux machine: which candidate ports exist,
// whether each opens and what stops it, and which services are known to take such ports.
// Used by "cvctl doctor" and by the desktop program's hint when no unit answers. It reads /dev
// and /proc, so the desktop program runs it away from its window thread.
#include <functional>
#include <string>
#include <vector>

#include "link/PortTable.h"

namespace cv {

struct PortFinding {
  std::string path;
  std::string byIdName;   // the /dev/serial/by-id name that points here, if any
  bool opens = false;
  std::string problem;    // empty when it opens; otherwise what stops it and what to do
  int error = 0;          // errno of the failed open
  std::string group;      // the port's owner group
  bool inGroup = false;   // this user is a member of it
  std::string holder;     // the process holding a busy port, as "name (pid N)"
};

struct DoctorReport {
  std::vector<PortFinding> ports;     // candidates that exist
  std::vector<std::string> warnings;  // services known to grab USB serial ports
  std::vector<std::string> grabbers;  // their process names
};

// Where the doctor looks; tests point these at a tree of their own. openError: the errno of
// opening a path, 0 when it opens; the real open when empty.
struct DoctorPaths {
  std::string byIdDir = "/dev/serial/by-id";
  std::string procDir = "/proc";
  std::function<int(const std::string&)> openError;
};

DoctorReport RunDoctor(const PortTable& candidates, const DoctorPaths& where = {});

// The advice for an open that failed with errno err on path (pure, for tests):
// owner group name, whether this user is in that group, and the process holding the port.
std::string ExplainOpenFailure(int err, const std::string& path, const std::string& groupName,
                               bool userInGroup, const std::string& holder);

std::string FormatDoctorReport(const DoctorReport& report);

// The one finding that most likely explains why no unit answers, as one short line.
std::string DoctorSummary(const DoctorReport& report);

}  // namespace cv
