// Placeholder until this tab is built: an empty page that registers nothing.
#include "ui/setup/SetupRS232.h"

namespace cv::gui {
namespace {
constexpr DialogTemplate k149{149, "", 280, 200, {}};
}  // namespace

CSetupRS232::CSetupRS232(CGuiContext& context) : CSetupTab(k149, context) {}

}  // namespace cv::gui
