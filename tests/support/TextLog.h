#pragma once
// Texts handed over from any thread (message boxes, fetch status lines), kept for the test.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace cv::test {

class CTextLog {
 public:
  std::function<void(const std::string&)> Sink() {
    return [this](const std::string& text) {
      std::lock_guard lock(m_mutex);
      m_texts.push_back(text);
    };
  }
  std::vector<std::string> Texts() const {
    std::lock_guard lock(m_mutex);
    return m_texts;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_texts;
};

}  // namespace cv::test
