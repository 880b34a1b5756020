/*
 * Throttles repeated texts. Note shows a text the first time it arrives and counts later arrivals
 * per text, returning one count line at most once per interval. Flush returns whatever counts
 * remain. Both share m_seen under m_mutex.
 */
#include "msg/RepeatedTexts.h"

namespace cv {
namespace {

// 257110 as "257,110".
std::string WithThousands(long n) {
  std::string digits = std::to_string(n);
  // Inserts a comma every three digits from the right: "257110" has 6 digits, so at=3 gives
  // "257,110", and at=0 ends the loop.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

}  // namespace

void CRepeatedTexts::SetNoun(const std::string& text, std::string noun) {
  std::lock_guard lock(m_mutex);
  m_nouns[text] = std::move(noun);
}

std::string CRepeatedTexts::CountLine(const std::string& text, long count) const {
  // m_nouns is read without locking here because both callers already hold m_mutex.
  const auto noun = m_nouns.find(text);
  return "... " + WithThousands(count) + " more " + (noun != m_nouns.end() ? noun->second : std::string("repeats"));
}

std::vector<std::string> CRepeatedTexts::Note(const std::string& text, Clock::time_point now) {
  std::lock_guard lock(m_mutex);
  const auto [it, first] = m_seen.try_emplace(text, Seen{now, 0});
  if (first) return {text};
  Seen& seen = it->second;
  ++seen.pending;
  // shownAt starts at the first arrival. With a 1 s interval, a repeat at 0.4 s is only counted,
  // and one at 1.2 s returns a line with count 2.
  if (now - seen.shownAt < m_interval) return {};
  seen.shownAt = now;
  const long count = seen.pending;
  seen.pending = 0;
  return {CountLine(text, count)};
}

std::vector<std::string> CRepeatedTexts::Flush() {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> lines;
  for (auto& [text, seen] : m_seen) {
    if (seen.pending > 0) lines.push_back(CountLine(text, seen.pending));
    // Entries are kept and only their counts are reset, so a later arrival is counted rather than
    // shown again as new.
    seen.pending = 0;
  }
  return lines;
}

}  // namespace cv
