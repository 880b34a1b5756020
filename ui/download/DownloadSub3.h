#pragma once
// The last page of the download wizard: its appearance starts the transfer; it shows the
// progress as a bar, a line with the bytes sent, the rate and the time left, and a running log
// that ends with the engine's completion or failure line.
#include <QElapsedTimer>
#include <functional>
#include <string>

#include "app/NewWizPage.h"
#include "ui/download/ProgressLines.h"

namespace cv::gui {

class CDownloadSub3 : public CNewWizPage {
 public:
  static constexpr int kTemplateId = 137;
  static constexpr int kTitleId = 1004;
  static constexpr int kBarId = 1018;
  static constexpr int kLogId = 1009;
  static constexpr int kRateId = 1019;

  static constexpr const char* kStartLine = "Firmware download start now!!!\r\n";

  CDownloadSub3();

  // Where the page learns how many image bytes the transfer sends (the file page's image).
  void SetImageBytesSource(std::function<long()> source) { m_imageBytes = std::move(source); }

  // The log exactly as written, line ends included (the control shows each CR LF as one break).
  const std::string& LogText() const { return m_log; }

 protected:
  void OnInitDialog() override;
  void OnEngineMessage(const Message& msg) override;

 private:
  void AppendLog(const std::string& text);
  void ShowRate(long bytesDone);

  std::function<long()> m_imageBytes;
  CProgressLines m_lines;
  std::string m_log;
  long m_totalBytes = 0;
  QElapsedTimer m_clock;
};

}  // namespace cv::gui
