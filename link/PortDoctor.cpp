/*
 * Works out why serial ports cannot be used by probing the machine. RunDoctor checks each
 * candidate path that exists, matches it to a /dev/serial/by-id name by resolved target, and tries
 * to open it. On failure it records the errno, the owner group and whether this user is in it,
 * plus, for EBUSY only, the process holding the port, found through /proc fd links. It then lists
 * running services known to grab such ports. FormatDoctorReport writes the whole report and
 * DoctorSummary picks the single most telling line; DoctorPaths lets tests swap the directories
 * and the open.
 */
#include "link/PortDoctor.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace cv {
namespace fs = std::filesystem;
namespace {

// The effective group or any supplementary group counts. getgroups(0, nullptr) only asks for the
// count; the loop uses the second call's result, so a failure there (-1) gives false.
bool UserInGroup(gid_t gid) {
  if (getegid() == gid) return true;
  const int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  const int got = getgroups(n, groups.data());
  for (int i = 0; i < got; ++i)
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  return false;
}

// Falls back to the numeric id, e.g. "20", when the group database has no entry.
std::string GroupName(gid_t gid) {
  if (const group* g = getgrgid(gid)) return g->gr_name;
  return std::to_string(gid);
}

// Empty when the file cannot be read; used for /proc/<pid>/comm, whose one line is the process
// name.
std::string ReadFirstLine(const fs::path& p) {
  std::ifstream in(p);
  std::string line;
  std::getline(in, line);
  return line;
}

// The first process with an open descriptor on path, as "name (pid N)".
std::string FindHolder(const std::string& path, const std::string& procDir) {
  // Resolves the path so that a symlink to the port still matches the real node that fd links
  // name; an unresolvable path gives no holder.
  std::error_code ec;
  const fs::path target = fs::canonical(path, ec);
  if (ec) return {};
  for (const auto& proc : fs::directory_iterator(procDir, ec)) {
    const std::string pid = proc.path().filename();
    // Only entries starting with a digit are processes.
    if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
    std::error_code fdEc;
    // Processes whose fd directory cannot be listed, such as other users' processes, yield no
    // entries and are passed over.
    for (const auto& fd : fs::directory_iterator(proc.path() / "fd", fdEc)) {
      std::error_code linkEc;
      if (fs::read_symlink(fd.path(), linkEc) == target && !linkEc) {
        return ReadFirstLine(proc.path() / "comm") + " (pid " + pid + ")";
      }
    }
  }
  return {};
}

std::vector<std::string> RunningServices(const std::string& procDir) {
  // Matched exactly against each process name.
  static const char* kGrabbers[] = {"ModemManager", "brltty"};
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& proc : fs::directory_iterator(procDir, ec)) {
    const std::string comm = ReadFirstLine(proc.path() / "comm");
    for (const char* name : kGrabbers) {
      // Each service is listed once, however many processes carry its name.
      if (comm == name && std::find(found.begin(), found.end(), comm) == found.end()) {
        found.push_back(comm);
      }
    }
  }
  return found;
}

// Probes with the flags the serial link uses, O_NONBLOCK included so that the open cannot wait on
// the line; returns errno, or 0 after closing at once.
int OpenError(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

}  // namespace

std::string ExplainOpenFailure(int err, const std::string& path, const std::string& groupName,
                               bool userInGroup, const std::string& holder) {
  // Same errno classes as ClassifyOpenErrno. Example: EACCES on a port of group "dialout" for a
  // user outside it gives the usermod advice; membership only reaches a process at login, so a
  // member who is still denied is told to log in again.
  switch (err) {
    case EACCES:
    case EPERM:
      if (userInGroup) {
        return "permission denied although you are in group '" + groupName +
               "'; log out and in again so that the membership takes effect";
      }
      return "permission denied: " + path + " belongs to group '" + groupName +
             "' and you are not in it; run: sudo usermod -aG " + groupName +
             " $USER, then log out and in again";
    case EBUSY:
      return holder.empty() ? "busy: another program has the port open"
                            : "busy: held by " + holder + "; close that program first";
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "the device is gone (unplugged?)";
    default:
      return std::string("cannot open: ") + std::strerror(err);
  }
}

