// Renders every window of cvmanager on the offscreen platform into PNG files:
//   cv_screenshots OUTDIR [NAME...]
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <iostream>

#include "shots/Shots.h"

namespace cv::shots {
std::vector<Shot>& Registry() {
  static std::vector<Shot> shots;
  return shots;
}
}  // namespace cv::shots

int main(int argc, char** argv) {
  using namespace cv;
  if (argc < 2) {
    std::cerr << "usage: cv_screenshots OUTDIR [NAME...]\n";
    return 2;
  }
  test::GuiApp();
  QDir().mkpath(QString::fromLocal8Bit(argv[1]));
  int failed = 0;
  for (const shots::Shot& shot : shots::Registry()) {
    bool wanted = argc == 2;
    for (int i = 2; i < argc; ++i) wanted = wanted || shot.name == argv[i];
    if (!wanted) continue;
    test::CGuiHarness harness;
    QWidget* window = shot.make(harness);
    if (!window) {
      std::cerr << shot.name << ": not rendered\n";
      ++failed;
      continue;
    }
    QApplication::processEvents();
    const QString path = QString::fromLocal8Bit(argv[1]) + "/" + QString::fromStdString(shot.name) + ".png";
    if (!window->grab().save(path)) {
      std::cerr << shot.name << ": cannot write " << path.toStdString() << "\n";
      ++failed;
    } else {
      std::cout << path.toStdString() << "\n";
    }
    window->close();
    delete window;
  }
  return failed == 0 ? 0 : 1;
}
