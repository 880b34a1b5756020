// Renders every window of cvmanager on the offscreen platform into PNG files, and reports each
// control whose caption is cut:
//   cv_screenshots [--font-scale S] OUTDIR [NAME...]
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstring>
#include <iostream>

#include "gui/CaptionFit.h"

#include "shots/Shots.h"

namespace cv::shots {
std::vector<Shot>& Registry() {
  static std::vector<Shot> shots;
  return shots;
}
}  // namespace cv::shots

int main(int argc, char** argv) {
  using namespace cv;
  double fontScale = 1.0;
  if (argc >= 3 && std::strcmp(argv[1], "--font-scale") == 0) {
    fontScale = std::atof(argv[2]);
    argv += 2;
    argc -= 2;
  }
  if (argc < 2 || fontScale <= 0) {
    std::cerr << "usage: cv_screenshots [--font-scale S] OUTDIR [NAME...]\n";
    return 2;
  }
  test::GuiApp();
  if (fontScale != 1.0) {
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * fontScale);
    QApplication::setFont(font);
  }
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
    for (const QString& cut : gui::CutCaptions(*window)) {
      std::cerr << shot.name << ": caption cut at " << fontScale << "x the font: " << cut.toStdString() << "\n";
      ++failed;
    }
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
