#pragma once
// Message boxes raised by core code ("m_QueueRead FULL!", "Error: Invalid Host IP", ...).
// The front end decides how they are shown: the GUI as a box, the command-line tool on stderr.
#include <functional>
#include <string>

namespace cv {

// Called from any thread, the link threads included, and must not block: a GUI front end
// queues the text to its UI thread instead of showing a modal box from the caller's thread.
using MessageBoxHook = std::function<void(const std::string& text)>;

// Replaces the hook; an empty hook restores the default (the text on stderr).
void SetMessageBoxHook(MessageBoxHook hook);

void ShowMessageBox(const std::string& text);

}  // namespace cv
