#pragma once
// "Save settings..." and "Load settings..." of the Device Setup wizard: a unit's settings to and
// from a settings file. The values are read as the tab host reads them - each tab selected in
// turn, the engine reading it - and written through the unit page's and the tabs' own requests,
// one after another, in the tabs' order; the UI thread only posts and looks, and the file is
// read and written on a worker thread. Progress goes to the frame's status line.
#include <QAction>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/GuiContext.h"
#include "gui/LoopLink.h"
#include "protocol/settings/SettingsDocument.h"
#include "protocol/settings/SettingsWrites.h"
#include "protocol/settings/TabValues.h"

namespace cv::gui {

class CSetupMain;
class CSetupSub1;
class CSetupSub2;
class CMainTabCtrl;

inline constexpr const char* kSaveSettingsText = QT_TRANSLATE_NOOP("SettingsTransfer", "Save settings...");
inline constexpr const char* kLoadSettingsText = QT_TRANSLATE_NOOP("SettingsTransfer", "Load settings...");

class CSettingsTransfer final : public QObject {
  Q_OBJECT

 public:
  // Adds both items to the context menus of the unit page and the tab page.
  CSettingsTransfer(CGuiContext& context, CSetupMain& frame, CSetupSub1& unitPage, CSetupSub2& tabPage);
  ~CSettingsTransfer() override;

  void Save();
  void Load();
  bool Busy() const { return !m_steps.empty() || m_file != nullptr || m_asking; }

 private:
  struct Step {
    std::function<void()> start;
    std::function<bool()> done;
  };
  struct FileJob;

  // The run's steps: each started when the one before is done.
  void Run(std::vector<Step> steps, std::function<void()> finished);
  void Poll();
  void Fail(const std::string& why);
  void EndRun();

  bool TabsReady() const;
  CMainTabCtrl* Tabs() const;
  int IndexOf(int engineTab) const;
  // Shows the tab (the engine reads it) and waits for its last value.
  Step ReadStep(int engineTab, const QString& progress);
  std::vector<Step> ReadAllSteps(const char* what);
  // A first step that brings up the tab page when a run starts on the unit page.
  void WithTabs(const std::function<void()> run);

  void AskSaveFile();
  void AskLoadFile();
  void StartFileJob(std::shared_ptr<FileJob> job);
  void OnFileDone();
  void Compare();
  void Ask();
  void Write(bool withName, bool withNetwork);
  void Say(const QString& status) const;

  CGuiContext& m_context;
  CSetupMain& m_frame;
  CSetupSub1& m_unitPage;
  CSetupSub2& m_tabPage;
  QAction* m_save;
  QAction* m_load;
  CLoopLink m_link;  // where the file worker reports back
  QTimer m_poll;

  TabValues m_values;
  UnitInfo m_unit;
  int m_linkLost = 0;

  std::deque<Step> m_steps;
  std::function<void()> m_finished;
  int m_lostAtStart = 0;
  int m_idlePolls = 0;
  int m_tabBefore = -1;  // the tab shown when a save began

  std::shared_ptr<FileJob> m_file;
  UnitSettings m_wanted, m_current;
  std::vector<SettingChange> m_changes;
  std::unique_ptr<CSettingsWritePlan> m_plan;
  std::vector<std::string> m_written;
  bool m_asking = false;
};

}  // namespace cv::gui
