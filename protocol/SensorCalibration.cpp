/*
 * Runs the scan as a state machine. Start resets it and asks for level 1, and every later status
 * reply goes to OnStatus, which counts samples and then waits, moves on to the next level, or ends
 * with a result or a stop. Step index s always requests level s + 1.
 */
#include "protocol/SensorCalibration.h"

namespace cv {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

}  // namespace

std::uint8_t SensorStatusByte(std::string_view text) {
  const int high = text.size() > 0 ? HexDigit(text[0]) : 0;
  const int low = text.size() > 1 ? HexDigit(text[1]) : 0;
  // A missing digit counts as 0: "A" gives 0xA0.
  return static_cast<std::uint8_t>(high * 16 + low);
}

CSensorCalibration::Action CSensorCalibration::Start(int channel, Kind kind) {
  m_running = true;
  m_channel = channel;
  m_kind = kind;
  m_step = 0;
  m_phase = 0;
  m_samples = 0;
  m_hits.fill(0);
  m_firstHit = -1;
  m_lastHit = -2;
  return {Action::kRequest, 1};
}

CSensorCalibration::Action CSensorCalibration::Advance() {
  ++m_step;
  return {Action::kRequest, m_step + 1};
}

CSensorCalibration::Action CSensorCalibration::OnStatus(std::uint8_t status) {
  if (!m_running) return {Action::kWait, 0};
  // Once the step index reaches kSteps - 1, the next status ends the scan with kStopped, whatever
  // the phase.
  if (m_step >= kSteps - 1) {
    m_running = false;
    return {Action::kStopped, 0};
  }
  if (m_samples < kSamplesPerStep) {
    if (status & (1u << m_channel)) ++m_hits[static_cast<std::size_t>(m_step)];
    if (++m_samples < kSamplesPerStep) return {Action::kWait, 0};
  }
  m_samples = 0;
  const bool allHit = m_hits[static_cast<std::size_t>(m_step)] == kSamplesPerStep;
  if (m_phase == 0) {
    if (allHit) {
      m_firstHit = m_lastHit = m_step;
      m_phase = 1;
    }
    return Advance();
  }
  if (allHit) {
    m_lastHit = m_step;
    return Advance();
  }
  // The middle of the full-hit run, rounded up: steps 10..13 give (10 + 13 + 1) / 2 = 12, reported
  // as level 13.
  const int result = (m_firstHit + m_lastHit + 1) / 2;
  m_running = false;
  return {Action::kFinished, result + 1};
}

}  // namespace cv