DoctorReport RunDoctor(const PortTable& candidates, const DoctorPaths& where) {
  DoctorReport report;
  std::error_code ec;
  std::vector<std::pair<fs::path, std::string>> byId;  // target, name
  // by-id links are resolved once up front; any that cannot be resolved are dropped.
  for (const auto& entry : fs::directory_iterator(where.byIdDir, ec)) {
    std::error_code e;
    const fs::path target = fs::canonical(entry.path(), e);
    if (!e) byId.emplace_back(target, entry.path().filename().string());
  }
  for (const auto& path : candidates) {
    struct stat st {};
    // A path that does not exist is left out, so an empty ports list means no candidate exists.
    if (stat(path.c_str(), &st) != 0) continue;
    PortFinding f;
    f.path = path;
    std::error_code e;
    const fs::path canon = fs::canonical(path, e);
    // When several by-id names point at the same node, the last one in directory order wins.
    for (const auto& [target, name] : byId)
      if (!e && target == canon) f.byIdName = name;
    // A test's openError replaces the real open.
    const int err = where.openError ? where.openError(path) : OpenError(path);
    if (err == 0) {
      f.opens = true;
    } else {
      f.error = err;
      // Group, membership and holder are only gathered for a port that failed to open.
      f.group = GroupName(st.st_gid);
      f.inGroup = UserInGroup(st.st_gid);
      if (err == EBUSY) f.holder = FindHolder(path, where.procDir);
      f.problem = ExplainOpenFailure(err, path, f.group, f.inGroup, f.holder);
    }
    report.ports.push_back(std::move(f));
  }
  // grabbers and warnings grow in step, one entry per service.
  for (const auto& service : RunningServices(where.procDir)) {
    report.grabbers.push_back(service);
    report.warnings.push_back(service + " is running; it may take USB serial ports for itself. "
                              "Stop it (sudo systemctl stop " + service + ") or exclude the unit.");
  }
  return report;
}

std::string FormatDoctorReport(const DoctorReport& report) {
  std::string out;
  if (report.ports.empty()) {
    out += "No serial port of the unit's kind exists (/dev/ttyACM*, /dev/ttyUSB*).\n"
           "Check the USB cable and that the unit is powered; 'dmesg' shows whether Linux saw it.\n";
  }
  for (const auto& f : report.ports) {
    out += f.path;
    if (!f.byIdName.empty()) out += " (" + f.byIdName + ")";
    out += f.opens ? ": opens fine\n" : ": " + f.problem + "\n";
  }
  for (const auto& w : report.warnings) out += "warning: " + w + "\n";
  return out;
}

}  // namespace cv

namespace cv {

std::string DoctorSummary(const DoctorReport& report) {
  // Priority order: no port at all, permission, busy, a grabbing service, any other failure, and
  // finally ports that open but stay silent.
  if (report.ports.empty()) return "No serial port is present: check the USB cable and the unit's power";
  // A port this user may not open explains the silence best, then one held by another program,
  // then a service known to take such ports.
  for (const auto& f : report.ports) {
    // Only the first denied port is reported, even if several are denied.
    if (f.error != EACCES && f.error != EPERM) continue;
    return f.inGroup ? "Permission denied on " + f.path + ": log out and in again to use the " + f.group + " group"
                     : "Permission denied on " + f.path + ": join the " + f.group + " group";
  }
  for (const auto& f : report.ports) {
    if (f.error != EBUSY) continue;
    return f.holder.empty() ? f.path + " is held by another program" : f.path + " is held by " + f.holder;
  }
  // Returns on the first service; later ones are never named.
  for (const auto& service : report.grabbers) {
    if (service == "ModemManager") return "A modem manager (ModemManager) may hold the port";
    return service + " may hold the port";
  }
  for (const auto& f : report.ports) {
    // Reached only when no port was denied or busy and no service runs.
    if (!f.opens) return f.path + ": " + f.problem;
  }
  return "Serial ports are present but no unit answers on them";
}

}  // namespace cv
