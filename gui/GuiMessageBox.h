#pragma once
// Message boxes raised by the core ("m_QueueRead FULL!", "Error: Invalid Host IP", ...) shown by
// the GUI. The core may raise them on a link thread: the text is handed to the UI thread and
// shown there without blocking anyone.
//
// A text raised again while its box is still open opens no second box: the repeats are counted
// and the open box says how many there were ("... 41 more times"). So a unit that floods the
// link costs one box and a counter, however long it goes on.
#include <functional>
#include <string>

class QWidget;

namespace cv::gui {

// Installs the core's message-box hook. shower runs on the UI thread for every text; by default
// ShowCoreMessage.
void InstallGuiMessageBoxHook(std::function<void(const std::string&)> shower = {});

// Shows text in a window-modal box over the running wizard (the window that raised it), else
// over the main window; a repeat of a text whose box is open only adds to its count. UI thread.
void ShowCoreMessage(const std::string& text);

// The box showing text while it is open (tests), or null.
QWidget* OpenCoreMessage(const std::string& text);

}  // namespace cv::gui
