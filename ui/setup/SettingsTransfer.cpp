/*
 * Saves the unit's settings to a JSON file and loads a file back into the unit, driving the setup
 * tabs as a user would. Both directions run a queue of steps, each a start function and a done
 * test, which a 10 ms timer advances one at a time. A changed link flag, the disconnected status
 * or a step that takes too long fails the run. Saving reads every tab and then writes the file on
 * a worker thread. Loading reads the file on a worker, checks the model, reads every tab, asks
 * which differences to write, and runs one step per write of a CSettingsWritePlan. File results
 * come back through a shared FileJob and a posted UM_FILE_READ.
 */
#include "ui/setup/SettingsTransfer.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>
#include <fstream>
#include <mutex>
#include <thread>

#include "files/AtomicFile.h"
#include "msg/MessageBox.h"
#include "msg/Messages.h"
#include "protocol/Catalogue.h"
#include "protocol/StatusTexts.h"
#include "protocol/settings/SettingsTabs.h"
#include "ui/setup/MainTabCtrl.h"
#include "ui/setup/OutputLevelTab.h"
#include "ui/setup/SettingsChangesDlg.h"
#include "ui/setup/SetupActiveSensor.h"
#include "ui/setup/SetupMain.h"
#include "ui/setup/SetupSub1.h"
#include "ui/setup/SetupSub2.h"

