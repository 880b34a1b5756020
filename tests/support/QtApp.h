#pragma once
// The one QCoreApplication a test program needs for CQtMessageLoop, made on first use.
#include <QCoreApplication>

namespace cv::test {

inline QCoreApplication& QtApp() {
  static int argc = 1;
  static char name[] = "cv-tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

}  // namespace cv::test
