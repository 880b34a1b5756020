#pragma once
// What an engine reaches of its wizard frame: the status line, the Back / Next / Finish buttons
// and the index of the page shown. The GUI frame implements it with widgets, the command-line
// tool with a headless frame, tests with a recording one.
#include <string>

namespace cv {

class IWizardFrame {
 public:
  virtual ~IWizardFrame() = default;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void EnableNext(bool enable) = 0;
  virtual void EnableBack(bool enable) = 0;
  virtual void EnableFinish(bool enable) = 0;
  virtual int CurrentPageIndex() const = 0;
};

}  // namespace cv