namespace cv::gui {
namespace {

// With kStepPolls = 30000 / 10 = 3000 polls, each step gets about 30 s.
constexpr int kPollMs = 10;
// A step the unit has not finished in this long is given up (the engine's own time-outs end
// far sooner when the unit is gone).
constexpr int kStepPolls = 30000 / kPollMs;

// Uses the SettingsTransfer context, the same one the QT_TRANSLATE_NOOP texts below are marked
// with.
QString Tr(const char* text) { return QCoreApplication::translate("SettingsTransfer", text); }

}  // namespace

// One file read or write on its worker thread; whichever of the transfer and the worker ends
// last frees it.
struct CSettingsTransfer::FileJob {
  // save, path and text are set before the thread starts. done, error and read are written by the
  // worker under mutex.
  bool save = false;
  std::string path;
  std::string text;  // the document to write
  std::mutex mutex;
  bool done = false;
  std::string error;
  std::optional<UnitSettings> read;
};

CSettingsTransfer::CSettingsTransfer(CGuiContext& context, CSetupMain& frame, CSetupSub1& unitPage,
                                     CSetupSub2& tabPage)
    : QObject(&frame), m_context(context), m_frame(frame), m_unitPage(unitPage), m_tabPage(tabPage) {
  // One pair of actions serves both pages' context menus, so disabling them during a run affects
  // both.
  m_save = new QAction(Tr(kSaveSettingsText), this);
  m_load = new QAction(Tr(kLoadSettingsText), this);
  connect(m_save, &QAction::triggered, this, [this] { Save(); });
  connect(m_load, &QAction::triggered, this, [this] { Load(); });
  for (QWidget* page : {static_cast<QWidget*>(&unitPage), static_cast<QWidget*>(&tabPage)}) {
    page->addAction(m_save);
    page->addAction(m_load);
    page->setContextMenuPolicy(Qt::ActionsContextMenu);
  }
  // The unit page is told the unit's identity and name before the tab page exists.
  unitPage.WatchMessages([this](const Message& msg) { m_values.Take(msg, m_unit, m_linkLost); });
  // Engine messages to this window are used only for the worker's completion notice.
  m_link.Attach(context.loop, 0, [this](const Message& msg) {
    if (msg.id == UM_FILE_READ) OnFileDone();
  });
  m_poll.setInterval(kPollMs);
  connect(&m_poll, &QTimer::timeout, this, [this] { Poll(); });
}

CSettingsTransfer::~CSettingsTransfer() { m_link.Detach(); }

CMainTabCtrl* CSettingsTransfer::Tabs() const { return m_tabPage.TabCtrl(); }

// Tabs() is null until the tab page builds its control. Ready also requires at least one tab.
bool CSettingsTransfer::TabsReady() const { return Tabs() && Tabs()->Count() > 0; }

// Returns the position of an engine tab number in the tab control, or -1 when no tab has it.
int CSettingsTransfer::IndexOf(int engineTab) const {
  for (int i = 0; i < Tabs()->Count(); ++i)
    if (Tabs()->EngineNumber(i) == engineTab) return i;
  return -1;
}

void CSettingsTransfer::Say(const QString& status) const { m_frame.SetStatusText(status.toStdString()); }

// --- the run of steps ------------------------------------------------------------------------

void CSettingsTransfer::Run(std::vector<Step> steps, std::function<void()> finished) {
  // At least one step is expected, because front() is started at once.
  m_steps.assign(steps.begin(), steps.end());
  m_finished = std::move(finished);
  // The link flag is remembered so that Poll fails on any change of it rather than on its value.
  m_lostAtStart = m_linkLost;
  m_save->setEnabled(false);
  m_load->setEnabled(false);
  if (Tabs()) Tabs()->setEnabled(false);  // a tab chosen meanwhile would change what is read
  m_idlePolls = 0;
  m_steps.front().start();
  m_poll.start();
}

void CSettingsTransfer::Poll() {
  if (m_steps.empty()) return;
  // Done is judged before the link: the network's apply lets the unit go once it is done.
  while (!m_steps.empty() && m_steps.front().done()) {
    // Several steps may finish within one poll. Each next step starts at once with a fresh time
    // budget.
    m_steps.pop_front();
    m_idlePolls = 0;
    if (!m_steps.empty()) m_steps.front().start();
  }
  if (m_steps.empty()) {
    EndRun();
    // m_finished is moved out before the call, so a callback that starts another Run can set a new
    // one.
    if (auto finished = std::move(m_finished)) finished();
    return;
  }
  // Either a change of the link flag or a status text equal to the disconnected text fails the
  // run.
  if (m_linkLost != m_lostAtStart || m_frame.StatusText().toStdString() == kStatusDisconnected) {
    Fail(Tr("the link to the unit was lost").toStdString());
  } else if (++m_idlePolls > kStepPolls) {
    Fail(Tr("the unit did not answer in time").toStdString());
  }
}

void CSettingsTransfer::EndRun() {
  m_poll.stop();
  m_steps.clear();
  if (Tabs()) Tabs()->setEnabled(true);
  m_save->setEnabled(true);
  m_load->setEnabled(true);
}

void CSettingsTransfer::Fail(const std::string& why) {
  EndRun();
  m_finished = nullptr;
  // m_plan is set only while writes run, so it tells a failed write from a failed read. Example:
  // "The settings were not all written: the unit did not answer in time; written before that:
  // Baud, Parity".
  std::string text = "The settings were not " + std::string(m_plan ? "all written" : "read") + ": " + why;
  if (m_plan) {
    std::string names;
    for (const std::string& name : m_written) names += (names.empty() ? "" : ", ") + name;
    text += "; written before that: " + (names.empty() ? std::string("nothing") : names);
    m_plan.reset();
  }
  Say(QString::fromStdString(text));
  ShowMessageBox(text);
}

// The start forgets what was read for the tab and shows it. The step is done once TabRead finds
// the tab's values taken again into m_values.
CSettingsTransfer::Step CSettingsTransfer::ReadStep(int engineTab, const QString& progress) {
  return {[this, engineTab, progress] {
            Say(progress);
            ForgetTabRead(engineTab, m_values);
            const int index = IndexOf(engineTab);
            // As a click on its label: the tab host reports the tab shown and the engine reads it.
            if (Tabs()->currentIndex() == index) Tabs()->ReportCurrent();
            else Tabs()->setCurrentIndex(index);
          },
          [this, engineTab] { return TabRead(engineTab, m_values); }};
}

std::vector<CSettingsTransfer::Step> CSettingsTransfer::ReadAllSteps(const char* what) {
  for (int i = 0; i < Tabs()->Count(); ++i) {
    Tabs()->Page(i)->WatchMessages([this](const Message& msg) { m_values.Take(msg, m_unit, m_linkLost); });
  }
  std::vector<Step> steps;
  // The tabs follow SettingsTabs for the unit's model, in that order.
  const std::vector<int> tabs = SettingsTabs(IsCv3100(m_unit.deviceName));
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    // Example: the third of five tabs, titled I/O IR, gives "Reading the settings: I/O IR (3 of
    // 5)".
    const QString progress = Tr(what).arg(Tabs()->tabText(IndexOf(tabs[i]))).arg(i + 1).arg(tabs.size());
    steps.push_back(ReadStep(tabs[i], progress));
  }
  return steps;
}

