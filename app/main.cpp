// cvmanager: the desktop tool for Corvane CV3100 and CV3200 units.
#include "app/ZNManagerApp.h"

int main(int argc, char** argv) { return cv::gui::CZNManagerApp::Run(argc, argv); }
