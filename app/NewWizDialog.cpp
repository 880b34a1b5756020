/*
 * Runs a wizard frame built from a dialog template. Pages added with AddPage stay hidden until
 * they are shown, one at a time, at the position of the template's placeholder control. Back and
 * Next ask the active page where to go, Finish and Cancel ask every created page for consent, and
 * done() tears the pages down before the dialog closes. The pages' m_active, m_created and
 * m_templateId fields are what the frame reads to find the current page and jump targets;
 * m_currentIndex follows the shown page.
 */
#include "app/NewWizDialog.h"

#include <QLabel>

#include "app/NewWizPage.h"

namespace cv::gui {

CNewWizDialog::CNewWizDialog(const DialogTemplate& tmpl, int statusId, QWidget* parent)
    : QDialog(parent), m_units(DialogFont()), m_statusId(statusId) {
  // Controls must exist before the buttons are looked up below; a template without one of the
  // buttons leaves that action unconnected.
  m_controls = BuildControls(*this, tmpl, m_units);
  MakeWhite(*this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  if (auto* b = Button(kBackId)) connect(b, &QPushButton::clicked, this, [this] { Back(); });
  if (auto* b = Button(kNextId)) connect(b, &QPushButton::clicked, this, [this] { Next(); });
  if (auto* b = Button(kFinishId)) connect(b, &QPushButton::clicked, this, [this] { Finish(); });
  if (auto* b = Button(kCancelId)) connect(b, &QPushButton::clicked, this, [this] { CancelCommand(); });
}

// DestroyPages guards itself, so a dialog already ended through done() does not tear its pages
// down twice.
CNewWizDialog::~CNewWizDialog() { DestroyPages(); }

void CNewWizDialog::AddPage(CNewWizPage* page, int templateId) {
  if (!page) return;
  // A zero id keeps whatever template id the page already has.
  if (templateId != 0) page->m_templateId = templateId;
  page->setParent(this);
  page->hide();
  m_pages.push_back(page);
}

void CNewWizDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Pages are set up on the first show only, not again if the dialog is hidden and shown.
  if (!m_initialised) {
    m_initialised = true;
    OnInitFrame();
  }
}

void CNewWizDialog::OnInitFrame() {
  ShowFirstPage();
  m_currentIndex = 0;
}

CNewWizPage* CNewWizDialog::ActivePage() const {
  for (CNewWizPage* page : m_pages)
    if (page->m_active) return page;
  return nullptr;
}

CNewWizPage* CNewWizDialog::FindPageByTemplate(int templateId) const {
  for (CNewWizPage* page : m_pages)
    if (page->m_templateId == templateId) return page;
  return nullptr;
}

bool CNewWizDialog::DeactivatePage() {
  CNewWizPage* page = ActivePage();
  if (!page) return true;
  // The page may refuse to be left; it then stays shown and active.
  if (!page->OnPageLeave()) return false;
  page->hide();
  page->m_active = false;
  return true;
}

bool CNewWizDialog::ActivatePage(CNewWizPage* page) {
  if (!page) return false;
  // Pages are created on their first activation. Creation runs before the current page is asked to
  // leave, so a page that fails to create leaves the current one in place.
  if (!page->m_created && !page->Create(*this)) return false;
  if (!DeactivatePage()) return false;
  // Without a placeholder control the page keeps its current position.
  if (const QWidget* placeholder = m_controls.Widget(kPlaceholderId)) page->move(placeholder->pos());
  page->setEnabled(true);
  page->show();
  page->raise();
  page->repaint();
  // m_active is set only after OnPageEnter, so ActivePage() does not yet return this page inside
  // that call.
  page->OnPageEnter();
  page->m_active = true;
  return true;
}

bool CNewWizDialog::ShowFirstPage() {
  if (!DeactivatePage()) return false;
  EnableBack(false);
  // Finish starts enabled only when there are zero or one pages.
  EnableFinish(m_pages.size() <= 1);
  EnableNext(false);
  return !m_pages.empty() && ActivatePage(m_pages.front());
}

CNewWizPage* CNewWizDialog::Move(int step) {
  CNewWizPage* active = ActivePage();
  if (!active) return nullptr;
  // A page answers -1 to stay, 0 to go to its neighbour in the list, or the template id of a page
  // to jump to.
  const int result = step < 0 ? active->OnBack() : active->OnNext();
  if (result == -1) return nullptr;
  CNewWizPage* target = nullptr;
  int index = m_currentIndex;
  if (result != 0) {
    target = FindPageByTemplate(result);  // a jump keeps the index
  } else {
    const auto it = std::find(m_pages.begin(), m_pages.end(), active);
    // Example: active at position 2 of 3 pages with step +1 gives to = 3, which is out of range,
    // so nothing moves.
    const auto to = it - m_pages.begin() + step;
    if (to >= 0 && to < static_cast<std::ptrdiff_t>(m_pages.size())) {
      target = m_pages[static_cast<std::size_t>(to)];
      index += step;
    }
  }
  // The index moves only with the page: an engine reading it must see the page that is shown.
  if (!target || !ActivatePage(target)) return nullptr;
  m_currentIndex = index;
  return target;
}

void CNewWizDialog::Back() {
  const CNewWizPage* shown = Move(-1);
  if (!shown) return;
  // Reaching the first page, by step or by jump, turns Back and Finish off; otherwise the buttons
  // are left as they were.
  if (shown == m_pages.front()) {
    EnableBack(false);
    EnableFinish(false);
  }
}

void CNewWizDialog::Next() {
  const CNewWizPage* shown = Move(+1);
  if (!shown) return;
  if (shown == m_pages.back()) {
    EnableNext(false);
    EnableFinish(false);
  }
  // Back is turned on after any successful forward move.
  EnableBack(true);
}

void CNewWizDialog::Finish() {
  CNewWizPage* active = ActivePage();
  if (active && !active->OnPageLeave()) return;
  for (CNewWizPage* page : m_pages)
    if (page->m_created && !page->OnFinish()) return;
  done(kFinishId);
}

void CNewWizDialog::CancelCommand() {
  for (CNewWizPage* page : m_pages)
    if (page->m_created && !page->CanCancel()) return;
  done(kCancelId);
}

void CNewWizDialog::done(int result) {
  // Pages are torn down while the dialog is still open, before QDialog::done hides it and ends
  // exec().
  DestroyPages();
  QDialog::done(result);
}

void CNewWizDialog::DestroyPages() {
  if (m_destroyed) return;
  m_destroyed = true;
  for (CNewWizPage* page : m_pages) {
    // Uncreated pages and pages whose OnPageLeave refuses both take the else branch.
    if (page->m_created && page->OnPageLeave()) {
      page->OnPageDestroy();
      page->DestroyPageWindow();
    } else {
      // A page that refuses to go keeps its window until the frame's own goes, but it leaves
      // the loop now: the engine is about to stop.
      page->m_link.Detach();
    }
  }
  // Called once, after every page has been handled.
  OnFrameDestroy();
}

void CNewWizDialog::SetStatusText(const std::string& text) {
  // No-op when the status id names no QLabel.
  if (auto* label = m_controls.Get<QLabel>(m_statusId)) label->setText(QString::fromStdString(text));
}

QString CNewWizDialog::StatusText() const {
  const auto* label = m_controls.Get<QLabel>(m_statusId);
  return label ? label->text() : QString();
}

void CNewWizDialog::EnableNext(bool enable) {
  if (auto* b = Button(kNextId)) b->setEnabled(enable);
}
void CNewWizDialog::EnableBack(bool enable) {
  if (auto* b = Button(kBackId)) b->setEnabled(enable);
}
void CNewWizDialog::EnableFinish(bool enable) {
  if (auto* b = Button(kFinishId)) b->setEnabled(enable);
}

}  // namespace cv::gui
