#pragma once
// One row of the fault matrix: a simulated unit with the row's fault, a wizard run that must end
// in the row's outcome, then a second run on the same unit that must find it and finish its
// work. Moved on by Step() from the Qt loop, so that many rows run side by side.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "FaultMatrix.h"
#include "WizardRuns.h"

namespace cv::robust {

class CRowRunner {
 public:
  // image: what the download rows flash; dir: a scratch folder of the row's own.
  CRowRunner(IMessageLoop& qt, MatrixRow row, const std::vector<std::uint8_t>& image, std::string dir);
  ~CRowRunner();
  CRowRunner(const CRowRunner&) = delete;
  CRowRunner& operator=(const CRowRunner&) = delete;

  void Step();
  bool Done() const { return m_stage == Stage::kDone; }
  bool Passed() const { return Done() && m_failures.empty(); }
  const MatrixRow& Row() const { return m_row; }
  // The failures and, when there are any, what the run went through.
  std::string Report() const;

 private:
  enum class Stage { kFaulted, kSettling, kNext, kDone };

  void StartFaultedRun();
  void StepFaulted();
  void StepSettling();
  void StartNextRun();
  void StepNext();
  void Finish();
  void Fail(const std::string& why);

  bool FaultFired();
  // The engine's send that the fault answered (its trigger's command); null for a transfer
  // fault or before it was sent.
  const TraceEvent* FaultedSend() const;
  // The sequence number from which the fault's effects count.
  std::uint64_t FaultSeq() const;
  // Checks the bound, the loss notices and Next/Back around the loss at status event lost.
  void CheckLoss(const StatusEvent& lost);
  // The keep-alive row stays on page 1 until its fault has shown its effect.
  bool HoldOnPage1() const;
  // Statuses and the end of the trace of the current run, for a report.
  std::vector<std::string> RunLog(const char* title) const;
  bool GoalAfter(std::uint64_t seq) const;
  CDownloadRun* Download() const;
  CSetupRun* Setup() const;

  IMessageLoop& m_qt;
  MatrixRow m_row;
  const std::vector<std::uint8_t>& m_image;
  std::string m_dir;
  std::unique_ptr<CSimServer> m_server;
  std::unique_ptr<CWizardRun> m_run;
  Stage m_stage = Stage::kFaulted;
  std::chrono::steady_clock::time_point m_deadline;
  std::vector<std::string> m_failures;
  std::vector<std::string> m_log;

  bool m_armed = false;
  std::size_t m_traceAtArming = 0;
  bool m_fired = false;
  std::size_t m_progressAtFire = 0;
  std::uint64_t m_seqAtFire = 0;
  bool m_unitInBootLoader = false;
};

}  // namespace cv::robust
