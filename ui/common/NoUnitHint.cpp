/*
 * Runs the port doctor on a one-shot QThread and, when it finishes, shows its summary on the
 * page's status line together with a button that opens the full report. Each Look and each Clear
 * bumps a generation counter, and a result is applied only if nothing has bumped the counter
 * since. The findings sit in a shared object that both the thread and the finished handler hold.
 * The details box is created once and raised while it stays open.
 */
#include "ui/common/NoUnitHint.h"

#include <QThread>
#include <memory>

#include "link/PortDoctor.h"

namespace cv::gui {

CNoUnitHint::CNoUnitHint(QWidget* page, CStatusLine* line, QPushButton* details, PortTable ports)
    : QObject(page), m_page(page), m_line(line), m_details(details), m_ports(std::move(ports)) {
  m_line->hide();
  m_line->setWordWrap(true);
  m_line->setAccessibleName(tr(kDetailsCaption));
  m_details->hide();
  connect(m_details, &QPushButton::clicked, this, [this] { ShowDetails(); });
}

void CNoUnitHint::Look() {
  // Example: Look takes generation 1 and Clear makes it 2, so the late result for 1 is dropped.
  const int generation = ++m_generation;
  struct Findings {
    std::string summary;
    std::string report;
  };
  auto findings = std::make_shared<Findings>();
  // The ports are captured by value, so the worker never touches this object.
  QThread* worker = QThread::create([findings, ports = m_ports] {
    const DoctorReport report = RunDoctor(ports);
    findings->summary = DoctorSummary(report);
    findings->report = FormatDoctorReport(report);
  });
  // finished is emitted on the worker; with this object as context the result is taken on the
  // page's thread, and not at all once the page has gone.
  connect(worker, &QThread::finished, this, [this, findings, generation] {
    if (generation != m_generation) return;
    m_report = QString::fromStdString(findings->report);
    m_line->SetText(QString::fromStdString(findings->summary));
    m_line->setToolTip(m_line->text());
    m_line->show();
    m_details->show();
    emit Shown();
  });
  // The thread deletes itself after finishing, so nothing here owns it.
  connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  worker->start();
}

void CNoUnitHint::Clear() {
  ++m_generation;
  m_line->hide();
  m_details->hide();
  if (m_box) m_box->close();
}

void CNoUnitHint::ShowDetails() {
  if (m_box) {
    m_box->raise();
    return;
  }
  m_box = new QMessageBox(QMessageBox::Information, tr(kDetailsCaption), m_report, QMessageBox::Close, m_page);
  // With m_box a QPointer, it becomes null once the box closes, and the next click builds a new
  // box showing the current report.
  m_box->setAttribute(Qt::WA_DeleteOnClose);
  m_box->open();
}

}  // namespace cv::gui
