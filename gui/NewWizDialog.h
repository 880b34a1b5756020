#pragma once
// The wizard frame shared by both wizards: one page at a time in the placeholder's place, moved
// by "< Back" and "Next >", ended by "Finish" or by the cancel command. The frame is what the
// engines reach as IWizardFrame: its status line, its buttons and the index of the page shown.
//
// Button rules: the first page starts with Back, Next and Finish disabled (Finish enabled for
// a one-page wizard); Back to the first page disables Back and Finish; Next to the last page
// disables Next and Finish and enables Back; any refusal leaves page and buttons as they were.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <vector>

#include "gui/AccessibleControls.h"
#include "gui/DialogTemplate.h"
#include "msg/Message.h"
#include "protocol/WizardFrame.h"

namespace cv::gui {

class CNewWizPage;

class CNewWizDialog : public QDialog, public IWizardFrame {
  Q_OBJECT

 public:
  // Control ids every frame template has.
  static constexpr int kPlaceholderId = 1003;
  static constexpr int kBackId = 12323;
  static constexpr int kNextId = 12324;
  static constexpr int kFinishId = 12325;
  static constexpr int kCancelId = 2;

  // statusId: the static that shows the engine's status line.
  CNewWizDialog(const DialogTemplate& tmpl, int statusId, QWidget* parent = nullptr);
  ~CNewWizDialog() override;

  // Before the frame is shown. The frame takes the page as its child (it is deleted with the
  // frame); templateId 0 takes the page's own.
  void AddPage(CNewWizPage* page, int templateId = 0);

  bool ShowFirstPage();
  bool ActivatePage(CNewWizPage* page);
  bool DeactivatePage();
  CNewWizPage* FindPageByTemplate(int templateId) const;
  CNewWizPage* ActivePage() const;
  const std::vector<CNewWizPage*>& Pages() const { return m_pages; }

  // The commands of the frame's buttons.
  void Back();
  void Next();
  void Finish();
  // The cancel command (id 2, the close box, Escape on a frame button): asks every created page
  // CanCancel and ends with 2 when all agree. Frames may replace it.
  virtual void CancelCommand();
  // Escape on a frame button and the close box run the cancel command.
  void reject() override { CancelCommand(); }

  // IWizardFrame
  void SetStatusText(const std::string& text) override;
  void EnableNext(bool enable) override;
  void EnableBack(bool enable) override;
  void EnableFinish(bool enable) override;
  int CurrentPageIndex() const override { return m_currentIndex; }

  // Where pages join the message loop: the engine's window owns them.
  IMessageLoop* Loop() const { return m_loop; }
  WindowId EngineWindow() const { return m_engineWindow; }
  const CDialogUnits& Units() const { return m_units; }
  const CControlMap& Controls() const { return m_controls; }
  // One of the frame's four buttons by its id; null for another id.
  QPushButton* Button(int id) const;
  QString StatusText() const;

 protected:
  // The frame's initialisation, run when it is first shown: shows the first page. Frames with
  // an engine start it (and call SetEngine) before calling this.
  virtual void OnInitFrame();
  void SetEngine(IMessageLoop* loop, WindowId engineWindow) {
    m_loop = loop;
    m_engineWindow = engineWindow;
  }
  // Every ending: pages leave the loop before the frame (and its engine) goes.
  virtual void OnFrameDestroy() {}

  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  // The frame window's destruction step: every created page that agrees to leave is told
  // OnPageDestroy and loses its window; all pages leave the loop; then OnFrameDestroy. Runs
  // once; frames with an engine call it in their destructor before stopping the engine.
  void DestroyPages();

 private:
  // Back (-1) or Next (+1) as far as the page change: the active page is asked, the target
  // found and shown. The page shown, or null (page, index and buttons as they were).
  CNewWizPage* Move(int step);

  // The controls every frame template has.
  struct Ui {
    QWidget* placeholder;
    CStatusLine* status;
    QPushButton* back;
    QPushButton* next;
    QPushButton* finish;
    QPushButton* cancel;
  };
  static Ui Bind(const CControlMap& map, int statusId);

  CDialogUnits m_units;
  CControlMap m_controls;
  Ui m_ui;
  std::vector<CNewWizPage*> m_pages;
  int m_currentIndex = 0;
  bool m_initialised = false;
  bool m_destroyed = false;
  IMessageLoop* m_loop = nullptr;
  WindowId m_engineWindow = 0;
};

}  // namespace cv::gui
