#pragma once
// What every window of one program run shares: the message loop, the serial paths to scan,
// the settings file and the download server. Made by the application, handed to each wizard.
#include <string>

#include "files/SettingsFile.h"
#include "link/PortTable.h"
#include "msg/Message.h"

namespace cv::gui {

struct CGuiContext {
  explicit CGuiContext(IMessageLoop& messageLoop) : loop(messageLoop) {}

  IMessageLoop& loop;
  PortTable ports = DefaultPortTable();
  CSettingsFile settings;           // "ZN-CVXXXX.znd" in the working directory unless replaced
  std::string firmwareServer;       // empty: $CV_FIRMWARE_SERVER or the built-in default
  std::string caFile;               // trusted certificates for the download server, if not the system's
};

}  // namespace cv::gui
