#pragma once
// Placeholder until this tab is built: an empty page that registers nothing.
#include "ui/setup/SetupTab.h"

namespace cv::gui {

class CSetupRS232 final : public CSetupTab {
 public:
  explicit CSetupRS232(CGuiContext& context);
};
}  // namespace cv::gui
