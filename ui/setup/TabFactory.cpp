/*
 * Turns a template id into a new settings tab owned by the caller; each case's id matches the
 * template that class builds its tab from.
 */
#include "ui/setup/TabFactory.h"

#include "ui/setup/SetupActiveSensor.h"
#include "ui/setup/SetupOutputTabs.h"
#include "ui/setup/SetupRS232.h"
#include "ui/setup/SetupStatus.h"
#include "ui/setup/SetupTcpIp.h"

namespace cv::gui {

std::unique_ptr<CSetupTab> MakeSetupTab(int templateId, CGuiContext& context) {
  switch (templateId) {
    case 145: return std::make_unique<CSetupTcpIp>(context);
    case 149: return std::make_unique<CSetupRS232>(context);
    case 150: return std::make_unique<CSetupIrTx>(context);
    case 151: return std::make_unique<CSetupRsTx>(context);
    case 175: return std::make_unique<CSetupTriggerTx>(context);
    case 152: return std::make_unique<CSetupActiveSensor>(context);
    case 154: return std::make_unique<CSetupStatus>(context);
    // Any other id yields null, so callers must check before using the result.
    default: return nullptr;
  }
}

}  // namespace cv::gui
