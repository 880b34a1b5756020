#pragma once
// What the start-up benchmark measures: with CV_STARTUP_PROBE set in the environment, a program
// prints "shown RSS_KB" on standard output once its first window has been painted, then closes
// that window. Header only, so the bare reference program that the benchmark compares against
// carries nothing of ours but these lines.
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

namespace cv::gui {

class CStartupProbe final : public QObject {
 public:
  // Watches window when the probe is asked for; does nothing otherwise.
  static void Arm(QWidget& window) {
    if (qEnvironmentVariableIsSet("CV_STARTUP_PROBE")) window.installEventFilter(new CStartupProbe(window));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !m_reported) {
      m_reported = true;
      // Report after this paint has finished, then end the program's run.
      QTimer::singleShot(0, &m_window, [this] {
        std::printf("shown %ld\n", ResidentKilobytes());
        std::fflush(stdout);
        m_window.close();
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  explicit CStartupProbe(QWidget& window) : QObject(&window), m_window(window) {}

  static long ResidentKilobytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
      std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
  }

  QWidget& m_window;
  bool m_reported = false;
};

}  // namespace cv::gui