void CSettingsTransfer::WithTabs(const std::function<void()> run) {
  // A request during Busy() is dropped, not queued.
  if (Busy()) return;
  if (TabsReady() && !m_unit.deviceName.empty()) {
    run();
    return;
  }
  // Chosen on the unit page before the tabs were shown: the tabs come first, as "Next >" shows them.
  if (!m_frame.Button(CNewWizDialog::kNextId)->isEnabled()) {
    ShowMessageBox(Tr("No unit is connected.").toStdString());
    return;
  }
  m_frame.Next();
  // A single step waits for the tabs, and run is then called as the finishing callback.
  m_steps.push_back({[] {}, [this] { return TabsReady(); }});
  m_finished = run;
  m_lostAtStart = m_linkLost;
  m_idlePolls = 0;
  m_poll.start();
}

// --- save ------------------------------------------------------------------------------------

void CSettingsTransfer::Save() {
  WithTabs([this] {
    // Remembered so that the last step reads that tab again and leaves it shown.
    m_tabBefore = Tabs()->currentIndex();
    auto steps = ReadAllSteps(QT_TRANSLATE_NOOP("SettingsTransfer", "Reading the settings: %1 (%2 of %3)"));
    // Back to the tab the user had open.
    steps.push_back(ReadStep(Tabs()->EngineNumber(m_tabBefore), Tr("Reading the settings: done")));
    Run(std::move(steps), [this] { AskSaveFile(); });
  });
}

