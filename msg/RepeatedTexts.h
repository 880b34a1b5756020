#pragma once
// Keeps a text that repeats without end - a flooding unit makes the receive queue overflow tens of
// thousands of times a second - from burying everything else. The first time a text comes it is
// shown; repeats are counted and shown as one line ("... 257,110 more overflows") at most once
// per interval, and whatever is still counted when the program ends is shown by Flush.
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace cv {

class CRepeatedTexts {
 public:
  using Clock = std::chrono::steady_clock;

  explicit CRepeatedTexts(Clock::duration interval = std::chrono::seconds(1)) : m_interval(interval) {}

  // What its count line calls a repeat of text ("overflows"); "repeats" unless set.
  void SetNoun(const std::string& text, std::string noun);
  // The lines to show now for text arriving at now (none, the text, or a count line).
  // Safe from any thread.
  std::vector<std::string> Note(const std::string& text, Clock::time_point now);
  // The count lines of repeats not shown yet.
  std::vector<std::string> Flush();

 private:
  struct Seen {
    Clock::time_point shownAt;
    long pending = 0;  // repeats since the last line shown
  };
  std::string CountLine(const std::string& text, long count) const;

  Clock::duration m_interval;
  std::mutex m_mutex;
  std::map<std::string, Seen> m_seen;
  std::map<std::string, std::string> m_nouns;
};

}  // namespace cv
