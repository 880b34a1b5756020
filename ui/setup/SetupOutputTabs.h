#pragma once
// Placeholder until this tab is built: an empty page that registers nothing.
#include "ui/setup/SetupTab.h"

namespace cv::gui {

class CSetupIrTx final : public CSetupTab {
 public:
  explicit CSetupIrTx(CGuiContext& context);
};
class CSetupRsTx final : public CSetupTab {
 public:
  explicit CSetupRsTx(CGuiContext& context);
};
class CSetupTriggerTx final : public CSetupTab {
 public:
  explicit CSetupTriggerTx(CGuiContext& context);
};
}  // namespace cv::gui
