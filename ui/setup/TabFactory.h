#pragma once
// The settings tabs by template id: 145 TCP/IP, 149 RS232/IR, 150 I/O IR, 151 I/O RS232,
// 175 I/O Trigger, 152 I/O Port/Sensor, 154 Status.
#include <memory>

#include "ui/setup/SetupTab.h"

namespace cv::gui {

std::unique_ptr<CSetupTab> MakeSetupTab(int templateId, CGuiContext& context);

}  // namespace cv::gui
