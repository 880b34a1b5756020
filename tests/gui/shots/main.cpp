// Renders every window of cvmanager on the offscreen platform into PNG files, and reports each
// control whose caption is cut:
//   cv_screenshots [--font-scale S] [--dark] OUTDIR [NAME...]
// --dark renders under a dark desktop palette into dark-NAME.png and reports each label whose
// text has less than 4.5:1 contrast on the render.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstring>
#include <iostream>

#include "gui/CaptionFit.h"
#include "support/Contrast.h"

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
  bool dark = false;
  while (argc >= 2 && argv[1][0] == '-') {
    if (argc >= 3 && std::strcmp(argv[1], "--font-scale") == 0) {
      fontScale = std::atof(argv[2]);
      argv += 2;
      argc -= 2;
    } else if (std::strcmp(argv[1], "--dark") == 0) {
      dark = true;
      ++argv;
      --argc;
    } else {
      fontScale = 0;  // unknown option: the usage below
      break;
    }
  }
  if (argc < 2 || fontScale <= 0) {
    std::cerr << "usage: cv_screenshots [--font-scale S] [--dark] OUTDIR [NAME...]\n";
    return 2;
  }
  test::GuiApp();
  if (dark) QApplication::setPalette(test::DarkDesktopPalette());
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
    if (dark) {
      for (const std::string& low : test::LowContrastLabels(*window)) {
        std::cerr << shot.name << ": text hard to read under a dark theme: " << low << "\n";
        ++failed;
      }
    }
    const QString path = QString::fromLocal8Bit(argv[1]) + "/" + (dark ? "dark-" : "") +
                         QString::fromStdString(shot.name) + ".png";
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