void CSettingsTransfer::AskSaveFile() {
  auto job = std::make_shared<FileJob>();
  job->save = true;
  // The document is built on the GUI thread before the dialog opens. The worker only writes the
  // bytes.
  job->text = SettingsToJson(SettingsFromTabs(m_unit, m_values));
  Say(Tr("The settings have been read; choose where to save them"));
  auto* dialog = new QFileDialog(&m_frame, Tr("Save settings"), QString(),
                                 Tr("Settings files (*.json);;All files (*)"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setDefaultSuffix(QStringLiteral("json"));
  std::string name = m_unit.unitName;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  dialog->selectFile(QString::fromStdString(name.empty() ? std::string("unit") : name) + QStringLiteral(".json"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // m_asking marks an open dialog. The finished handler clears it whether or not a file was
  // chosen.
  m_asking = true;
  connect(dialog, &QFileDialog::fileSelected, this, [this, job](const QString& file) {
    job->path = file.toStdString();
    StartFileJob(job);
  });
  connect(dialog, &QDialog::finished, this, [this] { m_asking = false; });
  dialog->open();
}

// --- load ------------------------------------------------------------------------------------

void CSettingsTransfer::Load() {
  WithTabs([this] { AskLoadFile(); });
}

void CSettingsTransfer::AskLoadFile() {
  auto* dialog = new QFileDialog(&m_frame, Tr("Load settings"), QString(), Tr("Settings files (*.json);;All files (*)"));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  m_asking = true;
  connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) {
    auto job = std::make_shared<FileJob>();
    job->path = file.toStdString();
    StartFileJob(job);
  });
  connect(dialog, &QDialog::finished, this, [this] { m_asking = false; });
  dialog->open();
}

void CSettingsTransfer::StartFileJob(std::shared_ptr<FileJob> job) {
  // OnFileDone looks only at the job held in m_file.
  m_file = job;
  IMessageLoop* loop = &m_context.loop;
  const WindowId window = m_link.Window();
  // The window id is never reused, so a wizard gone meanwhile simply gets no message.
  std::thread([job, loop, window] {
    std::string error;
    std::optional<UnitSettings> read;
    if (job->save) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(job->text.data());
      std::string reason;
      // The reason from WriteFileAtomically goes into the error text together with the path.
      if (!WriteFileAtomically(job->path, {bytes, job->text.size()}, &reason)) error = "cannot write " + job->path + ": " + reason;
    } else if (std::ifstream in(job->path, std::ios::binary); !in) {
      error = "cannot read " + job->path;
    } else {
      // The whole file is read before parsing. A parse failure leaves read empty and records why.
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::string why;
      read = SettingsFromJson(text, why);
      if (!read) error = job->path + ": " + why;
    }
    {
      // The results are stored and done is set under the lock before the notice is posted, so
      // OnFileDone finds them complete.
      const std::lock_guard lock(job->mutex);
      job->error = std::move(error);
      job->read = std::move(read);
      job->done = true;
    }
    loop->Post(window, UM_FILE_READ);
  }).detach();
}

// Reached through UM_FILE_READ. It does nothing while there is no job or the job has not finished.
void CSettingsTransfer::OnFileDone() {
  const std::shared_ptr<FileJob> job = m_file;
  if (!job) return;
  {
    const std::lock_guard lock(job->mutex);
    if (!job->done) return;
  }
  // Cleared before reporting, so a new file job can start.
  m_file.reset();
  const QString file = QFileInfo(QString::fromStdString(job->path)).fileName();
  if (job->save) {
    if (!job->error.empty()) {
      Say(Tr("The settings were not saved"));
      ShowMessageBox("The settings were not saved: " + job->error);
      return;
    }
    Say(Tr("Settings saved to %1").arg(file));
    return;
  }
  if (!job->read) {
    Say(Tr("The settings file was not loaded"));
    ShowMessageBox("The settings file was not loaded; nothing was written. " + job->error);
    return;
  }
  m_wanted = std::move(*job->read);
  // A file is applied only to a unit of the same model as the file; a mismatch writes nothing.
  if (m_wanted.Cv3100() != IsCv3100(m_unit.deviceName)) {
    Say(Tr("The settings file was not loaded"));
    ShowMessageBox("The settings file was not loaded; nothing was written. " + job->path + ": model: the file is for a " +
                   m_wanted.model + ", the unit is a " + m_unit.deviceName);
    return;
  }
  // Every tab is read again, so the comparison uses the unit's present values.
  Run(ReadAllSteps(QT_TRANSLATE_NOOP("SettingsTransfer", "Comparing with the unit: %1 (%2 of %3)")), [this] { Compare(); });
}

void CSettingsTransfer::Compare() {
  m_current = SettingsFromTabs(m_unit, m_values);
  // m_current, m_wanted and m_changes are kept for Write, which builds its plan from them.
  m_changes = DiffSettings(m_current, m_wanted);
  if (m_changes.empty()) {
    Say(Tr("The unit has the file's settings; nothing was written"));
    ShowMessageBox("The unit already has every setting in the file; nothing was written.");
    return;
  }
  // %n with a count picks the plural form of the translation.
  Say(QCoreApplication::translate("SettingsTransfer", "%n setting(s) differ from the file", nullptr,
                                  static_cast<int>(m_changes.size())));
  Ask();
}

void CSettingsTransfer::Ask() {
  auto* dialog = new CSettingsChangesDlg(m_changes, &m_frame);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Window-modal and opened without blocking. The result arrives through finished.
  dialog->setWindowModality(Qt::WindowModal);
  m_asking = true;
  connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
    m_asking = false;
    // Only Okay writes. Cancel and the close box both end the dialog with 2.
    if (result != CSettingsChangesDlg::kOkay) {
      Say(Tr("Nothing was written"));
      return;
    }
    Write(dialog->WithName(), dialog->WithNetwork());
  });
  dialog->open();
}

// --- write -----------------------------------------------------------------------------------

