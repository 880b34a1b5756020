#pragma once
// Message boxes raised by the core ("m_QueueRead FULL!", "Error: Invalid Host IP", ...) shown by
// the GUI. The core may raise them on a link thread: the text is handed to the UI thread and
// shown there without blocking anyone.
#include <functional>
#include <string>

namespace cv::gui {

// Installs the core's message-box hook. shower runs on the UI thread for every text; by default
// a box over the active window.
void InstallGuiMessageBoxHook(std::function<void(const std::string&)> shower = {});

}  // namespace cv::gui
