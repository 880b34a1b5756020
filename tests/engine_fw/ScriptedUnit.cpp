/*
 * A scripted unit that answers the firmware engine's writes. In the command phase each write is
 * one command, recorded and answered from overrides or a fixed table, where the jump commands
 * switch inBootLoader. An "S" in the boot loader starts the transfer: the number phase echoes each
 * byte until 'O', then the data phase echoes hex characters and collects each pair as one byte of
 * image, until an 'X' after a whole block returns to commands. Every reply to one write
 * accumulates in m_out and leaves in a single send.
 */
#include "engine_fw/ScriptedUnit.h"

#include <cstdlib>

namespace cv::test {

void CScriptedUnit::OnWrite(const std::string& bytes) {
  // Everything answering one write goes out as one delivery, as a real link would batch it.
  m_out.clear();
  // Once a corrupted echo has gone out, every later byte written is counted.
  if (m_mismatchSent) bytesAfterMismatch += static_cast<int>(bytes.size());
  if (m_phase == Phase::kCommands) {
    if (bytes == "S" && inBootLoader) {
      m_phase = Phase::kNumbers;
      Signal();
    } else {
      OnCommand(bytes);
    }
  } else {
    for (char c : bytes) OnTransferByte(c);
  }
  if (!m_out.empty() && send) send(m_out);
}

void CScriptedUnit::Reply(const std::string& text) { m_out += text; }

void CScriptedUnit::Signal() {
  // A silenced unit sends no signal; strayBeforeSignal puts a 'z' in front of the 'A'.
  if (m_silent) return;
  Reply(strayBeforeSignal ? "zA" : "A");
}

void CScriptedUnit::OnCommand(const std::string& command) {
  commands.push_back(command);
  // Unanswered commands are still recorded in commands but get no reply.
  if (unanswered.count(command)) return;
  if (auto it = replyOverride.find(command); it != replyOverride.end()) {
    Reply(it->second);
    return;
  }
  if (command == "(OpenUB)" || command == "(OpenIP)" || command == "(OpenRS)") {
    // The probe count grows on every probe, so with answerProbesFrom 3 the first two probes go
    // unanswered.
    if (++m_probes >= answerProbesFrom) Reply(inBootLoader ? "(TOLBARUK)" : "(MIRSADELF)");
  } else if (command == "(ReadDN)") {
    Reply("(" + deviceName + ")");
  } else if (command == "(ReadUN)") {
    Reply("(" + unitName + ")");
  } else if (command == "(ReadBV)") {
    Reply("(" + bootVersion + ")");
  } else if (command == "(ReadAV)") {
    Reply("(" + appVersion + ")");
  } else if (command == "(ReadRD)") {
    Reply("(" + releaseDate + ")");
  } else if (command == "(JumpBP)" && !inBootLoader) {
    Reply("(DONE)");
    inBootLoader = true;
  } else if (command == "(DownFW)" && inBootLoader) {
    Reply("(OKAY)");
  } else if (command.rfind("(SaveAV<", 0) == 0 && command.size() >= 10) {
    // "(SaveAV<" is 8 characters and ">)" 2, so "(SaveAV<2.03>)" of size 14 keeps substr(8, 4) =
    // "2.03".
    storedVersion = command.substr(8, command.size() - 10);
    Reply("(OKAY)");
  } else if (command.rfind("(SaveRD<", 0) == 0 && command.size() >= 10) {
    storedDate = command.substr(8, command.size() - 10);
    Reply("(OKAY)");
  } else if (command == "(JumpAP)" && inBootLoader) {
    Reply("(DONE)");
    inBootLoader = false;
    applicationStarted = true;
  }
}

void CScriptedUnit::OnTransferByte(char c) {
  if (m_silent) return;
  switch (m_phase) {
    case Phase::kNumbers:
      if (c == 'O') {
        m_phase = Phase::kData;
        Signal();
      } else {
        Reply(std::string(1, c));
      }
      return;
    case Phase::kData:
      // "F" is also a hex digit: a signal letter is known by its place after a whole block.
      if (m_blockChars == 512) {
        m_blockChars = 0;
        if (c == 'F' || c == 'X') Signal();
        if (c == 'X') m_phase = Phase::kCommands;
        return;
      }
      ++m_blockChars;
      if (dataChars == corruptEchoAt) {
        // The echo at position corruptEchoAt differs from the byte sent: '0' becomes '1' and any
        // other character becomes '0'.
        Reply(std::string(1, c == '0' ? '1' : '0'));
        m_mismatchSent = true;
      } else {
        Reply(std::string(1, c));
      }
      m_hexPair.push_back(c);
      if (m_hexPair.size() == 2) {
        // Two hex characters make one byte, read in base 16.
        image.push_back(static_cast<std::uint8_t>(std::strtoul(m_hexPair.c_str(), nullptr, 16)));
        m_hexPair.clear();
      }
      ++dataChars;
      // A negative silentAfterDataChars never silences; otherwise the unit stops answering once
      // that many data characters have arrived.
      if (silentAfterDataChars >= 0 && dataChars >= silentAfterDataChars) m_silent = true;
      return;
    default:
      return;
  }
}

}  // namespace cv::test
