#pragma once
// Test windows and frames that record what an engine tells them.
#include <string>
#include <vector>

#include "msg/Messages.h"
#include "protocol/WizardFrame.h"

namespace cv::test {

// A page stand-in: records every message it receives; text parameters are copied at once, as a
// real page must (the engine's reply text is only valid during the notification).
class CRecordingWindow final : public CWindow {
 public:
  struct Entry {
    unsigned id;
    WParam wParam;
    LParam lParam;
    std::string text;  // the copied text of a text notification, else empty
  };

  void OnMessage(const Message& msg) override {
    Entry e{msg.id, msg.wParam, msg.lParam, {}};
    if (TextInWParam(msg.id)) e.text = std::string(ReplyText(msg.wParam));
    if (TextInLParam(msg.id)) e.text = std::string(ReplyText(static_cast<std::uintptr_t>(msg.lParam)));
    messages.push_back(std::move(e));
  }

  static bool TextInWParam(unsigned id) {
    switch (id) {
      case UM_DEVICE_NAME: case UM_UNIT_NAME: case UM_BOOTLOADER_VERSION: case UM_FIRMWARE_VERSION:
      case UM_RELEASE_DATE: case UM_FPGA_VERSION: case UM_CLOCK_VALUE: case UM_LOG_LINE:
      case UM_RS232_DEVICE_NAME: case UM_STATUS_DEVICE_NAME: case UM_MC_VALUE: case UM_IP_VALUE:
      case UM_SM_VALUE: case UM_DG_VALUE: case UM_PT_VALUE: case UM_SENSOR_STATUS:
      case UM_UNIT_PLACE: case UM_UPDATE_FINISHED:
        return true;
      default:
        return false;
    }
  }
  static bool TextInLParam(unsigned id) {
    return id == UM_IOS_VALUE || id == UM_L1_VALUE || id == UM_L2_VALUE || id == UM_IS_VALUE;
  }

  std::vector<Entry> messages;

  std::vector<Entry> Of(unsigned id) const {
    std::vector<Entry> out;
    for (const auto& e : messages)
      if (e.id == id) out.push_back(e);
    return out;
  }
};

class CRecordingFrame final : public IWizardFrame {
 public:
  void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
  void EnableNext(bool enable) override { next.push_back(enable); }
  void EnableBack(bool enable) override { back.push_back(enable); }
  void EnableFinish(bool enable) override { finish.push_back(enable); }
  int CurrentPageIndex() const override { return pageIndex; }

  std::string Status() const { return statusTexts.empty() ? std::string() : statusTexts.back(); }
  bool NextEnabled() const { return !next.empty() && next.back(); }

  int pageIndex = 0;
  std::vector<std::string> statusTexts;
  std::vector<bool> next, back, finish;
};

}  // namespace cv::test
