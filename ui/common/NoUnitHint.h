#pragma once
// The hint a page shows when its engine has scanned for a while without an answer: one line
// from the port doctor's findings and a "Details..." button with its whole report. The doctor
// reads /dev and /proc, so it runs on a worker thread and hands its report back by a queued
// signal; the page's thread never waits for it.
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include "gui/AccessibleControls.h"
#include "link/PortTable.h"

namespace cv::gui {

class CNoUnitHint : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kDetailsCaption = QT_TR_NOOP("Why no unit is found");

  // line and details are the page's controls, hidden until the doctor has spoken.
  CNoUnitHint(QWidget* page, CStatusLine* line, QPushButton* details, PortTable ports);

  // Starts the doctor; the line and the button appear when it has finished.
  void Look();
  // A unit answered: the hint goes, and a look still running is disregarded.
  void Clear();

  const QString& Report() const { return m_report; }
  // The details box while it is open (tests).
  QMessageBox* DetailsBox() const { return m_box; }

 signals:
  void Shown();

 private:
  void ShowDetails();

  QWidget* m_page;
  CStatusLine* m_line;
  QPushButton* m_details;
  PortTable m_ports;
  QString m_report;
  QPointer<QMessageBox> m_box;
  int m_generation = 0;
};

}  // namespace cv::gui
