// Placeholder until this tab is built: an empty page that registers nothing.
#include "ui/setup/SetupTcpIp.h"

namespace cv::gui {
namespace {
constexpr DialogTemplate k145{145, "", 280, 200, {}};
}  // namespace

CSetupTcpIp::CSetupTcpIp(CGuiContext& context) : CSetupTab(k145, context) {}

}  // namespace cv::gui
