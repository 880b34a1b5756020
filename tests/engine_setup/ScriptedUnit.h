#pragma once
// A small scripted unit for setup engine tests on the virtual clock: it sees every command the
// engine writes on either fake link and answers it after a chosen virtual delay. The answers are
// a plain table of what a unit says; a test overrides single answers or silences the unit.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "msg/VirtualLoop.h"
#include "support/FakeLinks.h"

namespace cv::test {

class CScriptedUnit {
 public:
  static constexpr const char* kClock = "2025-03-09 (Sun) 14:05:37 OK";  // 28 bytes

  CScriptedUnit(CVirtualLoop& loop, CFakeSerialLink& serial, CFakeTcpLink& tcp)
      : m_loop(loop), m_serial(serial), m_tcp(tcp) {
    serial.onWrite = [this](const std::string& cmd) { Heard(cmd, false); };
    tcp.onSend = [this](const std::string& cmd) { Heard(cmd, true); };
  }

  // Every command written, on either link, in order, with the virtual time it was written.
  std::vector<std::string> wire;
  std::vector<std::uint64_t> wireTimes;

  int delayMs = 5;  // under one 20 ms tick
  bool silent = false;
  std::string deviceName = "ZN-CV3200";
  // Called with each command before the standard answer; a value replaces that answer
  // (an empty string: no answer).
  std::function<std::optional<std::string>(const std::string&)> overrideAnswer;

  std::vector<std::string> Wire(std::size_t from) const {
    return from < wire.size() ? std::vector<std::string>(wire.begin() + static_cast<long>(from),
                                                         wire.end())
                              : std::vector<std::string>();
  }

  static std::string StandardAnswer(const std::string& cmd) {
    if (cmd == "(OpenUB)" || cmd == "(OpenIP)" || cmd == "(OpenRS)") return "(MIRSADELF)";
    if (cmd.rfind("SEQN", 0) == 0) return "";
    if (cmd == "\rGETRTC\r") return kClock;
    if (cmd.rfind("SETDATE", 0) == 0) return "(Done)";
    if (cmd.rfind("(Save", 0) == 0 || cmd.rfind("(App", 0) == 0) return "(DONE)";
    if (cmd == "(ReadUN)") return "(Hall A)";
    if (cmd == "(ReadBV)") return "(1.0)";
    if (cmd == "(ReadAV)") return "(2.1)";
    if (cmd == "(ReadFP)") return "(3.2)";
    if (cmd == "(ReadRD)") return "(2025-03-09)";
    if (cmd == "(ReadMC)") return "(001A2B3C4D5E)";
    if (cmd == "(ReadIP)") return "(C0A80164)";
    if (cmd == "(ReadSM)") return "(FFFFFF00)";
    if (cmd == "(ReadDG)") return "(C0A80101)";
    if (cmd == "(ReadPT)") return "(8813)";
    if (cmd == "(ReadSSS)") return "(81)";
    if (cmd == "(ReadL1)" || cmd == "(ReadL2)" || cmd == "(ReadIS)") return "(1)";
    if (cmd.rfind("(ReadIOS[", 0) == 0) return "(IR)";
    // Channel reads answer 10 times the channel number; other reads their own digit.
    const auto open = cmd.find('[');
    if (open != std::string::npos) return "(" + std::to_string((cmd[open + 1] - '0') * 10) + ")";
    if (cmd.rfind("(Read", 0) == 0) return "(3)";
    return "";
  }

 private:
  void Heard(const std::string& cmd, bool overTcp) {
    wire.push_back(cmd);
    wireTimes.push_back(m_loop.Now());
    if (silent) return;
    std::string answer = cmd == "(ReadDN)" ? "(" + deviceName + ")" : StandardAnswer(cmd);
    if (overrideAnswer) {
      if (auto replaced = overrideAnswer(cmd)) answer = *replaced;
    }
    if (answer.empty()) return;
    m_loop.CallAfter(static_cast<std::uint64_t>(delayMs), [this, answer, overTcp] {
      if (overTcp) {
        m_tcp.Deliver(answer);
      } else {
        m_serial.Deliver(answer);
      }
    });
  }

  CVirtualLoop& m_loop;
  CFakeSerialLink& m_serial;
  CFakeTcpLink& m_tcp;
};

}  // namespace cv::test
