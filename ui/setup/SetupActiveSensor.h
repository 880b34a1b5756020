#pragma once
// Placeholder until this tab is built: an empty page that registers nothing.
#include "ui/setup/SetupTab.h"

namespace cv::gui {

class CSetupActiveSensor final : public CSetupTab {
 public:
  explicit CSetupActiveSensor(CGuiContext& context);
};
}  // namespace cv::gui
