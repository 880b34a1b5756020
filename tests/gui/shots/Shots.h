#pragma once
// The screenshot program's registry: each file of this folder adds the windows it renders.
// A shot builds its window against the simulated unit, waits until it shows what a user
// would see, and returns it; the program grabs it into OUTDIR/NAME.png.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "support/GuiHarness.h"

namespace cv::shots {

struct Shot {
  std::string name;
  // Returns the window to grab (owned by the caller of the shot, deleted after the grab).
  std::function<QWidget*(test::CGuiHarness&)> make;
};

std::vector<Shot>& Registry();

struct Register {
  Register(std::string name, std::function<QWidget*(test::CGuiHarness&)> make) {
    Registry().push_back({std::move(name), std::move(make)});
  }
};

}  // namespace cv::shots
