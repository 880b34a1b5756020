// Every control of the five tabs has a name for screen readers, and Tab reaches each of them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSet>
#include <QTest>
#include <functional>

#include "setup_second/SetupBench.h"
#include "ui/setup/SetupActiveSensor.h"
#include "ui/setup/SetupOutputTabs.h"
#include "ui/setup/SetupStatus.h"

namespace cv::test {
namespace {

// Names every row control: roles {"level", "Set"} give "I/O 1 level", "I/O 1 Set", "I/O 2 level"
// and so on up to "I/O 8 Set", 16 names.
QStringList PerRow(const QStringList& roles) {
  QStringList names;
  for (int n = 1; n <= 8; ++n)
    for (const QString& role : roles) names << QStringLiteral("I/O %1 %2").arg(n).arg(role);
  return names;
}

struct AccessCase {
  const char* name;
  // The tab can only be fetched from a bench, and each test builds its own bench.
  std::function<QWidget*(CSetupBench&)> tab;
  QStringList names;  // the controls Tab must reach, by accessible name, the first one first
};

const AccessCase kCases[] = {
    {"IR", [](CSetupBench& b) -> QWidget* { return b.Tab<gui::CSetupIrTx>(); },
     QStringList{"ALL +12V"} << PerRow({"level", "voltage", "+12V", "Set"}) << "ALL Set"},
    {"RS232", [](CSetupBench& b) -> QWidget* { return b.Tab<gui::CSetupRsTx>(); },
     QStringList{"ALL +5V"} << PerRow({"level", "voltage", "+5V", "Set"}) << "ALL Set"},
    {"Trigger", [](CSetupBench& b) -> QWidget* { return b.Tab<gui::CSetupTriggerTx>(); },
     QStringList{"ALL +12V"} << PerRow({"level", "voltage", "+12V", "Set"}) << "ALL Set"},
    // Every channel in a sensor mode, so that every control is enabled.
    {"Sensor", [](CSetupBench& b) -> QWidget* { return b.Tab<gui::CSetupActiveSensor>(); },
     QStringList{"ALL mode"} << PerRow({"mode", "level", "voltage", "Set"}) << "Default All" << "ALL Set"},
    {"Status", [](CSetupBench& b) -> QWidget* { return b.Tab<gui::CSetupStatus>(); },
     PerRow({"mode"}) << "Relay1" << "Relay2" << "IR Sensor"},
};

// Makes gtest print a failing case by its short name instead of its raw bytes.
void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.name; }

class TabAccessTest : public ::testing::TestWithParam<AccessCase> {};

TEST_P(TabAccessTest, EveryControlIsNamedAndReachedByTab) {
  CSimUnit unit;
  // The first value cycles 2, 3, 1 over the channels, so neighbouring rows are set differently.
  for (int n = 1; n <= 8; ++n) unit.SetSensor(n, {1 + n % 3, 5, 3, 25});
  CSetupBench bench(std::move(unit));
  ASSERT_TRUE(bench.ToTabs());
  QWidget* tab = GetParam().tab(bench);
  ASSERT_NE(tab, nullptr);
  bench.Select(*tab);
  // The tab has its values once the unit's last reply of the read is in: every control enabled.
  ASSERT_TRUE(WaitFor([&] {
    for (QWidget* w : tab->findChildren<QWidget*>())
      if ((w->focusPolicy() & Qt::TabFocus) && !w->isEnabled()) return false;
    return true;
  }));

  QSet<QString> focusable;
  for (QWidget* w : tab->findChildren<QWidget*>()) {
    // Only visible controls that take Tab focus are checked; hidden ones are never reached by the
    // key.
    if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible()) continue;
    EXPECT_FALSE(SpokenName(w).isEmpty()) << w->metaObject()->className() << " " << TextOf(w).toStdString();
    focusable.insert(SpokenName(w));
  }
  // A listed control missing from the set is either unnamed, named differently or not focusable.
  for (const QString& name : GetParam().names) EXPECT_TRUE(focusable.contains(name)) << name.toStdString();

  // Key presses only move focus while the window is active.
  bench.Frame().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&bench.Frame()));
  QWidget* first = Named(*tab, GetParam().names.front());
  first->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == first; }));
  QSet<QString> reached;
  // Stops as soon as focus leaves the tab; the 200 presses bound the loop if focus keeps cycling
  // inside it.
  for (int i = 0; i < 200; ++i) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !tab->isAncestorOf(focus)) break;
    reached.insert(SpokenName(focus));
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  for (const QString& name : GetParam().names) EXPECT_TRUE(reached.contains(name)) << name.toStdString();
}

// Names each case after its tab, for example
// Tabs/TabAccessTest.EveryControlIsNamedAndReachedByTab/IR.
INSTANTIATE_TEST_SUITE_P(Tabs, TabAccessTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AccessCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace cv::test
