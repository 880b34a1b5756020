#pragma once
// The program's start: the command line (a Linux addition: the original had none), the message
// loop, the core's message boxes, then the main window until it closes.
#include <QStringList>
#include <string>
#include <vector>

namespace cv::gui {

struct AppOptions {
  std::vector<std::string> ports;  // replaces the port table when not empty
  std::string server;              // the firmware download server, when given
  bool help = false;
  bool version = false;
  std::string error;               // a bad command line, said why
};

AppOptions ParseAppOptions(const QStringList& arguments);
std::string AppUsageText();
std::string AppVersionText();

class CZNManagerApp {
 public:
  // Runs the program; the exit status.
  static int Run(int argc, char** argv);
};

}  // namespace cv::gui
