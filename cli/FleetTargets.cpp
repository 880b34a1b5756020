/*
 * Turns the --tcp text or the serial port table into fleet units. Each unit has a label and the
 * options that reach it. TCP entries are reduced to HOST:PORT labels, and duplicates are dropped.
 */
#include "cli/FleetTargets.h"

#include <filesystem>
#include <set>
#include <sstream>

#include "files/RegularFile.h"
#include "link/PortTable.h"

namespace cv::cli {
namespace {

std::string Trim(const std::string& text) {
  // CR is trimmed too, so a list file with CRLF line ends parses like one with LF.
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// "HOST[:PORT]" as a unit; false with error when the port is not 1..65535 or the host is empty.
bool AddEntry(const std::string& entry, std::vector<FleetUnit>& units, std::set<std::string>& seen,
              std::string& error) {
  std::string host = entry;
  long port = 23;
  // The last colon splits host from port, so "box" becomes "box:23", and "box:" or "box:0" fail.
  if (const auto colon = entry.rfind(':'); colon != std::string::npos) {
    host = entry.substr(0, colon);
    const std::string text = entry.substr(colon + 1);
    char* end = nullptr;
    port = std::strtol(text.c_str(), &end, 10);
    // The end check rejects trailing text such as "23x", and strtol leaves an empty text at 0,
    // caught separately.
    if (text.empty() || *end != '\0' || port < 1 || port > 65535) {
      error = "port '" + text + "' of '" + entry + "' is not 1..65535";
      return false;
    }
  }
  if (host.empty() || host.find_first_of(" \t") != std::string::npos) {
    error = "'" + entry + "' is not HOST[:PORT]";
    return false;
  }
  const std::string label = host + ":" + std::to_string(port);
  // Deduplicating on the normalized label makes "box" and "box:23" one unit; a duplicate still
  // counts as success.
  if (seen.insert(label).second) units.push_back({label, {"--tcp", label}});
  return true;
}

}  // namespace

std::optional<std::vector<FleetUnit>> ParseTcpFleet(const std::string& list, std::string& error) {
  std::vector<FleetUnit> units;
  std::set<std::string> seen;
  if (list.starts_with("@")) {
    const std::string path = list.substr(1);
    // A FIFO or a device named here must not hang the tool; a list is never near a megabyte.
    constexpr std::size_t kMaxListBytes = 1 << 20;
    std::vector<std::uint8_t> bytes;
    std::string reason;
    // A failed read with no reason is reported as the size limit.
    if (!ReadRegularFile(path, kMaxListBytes, bytes, reason) || bytes.size() > kMaxListBytes) {
      error = "--tcp: cannot read " + path + (reason.empty() ? ": longer than a megabyte" : ": " + reason);
      return std::nullopt;
    }
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    // number counts every line, blank and comment lines too, so an error points at the file's own
    // line.
    for (int number = 1; std::getline(in, line); ++number) {
      // A '#' anywhere on a line drops the rest of it, so "box:24 # rack 2" yields "box:24".
      if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
      const std::string entry = Trim(line);
      if (entry.empty()) continue;
      std::string why;
      if (!AddEntry(entry, units, seen, why)) {
        error = "--tcp: " + path + " line " + std::to_string(number) + ": " + why;
        return std::nullopt;
      }
    }
  } else {
    std::size_t start = 0;
    for (;;) {
      const auto comma = list.find(',', start);
      // Empty pieces from ",," or a trailing comma are skipped: "a,,b:24," yields a:23 and b:24.
      const std::string entry = Trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      std::string why;
      if (!entry.empty() && !AddEntry(entry, units, seen, why)) {
        error = "--tcp: " + why;
        return std::nullopt;
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  // A list of only blanks, commas or comments ends here rather than running on nothing.
  if (units.empty()) {
    error = "--tcp: no units listed";
    return std::nullopt;
  }
  return units;
}

std::vector<FleetUnit> SerialCandidates() {
  std::vector<FleetUnit> units;
  for (const auto& path : DefaultPortTable()) {
    std::error_code ec;
    // Only existence is checked, and the error_code keeps a failed check from throwing; whether a
    // unit answers is left to the caller's probe.
    if (std::filesystem::exists(path, ec)) units.push_back({path, {"--port", path}});
  }
  return units;
}

}  // namespace cv::cli
