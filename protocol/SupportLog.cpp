/*
 * Keeps a bounded, timestamped log of traffic and status lines in memory behind one mutex, and
 * turns it into text or a file on request. Traffic first hands each frame to NoteIdentity, which
 * remembers the last command and captures the replies to five identity reads, then appends the
 * escaped frame. Text uses that captured identity only when SetUnit gave none. SaveTo writes the
 * whole text to a temporary file beside the target and renames it into place.
 */
#include "protocol/SupportLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "protocol/PrintableText.h"

namespace cv {
namespace {

// UTC with milliseconds: support reads logs from installers in every time zone.
std::string Stamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The milliseconds come from the same time point, taken modulo 1000, so 7 ms prints as ".007".
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  // gmtime_r fills a struct the caller owns, so stamps taken on several threads share no buffer.
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03lldZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<long long>(ms));
  return text;
}

}  // namespace

CSupportLog::CSupportLog(std::string program, std::size_t maxLines)
    : m_program(std::move(program)), m_maxLines(maxLines > 0 ? maxLines : 1) {}

void CSupportLog::SetUnit(std::string identity) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The identity is made of the unit's own replies.
  m_unit = PrintableText(identity);
}

void CSupportLog::Status(std::string_view text) {
  // Status lines from the progress page carry their own CR LF; one entry is one line.
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  Add('*', Printable(text));
}

void CSupportLog::Traffic(TraceDirection direction, std::string_view bytes) {
  NoteIdentity(direction, bytes);
  Add(direction == TraceDirection::kSent ? '>' : '<', Printable(bytes));
}

void CSupportLog::NoteIdentity(TraceDirection direction, std::string_view bytes) {
  static constexpr std::string_view kReads[5] = {"(ReadDN)", "(ReadUN)", "(ReadBV)", "(ReadAV)", "(ReadRD)"};
  std::lock_guard<std::mutex> lock(m_mutex);
  if (direction == TraceDirection::kSent) {
    // The command is kept byte for byte, so only a frame exactly equal to an entry of kReads marks
    // the next reply as an identity reply.
    m_lastCommand.assign(bytes);
    return;
  }
  for (int i = 0; i < 5; ++i) {
    if (m_lastCommand == kReads[i]) {
      std::string value(bytes);
      while (!value.empty() && value.back() == ' ') value.pop_back();
      m_identity[i] = Printable(value);
    }
  }
  // Forgetting the command ties only the first reply after it to the identity read.
  m_lastCommand.clear();
}

// Runs under the lock that Text already holds and takes none itself. Without a device name it
// returns nothing; otherwise the parts join as D 'U', boot loader B, firmware F of R, and each
// empty part is left out.
std::string CSupportLog::IdentityFromTraffic() const {
  if (m_identity[0].empty()) return {};
  std::string id = m_identity[0];
  if (!m_identity[1].empty()) id += " '" + m_identity[1] + "'";
  if (!m_identity[2].empty()) id += ", boot loader " + m_identity[2];
  if (!m_identity[3].empty()) id += ", firmware " + m_identity[3];
  if (!m_identity[4].empty()) id += " of " + m_identity[4];
  return id;
}

EngineTraceHook CSupportLog::Hook() {
  return [this](TraceDirection direction, std::string_view bytes) { Traffic(direction, bytes); };
}

void CSupportLog::Add(char kind, std::string_view text) {
  // The stamp and line are built before locking; lines past m_maxLines are dropped oldest first
  // and counted for the header Text writes.
  std::string line = Stamp();
  line += ' ';
  line += kind;
  line += ' ';
  line += text;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lines.push_back(std::move(line));
  while (m_lines.size() > m_maxLines) {
    m_lines.pop_front();
    ++m_dropped;
  }
}

void CSupportLog::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lines.clear();
  m_dropped = 0;
}

bool CSupportLog::Empty() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lines.empty();
}

std::string CSupportLog::Text() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::string text = "Program: " + m_program + "\n";
  std::string unit = m_unit.empty() ? IdentityFromTraffic() : m_unit;
  text += "Unit: " + (unit.empty() ? std::string("(not identified)") : unit) + "\n";
  text += "Saved: " + Stamp() + "\n";
  text += "Lines: > sent to the unit, < received from the unit, * status\n";
  if (m_dropped > 0) text += "(" + std::to_string(m_dropped) + " earlier lines were not kept)\n";
  text += "\n";
  for (const auto& line : m_lines) {
    text += line;
    text += '\n';
  }
  return text;
}

bool CSupportLog::SaveTo(const std::string& path, std::string& error) const {
  const std::string text = Text();
  // The temporary file gets a name nobody can guess and is created exclusively, so a symbolic
  // link planted beside the target is never followed (the log may be saved by root into a
  // folder others can write to).
  std::string temp = path + ".part-XXXXXX";
  // mkostemp replaces the six X with a unique suffix and opens the file; O_CLOEXEC closes the
  // descriptor in any program started through exec.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot write " + path;
    return false;
  }
  const auto abandon = [&](const std::string& why) {
    ::unlink(temp.c_str());
    error = why;
    return false;
  };
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A write interrupted by a signal is retried, partial writes go on from done, and a write of
    // zero bytes counts as failure.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return abandon("cannot write " + path + " (disk full?)");
    }
    done += static_cast<std::size_t>(n);
  }
  // A failing close also counts, since a write error can first be reported there.
  if (::close(fd) != 0) return abandon("cannot write " + path + " (disk full?)");
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    // errno is saved before abandon, whose unlink may change it.
    const int err = errno;
    return abandon("cannot write " + path + ": " + std::strerror(err));
  }
  return true;
}

std::string CSupportLog::Printable(std::string_view bytes) { return PrintableText(bytes); }

}  // namespace cv
