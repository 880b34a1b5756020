#pragma once
// How long an engine has been looking for a unit without an answer, counted in the periods of
// its own timer ticks (so a virtual clock drives it in tests). It speaks up once, when the
// search has lasted kHintAfterMs, and again only after a unit has been found in between.
namespace cv {

class CNoAnswerClock {
 public:
  static constexpr unsigned kHintAfterMs = 10000;

  // One tick of the engine's timer while it searches; true on the tick that reaches the limit.
  bool Searching(unsigned periodMs) {
    if (m_told) return false;
    m_elapsedMs += periodMs;
    if (m_elapsedMs < kHintAfterMs) return false;
    m_told = true;
    return true;
  }
  // A unit answered, or the search starts over on another link.
  void Reset() {
    m_elapsedMs = 0;
    m_told = false;
  }

 private:
  unsigned m_elapsedMs = 0;
  bool m_told = false;
};

}  // namespace cv
