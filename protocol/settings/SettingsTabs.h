#pragma once
// Where a settings document's values come from: the setup tabs, read one after another as the
// tab host reads them (a tab's values are read when it is shown), and what the unit page and the
// tabs were told turned into the document.
#include <vector>

#include "protocol/settings/SettingsDocument.h"
#include "protocol/settings/TabValues.h"

namespace cv {

// Tab numbers as the setup engine knows them, whatever the tab set shown.
enum TabIndex : int {
  kTabNetwork = 0, kTabRs232 = 1, kTabIr = 2, kTabRs232Out = 3, kTabTrigger = 4, kTabSensor = 5,
  kTabStatus = 6,
};
// A request made by the unit page rather than a tab.
inline constexpr int kUnitPageRequest = -1;

// The tabs whose values a document holds, in the tab host's order.
std::vector<int> SettingsTabs(bool cv3100);

// Forgets the value that arrives last when `tab` is read, so that TabRead tells a new read.
void ForgetTabRead(int tab, TabValues& values);
// The last value of `tab`'s read sequence has arrived.
bool TabRead(int tab, const TabValues& values);

// The document from what the unit page and the tabs were told, taken now.
UnitSettings SettingsFromTabs(const UnitInfo& unit, const TabValues& values);

}  // namespace cv
