#pragma once
// The last page of the download wizard: its appearance starts the transfer; it shows the
// progress as a bar, a line with the bytes sent, the rate and the time left, and a running log
// that ends with the engine's completion or failure line.
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <functional>
#include <string>
#include <string_view>

#include "gui/AccessibleControls.h"
#include "gui/NewWizPage.h"

namespace cv::gui {

class CDownloadSub3 : public CNewWizPage {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 137;
  static constexpr int kTitleId = 1004;
  static constexpr int kBarId = 1018;
  static constexpr int kLogId = 1009;
  static constexpr int kRateId = 1019;

  static constexpr const char* kStartLine = "Firmware download start now!!!\r\n";

  struct Ui {
    QProgressBar* bar;
    CStatusLine* rate;
    QPlainTextEdit* log;
  };
  static const DialogTemplate& Template();
  static Ui Bind(const CControlMap& map) {
    return {map.Bind<QProgressBar>(kBarId), map.Bind<CStatusLine>(kRateId), map.Bind<QPlainTextEdit>(kLogId)};
  }

  CDownloadSub3();

  // Where the page learns how many image bytes the transfer sends (the file page's image).
  void SetImageBytesSource(std::function<long()> source) { m_imageBytes = std::move(source); }

  // The log exactly as written, line ends included (the control shows each CR LF as one break).
  const std::string& LogText() const { return m_log; }

 protected:
  void OnBindControls(const CControlMap& map) override { m_ui = Bind(map); }
  void OnInitDialog() override;
  void OnEngineMessage(const Message& msg) override;

 private:
  void AppendLog(const std::string& text);
  void ShowRate(long bytesDone);
  // The run has ended well: the bar full with its percentage, the version the unit now runs.
  void ShowFinished(std::string_view version);

  Ui m_ui{};
  std::function<long()> m_imageBytes;
  int m_totalBlocks = 0;
  int m_loggedPercent = -1;
  std::string m_log;
  long m_totalBytes = 0;
  QElapsedTimer m_clock;
};

}  // namespace cv::gui
