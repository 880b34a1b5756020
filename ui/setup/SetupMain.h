#pragma once
// The Device Setup wizard's frame: the wizard frame with the setup engine, its serial link and
// its TCP/IP link. "Finish" is hidden; the wizard ends through "Done" or the close box.
#include "protocol/setup/SetupEngine.h"
#include "ui/common/EngineFrame.h"

namespace cv::gui {

class CSetupMain : public CEngineFrame<CSetupEngine> {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 141;
  static constexpr int kStatusId = 1038;

  static const DialogTemplate& Template();

  explicit CSetupMain(CGuiContext& context, QWidget* parent = nullptr);
};

}  // namespace cv::gui
