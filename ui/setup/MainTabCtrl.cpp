/*
 * Builds and runs the settings tabs. The constructor sets up the tab bar, and BuildTabs fills it
 * once from one of two fixed sets, keeping for each tab its page and the number the engine knows
 * it by. A tab index then maps to both. Changes the program makes are flagged by m_selecting, so
 * only the user's own tab changes are posted to the engine, while ReportCurrent posts the shown
 * tab on request.
 */
#include "ui/setup/MainTabCtrl.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyle>
#include <memory>
#include <span>

#include "msg/Messages.h"
#include "ui/setup/TabFactory.h"

namespace cv::gui {
namespace {

struct TabSpec {
  const char* label;
  int templateId;
  int engineNumber;
};

constexpr TabSpec kSevenTabs[] = {
    {QT_TRANSLATE_NOOP("cv::gui::CMainTabCtrl", "TCP/IP"), 145, 0},
    {QT_TRANSLATE_NOOP("cv::gui::CMainTabCtrl", "RS232/IR"), 149, 1},
    {QT_TRANSLATE_NOOP("cv::gui::CMainTabCtrl", "I/O IR"), 150, 2},
    {QT_TRANSLATE_NOOP("cv::gui::CMainTabCtrl", "I/O RS232"), 151, 3},
    {QT_TRANSLATE_NOOP("cv::gui::CMainTabCtrl", "I/O Trigger"), 175, 4},
    {QT_TRANSLATE_NOOP("cv::gui::CMainTabCtrl", "I/O Port/Sensor"), 152, 5},
    {QT_TRANSLATE_NOOP("cv::gui::CMainTabCtrl", "Status"), 154, 6},
};
// The application's style with narrower margins beside a tab's label.
class CNarrowTabStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    const int value = QProxyStyle::pixelMetric(metric, option, widget);
    // Only the label's side margin is halved; every other metric keeps the application style's
    // value.
    return metric == PM_TabBarTabHSpace ? value / 2 : value;
  }
};

constexpr TabSpec kThreeTabs[] = {{QT_TRANSLATE_NOOP("cv::gui::CMainTabCtrl", "TCP/IP"), 145, 0},
                                  {QT_TRANSLATE_NOOP("cv::gui::CMainTabCtrl", "ZigBee RS232"), 149, 1},
                                  {QT_TRANSLATE_NOOP("cv::gui::CMainTabCtrl", "Status"), 154, 6}};

}  // namespace

CMainTabCtrl::CMainTabCtrl(CGuiContext& context, WindowId engineWindow, const CDialogUnits& units, QWidget* parent)
    : QTabWidget(parent), m_context(context), m_engineWindow(engineWindow), m_units(units) {
  setAccessibleName(tr("Settings"));
  // Seven labels side by side in the control's width, each whole: the labels get half the
  // style's margins; should they still not fit, the bar scrolls rather than cut a label short.
  auto* style = new CNarrowTabStyle(QApplication::style()->name());
  // Parented to the tab bar so the style is deleted with it.
  style->setParent(tabBar());
  tabBar()->setStyle(style);
  tabBar()->setElideMode(Qt::ElideNone);
  tabBar()->setUsesScrollButtons(true);
  connect(this, &QTabWidget::currentChanged, this, [this](int index) { OnCurrentChanged(index); });
}

void CMainTabCtrl::BuildTabs(int count) {
  if (m_count != 0) return;  // the set is chosen once per wizard run
  const std::span<const TabSpec> set =
      count == 3 ? std::span<const TabSpec>(kThreeTabs) : std::span<const TabSpec>(kSevenTabs);
  // Adding the first tab makes the widget change its current index; the flag keeps that change
  // from being reported to the engine.
  m_selecting = true;
  for (const TabSpec& entry : set) {
    std::unique_ptr<CSetupTab> page = MakeSetupTab(entry.templateId, m_context);
    // A template the factory gives no page for is skipped: later tabs take lower indexes, yet
    // m_numbers keeps each one's own engine number.
    if (!page) continue;
    page->Create(*this, m_engineWindow, m_units);
    m_numbers[static_cast<std::size_t>(m_count)] = entry.engineNumber;
    m_pages[static_cast<std::size_t>(m_count)] = page.get();
    addTab(page.release(), tr(entry.label));
    ++m_count;
  }
  m_selecting = false;
  SelectTab(0);
}

void CMainTabCtrl::SelectTab(int index) {
  if (index < 0 || index >= m_count) return;
  m_selecting = true;
  setCurrentIndex(index);
  m_selecting = false;
  // m_current is set after the flag is cleared, so it follows the program's choice as well.
  m_current = index;
}

int CMainTabCtrl::EngineNumber(int index) const {
  if (index < 0 || index >= m_count) return -1;
  return m_numbers[static_cast<std::size_t>(index)];
}

CSetupTab* CMainTabCtrl::Page(int index) const {
  if (index < 0 || index >= m_count) return nullptr;
  return m_pages[static_cast<std::size_t>(index)];
}

void CMainTabCtrl::ReportCurrent() const {
  // With no tabs currentIndex is -1, EngineNumber gives -1, and nothing is posted.
  const int number = EngineNumber(currentIndex());
  if (number >= 0) m_context.loop.Post(m_engineWindow, UM_TAB_SELECTED, static_cast<WParam>(number));
}

void CMainTabCtrl::OnCurrentChanged(int index) {
  if (m_selecting) return;
  // The user chose a tab (mouse or keyboard): the engine reads its values.
  m_current = index;
  ReportCurrent();
}

void CMainTabCtrl::DetachTabs() {
  // Only the m_count filled slots are visited, and each holds a page, since a skipped template
  // takes no slot.
  for (int i = 0; i < m_count; ++i) m_pages[static_cast<std::size_t>(i)]->Detach();
}

}  // namespace cv::gui
