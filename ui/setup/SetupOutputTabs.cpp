// Placeholder until this tab is built: an empty page that registers nothing.
#include "ui/setup/SetupOutputTabs.h"

namespace cv::gui {
namespace {
constexpr DialogTemplate k150{150, "", 280, 200, {}};
constexpr DialogTemplate k151{151, "", 280, 200, {}};
constexpr DialogTemplate k175{175, "", 280, 200, {}};
}  // namespace

CSetupIrTx::CSetupIrTx(CGuiContext& context) : CSetupTab(k150, context) {}
CSetupRsTx::CSetupRsTx(CGuiContext& context) : CSetupTab(k151, context) {}
CSetupTriggerTx::CSetupTriggerTx(CGuiContext& context) : CSetupTab(k175, context) {}

}  // namespace cv::gui
