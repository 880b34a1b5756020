#pragma once
// The three output-voltage tabs: the driving voltage of the eight I/O ports when they drive IR
// emitters ("I/O IR"), RS-232 transmit lines ("I/O RS232") or trigger outputs ("I/O Trigger").
#include "ui/setup/OutputLevelTab.h"

namespace cv::gui {

class CSetupIrTx final : public COutputLevelTab {
  Q_OBJECT

 public:
  static const OutputTabMember kMember;
  explicit CSetupIrTx(CGuiContext& context);
};

class CSetupRsTx final : public COutputLevelTab {
  Q_OBJECT

 public:
  static const OutputTabMember kMember;
  explicit CSetupRsTx(CGuiContext& context);
};

class CSetupTriggerTx final : public COutputLevelTab {
  Q_OBJECT

 public:
  static const OutputTabMember kMember;
  explicit CSetupTriggerTx(CGuiContext& context);
};

}  // namespace cv::gui
