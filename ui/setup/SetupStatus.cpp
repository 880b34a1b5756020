// Placeholder until this tab is built: an empty page that registers nothing.
#include "ui/setup/SetupStatus.h"

namespace cv::gui {
namespace {
constexpr DialogTemplate k154{154, "", 280, 200, {}};
}  // namespace

CSetupStatus::CSetupStatus(CGuiContext& context) : CSetupTab(k154, context) {}

}  // namespace cv::gui
