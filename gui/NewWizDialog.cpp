/*
 * Runs the wizard frame. Pages are kept in m_pages in the order they were added, built only when
 * first activated, and moved to the placeholder's position. ActivatePage marks the page it shows,
 * and DeactivatePage clears that mark first. Back and Next go through Move, which asks the active
 * page's OnBack or OnNext whether to refuse, go to the neighbour or jump, shows the target, and
 * only then updates m_currentIndex. Finish and the cancel command ask every created page before
 * calling done. done and the destructor both run DestroyPages, which does its work only once.
 */
#include "gui/NewWizDialog.h"

#include <QLabel>
#include <algorithm>

#include "gui/NewWizPage.h"

namespace cv::gui {

// The initialisers use each other in turn (units, then controls built with them, then Ui bound
// from the controls), so they rely on the header declaring m_units, m_controls and m_ui in that
// order.
CNewWizDialog::CNewWizDialog(const DialogTemplate& tmpl, int statusId, QWidget* parent)
    : QDialog(parent),
      m_units(DialogFont()),
      m_controls(BuildControls(*this, tmpl, m_units)),
      m_ui(Bind(m_controls, statusId)) {
  MakeWhite(*this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  connect(m_ui.back, &QPushButton::clicked, this, [this] { Back(); });
  connect(m_ui.next, &QPushButton::clicked, this, [this] { Next(); });
  connect(m_ui.finish, &QPushButton::clicked, this, [this] { Finish(); });
  connect(m_ui.cancel, &QPushButton::clicked, this, [this] { CancelCommand(); });
}

CNewWizDialog::Ui CNewWizDialog::Bind(const CControlMap& map, int statusId) {
  return {map.Bind<QWidget>(kPlaceholderId), map.Bind<CStatusLine>(statusId),  map.Bind<QPushButton>(kBackId),
          map.Bind<QPushButton>(kNextId),    map.Bind<QPushButton>(kFinishId), map.Bind<QPushButton>(kCancelId)};
}

QPushButton* CNewWizDialog::Button(int id) const {
  switch (id) {
    case kBackId: return m_ui.back;
    case kNextId: return m_ui.next;
    case kFinishId: return m_ui.finish;
    case kCancelId: return m_ui.cancel;
    default: return nullptr;
  }
}

CNewWizDialog::~CNewWizDialog() { DestroyPages(); }

void CNewWizDialog::AddPage(CNewWizPage* page, int templateId) {
  if (!page) return;
  if (templateId != 0) page->m_templateId = templateId;
  // Parenting the page to the frame makes the frame delete it.
  page->setParent(this);
  page->hide();
  m_pages.push_back(page);
}

void CNewWizDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show starts the wizard; later shows leave the page and index as they are.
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
  // Having no active page counts as a successful leave, so the first page can be shown.
  if (!page) return true;
  if (!page->OnPageLeave()) return false;
  page->hide();
  page->m_active = false;
  return true;
}

bool CNewWizDialog::ActivatePage(CNewWizPage* page) {
  if (!page) return false;
  // The page is built before the old page is asked to leave, so a page that cannot be built leaves
  // the old one shown.
  if (!page->m_created && !page->Create(*this)) return false;
  if (!DeactivatePage()) return false;
  page->move(m_ui.placeholder->pos());
  page->setEnabled(true);
  page->show();
  page->raise();
  page->repaint();
  page->OnPageEnter();
  // m_active is set after OnPageEnter, so ActivePage() returns null during that call.
  page->m_active = true;
  return true;
}

bool CNewWizDialog::ShowFirstPage() {
  if (!DeactivatePage()) return false;
  EnableBack(false);
  // Finish starts enabled only for a wizard with zero or one page.
  EnableFinish(m_pages.size() <= 1);
  EnableNext(false);
  return !m_pages.empty() && ActivatePage(m_pages.front());
}

CNewWizPage* CNewWizDialog::Move(int step) {
  CNewWizPage* active = ActivePage();
  if (!active) return nullptr;
  const int result = step < 0 ? active->OnBack() : active->OnNext();
  if (result == -1) return nullptr;
  CNewWizPage* target = nullptr;
  int index = m_currentIndex;
  if (result != 0) {
    // A jump to a template id that no page has leaves target null, and the move fails.
    target = FindPageByTemplate(result);  // a jump keeps the index
  } else {
    const auto it = std::find(m_pages.begin(), m_pages.end(), active);
    // Example: active page at position 2 with step -1 gives 1; a result outside 0..size-1 leaves
    // target null.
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
  EnableBack(true);
}

void CNewWizDialog::Finish() {
  CNewWizPage* active = ActivePage();
  // If the active page refuses to leave, it stays shown and active, and nothing else is asked.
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
  DestroyPages();
  QDialog::done(result);
}

void CNewWizDialog::DestroyPages() {
  // done and the destructor both call this; the flag makes the second call do nothing.
  if (m_destroyed) return;
  m_destroyed = true;
  for (CNewWizPage* page : m_pages) {
    // Every created page is asked OnPageLeave here, not only the active one.
    if (page->m_created && page->OnPageLeave()) {
      page->OnPageDestroy();
      page->DestroyPageWindow();
    } else {
      // A page that refuses to go keeps its window until the frame's own goes, but it leaves
      // the loop now: the engine is about to stop.
      page->m_link.Detach();
    }
  }
  OnFrameDestroy();
}

void CNewWizDialog::SetStatusText(const std::string& text) { m_ui.status->SetText(QString::fromStdString(text)); }

QString CNewWizDialog::StatusText() const { return m_ui.status->text(); }

void CNewWizDialog::EnableNext(bool enable) { m_ui.next->setEnabled(enable); }
void CNewWizDialog::EnableBack(bool enable) { m_ui.back->setEnabled(enable); }
void CNewWizDialog::EnableFinish(bool enable) { m_ui.finish->setEnabled(enable); }

}  // namespace cv::gui
