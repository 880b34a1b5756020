#pragma once
// The conversation of one run, kept for the maker's support: every command and reply with its
// time, the front end's status lines, the program's version and the unit's identity. Lines are
// kept in memory only (the newest ones, bounded) and reach a file only when the user saves them.
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

#include "protocol/EngineTrace.h"

namespace cv {

class CSupportLog {
 public:
  // program: name and version, as the header's first line shows it ("cvctl 0.1").
  explicit CSupportLog(std::string program, std::size_t maxLines = 20000);

  // The unit the run talks to, as far as it is known ("ZN-CV3200 'Lobby', boot loader 1.02 ...").
  // Without it the header shows what the unit's identity replies in the traffic said.
  void SetUnit(std::string identity);
  // A status line of the front end ("Connected", a progress page line ...).
  void Status(std::string_view text);
  // A command sent or a reply received; bytes that are not printable are written as \r, \n, \xNN.
  void Traffic(TraceDirection direction, std::string_view bytes);
  // A trace hook for an engine that feeds this log. The log must outlive the engine's use of it.
  EngineTraceHook Hook();

  // Forgets the lines (a new run starts); the program and unit stay.
  void Clear();
  bool Empty() const;

  // The whole text: header, then one line per entry.
  std::string Text() const;
  // Writes Text() to path through a temporary file, so an existing file is replaced whole or
  // not at all. On failure error says why.
  bool SaveTo(const std::string& path, std::string& error) const;

  // Printable form of bytes: CR, LF and other control bytes escaped.
  static std::string Printable(std::string_view bytes);

 private:
  void Add(char kind, std::string_view text);
  void NoteIdentity(TraceDirection direction, std::string_view bytes);
  std::string IdentityFromTraffic() const;

  mutable std::mutex m_mutex;  // engines may trace from their link's thread
  std::string m_program;
  std::string m_unit;
  // The last command sent, and the replies of the identity reads: device name, unit name,
  // boot loader and firmware versions, release date.
  std::string m_lastCommand;
  std::string m_identity[5];
  std::size_t m_maxLines;
  std::size_t m_dropped = 0;
  std::deque<std::string> m_lines;
};

}  // namespace cv
