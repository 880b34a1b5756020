// Placeholder until this tab is built: an empty page that registers nothing.
#include "ui/setup/SetupActiveSensor.h"

namespace cv::gui {
namespace {
constexpr DialogTemplate k152{152, "", 280, 200, {}};
}  // namespace

CSetupActiveSensor::CSetupActiveSensor(CGuiContext& context) : CSetupTab(k152, context) {}

}  // namespace cv::gui
