#include "cli/FleetRunner.h"

#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <signal.h>
#include <unistd.h>

#include "cli/Interrupt.h"

namespace cv::cli {
namespace {

// A child's stderr, taken line by line as it comes.
struct Child {
  std::unique_ptr<QProcess> process;
  std::string pending;     // an unfinished line
  std::string lastError;   // its last "cvctl: ..." line
  int percent = -1;
};

// "Progress = 45%,  Block..." as 45; -1 for other lines.
int PercentOf(const std::string& line) {
  static const std::string kPrefix = "Progress = ";
  if (!line.starts_with(kPrefix)) return -1;
  const int value = std::atoi(line.c_str() + kPrefix.size());
  return value >= 0 && value <= 100 ? value : -1;
}

}  // namespace

CFleetRunner::CFleetRunner(std::string program, std::vector<std::string> args, int jobs, std::string logDir)
    : m_program(std::move(program)), m_args(std::move(args)), m_jobs(jobs < 1 ? 1 : jobs),
      m_logDir(std::move(logDir)) {}

std::string CFleetRunner::LogPathFor(const std::string& logDir, std::size_t index) {
  return logDir + "/unit-" + std::to_string(index + 1) + ".log";
}

std::vector<FleetOutcome> CFleetRunner::Run(const std::vector<FleetUnit>& units) {
  std::vector<FleetOutcome> outcomes(units.size());
  std::vector<Child> children(units.size());
  std::size_t next = 0;
  std::size_t running = 0;
  std::size_t ended = 0;
  QEventLoop loop;
  const auto emitEvent = [this](const FleetEvent& e) {
    if (onEvent) onEvent(e);
  };

  std::function<void()> startMore;
  const auto finish = [&](std::size_t i, int exitCode) {
    Child& c = children[i];
    FleetOutcome& o = outcomes[i];
    o.unit = units[i].label;
    o.exitCode = exitCode;
    ReadResult(o, c.process->readAllStandardOutput().toStdString());
    if (exitCode != 0) {
      o.message = c.lastError.empty() ? (exitCode < 0 ? "cvctl stopped unexpectedly" : "") : c.lastError;
    }
    --running;
    ++ended;
    emitEvent({FleetEvent::Kind::kEnded, i, c.percent, &o});
    startMore();
    if (ended == units.size()) loop.quit();
  };

  // After Ctrl-C or SIGTERM no unit is started; those not started end as interrupted.
  const auto startNoMore = [&](int signal) {
    while (next < units.size()) {
      const std::size_t i = next++;
      outcomes[i].unit = units[i].label;
      outcomes[i].exitCode = 128 + signal;
      outcomes[i].message = "not started: interrupted";
      ++ended;
      emitEvent({FleetEvent::Kind::kEnded, i, -1, &outcomes[i]});
    }
    if (ended == units.size()) loop.quit();
  };

  startMore = [&] {
    if (const int signal = InterruptSignal(); signal != 0) startNoMore(signal);
    while (running < static_cast<std::size_t>(m_jobs) && next < units.size()) {
      const std::size_t i = next++;
      Child& c = children[i];
      c.process = std::make_unique<QProcess>();
      QStringList args;
      for (const auto& a : units[i].where) args << QString::fromStdString(a);
      if (!m_logDir.empty()) args << "--log" << QString::fromStdString(LogPathFor(m_logDir, i));
      for (const auto& a : m_args) args << QString::fromStdString(a);
      QProcess* p = c.process.get();
      QObject::connect(p, &QProcess::readyReadStandardError, p, [&, i, p] {
        Child& ch = children[i];
        ch.pending += p->readAllStandardError().toStdString();
        for (auto nl = ch.pending.find('\n'); nl != std::string::npos; nl = ch.pending.find('\n')) {
          const std::string line = ch.pending.substr(0, nl);
          ch.pending.erase(0, nl + 1);
          if (line.starts_with("cvctl: ")) ch.lastError = line.substr(7);
          if (const int percent = PercentOf(line); percent >= 0 && percent != ch.percent) {
            ch.percent = percent;
            emitEvent({FleetEvent::Kind::kProgress, i, percent, nullptr});
          }
        }
      });
      QObject::connect(p, &QProcess::finished, p, [&, i](int code, QProcess::ExitStatus status) {
        finish(i, status == QProcess::NormalExit ? code : -1);
      });
      QObject::connect(p, &QProcess::errorOccurred, p, [&, i, p](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;  // the others end in finished()
        children[i].lastError = "cannot start " + m_program + ": " + p->errorString().toStdString();
        finish(i, -1);
      });
      // Each unit's cvctl in a process group of its own: a Ctrl-C at the terminal reaches only
      // this process, which passes it on once (a second one would end a child at once, its log
      // unsaved).
      p->setChildProcessModifier([] { ::setpgid(0, 0); });
      ++running;
      emitEvent({FleetEvent::Kind::kStarted, i, -1, nullptr});
      p->start(QString::fromStdString(m_program), args);
    }
  };

  if (units.empty()) return outcomes;
  // A signal to this process is passed on to every unit's cvctl once, so that each stops its unit
  // cleanly and saves its log, and the table still shows how each ended.
  bool passedOn = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const int signal = InterruptSignal();
    if (signal == 0 || passedOn) return;
    passedOn = true;
    for (const auto& c : children)
      if (c.process && c.process->state() != QProcess::NotRunning) ::kill(static_cast<pid_t>(c.process->processId()), signal);
    startNoMore(signal);
  });
  watch.start(100);
  startMore();
  // A child that cannot start ends at once, possibly all of them before the loop runs.
  if (ended < units.size()) loop.exec();
  return outcomes;
}

}  // namespace cv::cli
