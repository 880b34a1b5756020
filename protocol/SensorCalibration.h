#pragma once
// Auto calibration of one sensor input: scans the reference upward from 0.1 V in 0.1 V steps,
// takes five status samples per step, and settles in the middle of the run of steps at which
// all five samples detected the signal. Pure state; the sensor tab (or a headless caller) feeds
// it every status reply and posts the requests it asks for.
#include <array>
#include <cstdint>
#include <string_view>

namespace cv {

// The status reply: two upper-case hex digits, bit n set when channel index n senses a signal.
// Any other character counts as 0 (so "0a" reads as 0x00).
std::uint8_t SensorStatusByte(std::string_view text);

class CSensorCalibration {
 public:
  enum class Kind { kVideo = 1, kAudio = 2 };

  struct Action {
    enum Type {
      kWait,      // take the next status
      kRequest,   // write `level` with the kind's request and go on
      kFinished,  // write `level` (the result) with the kind's request; calibration over
      kStopped,   // no level qualified; the unit keeps the last written level (3.3 V)
    } type;
    int level;
  };

  static constexpr int kSteps = 33;  // levels 1..33
  static constexpr int kSamplesPerStep = 5;

  // Starts on channel index 0..7; the first request is level 1.
  Action Start(int channel, Kind kind);
  // One status reply while running.
  Action OnStatus(std::uint8_t status);
  void Abandon() { m_running = false; }

  bool Running() const { return m_running; }
  int Channel() const { return m_channel; }
  Kind CalibrationKind() const { return m_kind; }

 private:
  Action Advance();

  bool m_running = false;
  int m_channel = 0;
  Kind m_kind = Kind::kVideo;
  int m_step = 0;
  int m_phase = 0;
  int m_samples = 0;
  std::array<int, kSteps> m_hits{};
  int m_firstHit = -1;
  int m_lastHit = -2;
};

}  // namespace cv
