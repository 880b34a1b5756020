// Placeholders until each tab is built: empty pages that register nothing.
#include "ui/setup/SetupActiveSensor.h"
#include "ui/setup/SetupOutputTabs.h"
#include "ui/setup/SetupRS232.h"
#include "ui/setup/SetupStatus.h"
#include "ui/setup/SetupTcpIp.h"

namespace cv::gui {
namespace {
// Each stub template carries its id, an empty title, a 280 by 200 size and no controls, so the tab
// built from it stays blank.
constexpr DialogTemplate Empty(int id) { return {id, "", 280, 200, {}}; }
constexpr DialogTemplate k145 = Empty(145), k149 = Empty(149), k150 = Empty(150), k151 = Empty(151),
                         k175 = Empty(175), k152 = Empty(152), k154 = Empty(154);
}  // namespace

// Each constructor hands its template to CSetupTab, which keeps only a reference; these
// namespace-scope constants outlive every tab.
CSetupTcpIp::CSetupTcpIp(CGuiContext& context) : CSetupTab(k145, context) {}
CSetupRS232::CSetupRS232(CGuiContext& context) : CSetupTab(k149, context) {}
CSetupIrTx::CSetupIrTx(CGuiContext& context) : CSetupTab(k150, context) {}
CSetupRsTx::CSetupRsTx(CGuiContext& context) : CSetupTab(k151, context) {}
CSetupTriggerTx::CSetupTriggerTx(CGuiContext& context) : CSetupTab(k175, context) {}
CSetupActiveSensor::CSetupActiveSensor(CGuiContext& context) : CSetupTab(k152, context) {}
CSetupStatus::CSetupStatus(CGuiContext& context) : CSetupTab(k154, context) {}

}  // namespace cv::gui