void CSettingsTransfer::Write(bool withName, bool withNetwork) {
  // The plan turns the chosen changes into ordered writes. Each write names its tab, its request
  // and the change indices it settles.
  m_plan = std::make_unique<CSettingsWritePlan>(m_current, m_wanted, m_changes, withName, withNetwork);
  m_written.clear();
  const std::vector<SettingsWrite>& writes = m_plan->Writes();
  std::vector<Step> steps;
  int shown = -1;  // the tab last selected by this run
  const auto engineIdle = [this] { return m_frame.Engine().State() == CSetupEngine::kStateIdle; };
  const auto restarting = [this] {
    return m_frame.StatusText().startsWith(QString::fromStdString(std::string(kStatusRebootingPrefix)));
  };
  // The RS232/IR tab shows what its requests wrote once it is read again (the output and
  // sensor tabs show what they set themselves).
  const auto readBackRs232 = [&] {
    if (shown == kTabRs232) steps.push_back(ReadStep(kTabRs232, Tr("Reading back: %1").arg(Tabs()->tabText(IndexOf(kTabRs232)))));
  };
  for (std::size_t n = 0; n < writes.size(); ++n) {
    const SettingsWrite& w = writes[n];
    const QString label = QString::fromStdString(m_changes[w.changes.front()].label);
    const QString progress = Tr("Writing the settings: %1 (%2 of %3)").arg(label).arg(n + 1).arg(writes.size());
    // The tab is shown and read first: a tab writes only once it shows the unit's values.
    if (w.tab != kUnitPageRequest && w.tab != shown) {
      readBackRs232();
      steps.push_back(ReadStep(w.tab, progress));
      shown = w.tab;
    }
    std::function<void()> post;
    if (w.ack == SettingsWrite::Ack::kOutput) {
      // Output and sensor writes go through the tab's SetAndWrite. A failed cast leaves tab null,
      // and the step then posts nothing.
      auto* tab = dynamic_cast<COutputLevelTab*>(Tabs()->Page(IndexOf(w.tab)));
      // family selects the output tab's level list and channel selects the port within it.
      const int level = m_wanted.outputs[static_cast<std::size_t>(w.family)][static_cast<std::size_t>(w.channel)];
      post = [tab, channel = w.channel, level] {
        if (tab) tab->SetAndWrite(channel, level);
      };
    } else if (w.ack == SettingsWrite::Ack::kSensor) {
      auto* tab = dynamic_cast<CSetupActiveSensor*>(Tabs()->Page(IndexOf(w.tab)));
      const SensorChannel& c = m_wanted.sensors[static_cast<std::size_t>(w.channel)];
      const SensorChannelSettings settings{c.mode, c.video, c.audio, c.trigger};
      post = [tab, channel = w.channel, settings] {
        if (tab) tab->SetAndWrite(channel, settings);
      };
    } else if (w.tab == kUnitPageRequest) {
      // w is captured by reference into the plan's writes, which m_plan keeps until the run
      // finishes or fails.
      post = [this, &w] { m_unitPage.PostRequest(w.id, w.wParam, w.lParam); };
    } else {
      CSetupTab* tab = Tabs()->Page(IndexOf(w.tab));
      post = [tab, &w] { tab->PostRequest(w.id, w.wParam, w.lParam); };
    }
    steps.push_back({[this, &w, progress, post] {
                       Say(progress);
                       w.Begin(m_values);
                       post();
                       // Delivered now, so that Done is judged on the sequence the request starts
                       // and not on the engine's idleness before it.
                       if (auto* loop = dynamic_cast<QObject*>(&m_context.loop)) QCoreApplication::sendPostedEvents(loop);
                     },
                     [this, &w, engineIdle, restarting] {
                       // Done decides from the values seen, the engine's idleness and a rebooting
                       // status. Only then are this write's change labels recorded as written.
                       if (!w.Done(m_values, engineIdle(), restarting())) return false;
                       for (auto i : w.changes) m_written.push_back(m_changes[i].label);
                       return true;
                     }});
  }
  // A run whose last write was on the RS232/IR tab also reads that tab back.
  readBackRs232();
  if (steps.empty()) {
    // Only the name or the network differed, and neither was ticked.
    Say(Tr("Nothing was written"));
    m_plan.reset();
    return;
  }
  Run(std::move(steps), [this] {
    // Counts change labels, not requests, so a write that settles two changes adds two.
    Say(Tr("Settings written: %1 changed").arg(m_written.size()));
    m_plan.reset();
  });
}

}  // namespace cv::gui
