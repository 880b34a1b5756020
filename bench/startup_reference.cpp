// The start-up benchmark's reference: a bare Qt 6 program that shows an empty dialog.
#include <QApplication>
#include <QDialog>

#include "app/StartupProbe.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QDialog dialog;
  cv::gui::CStartupProbe::Arm(dialog);
  return dialog.exec() >= 0 ? 0 : 1;
}
