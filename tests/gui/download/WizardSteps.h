#pragma once
// The steps a user takes through the download wizard, shared by its end-to-end tests.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>

#include "DownloadTestKit.h"
#include "WizardDriver.h"

namespace cv::test {

inline QString DeviceText(const CWizardDriver& w) {
  return TextOf(w.Page1()->Controls().Widget(gui::CDownloadSub1::kDeviceId));
}
inline QString Page2Text(const CWizardDriver& w, int id) { return TextOf(w.Page2()->Controls().Widget(id)); }

// A unit leaving its application waits 5 s before the scan or the reconnection resumes.
inline constexpr int kFoundWithinMs = 40000;

// Page 1: until the unit is shown and Next lets the user on.
inline bool UnitFound(const CWizardDriver& w, const QString& deviceText) {
  const bool found = WaitFor(
      [&] { return DeviceText(w) == deviceText && w.Enabled(gui::CNewWizDialog::kNextId); }, kFoundWithinMs);
  EXPECT_TRUE(found) << "page 1 shows " << Std(DeviceText(w)) << ", status " << Std(w.Status());
  return found;
}

// Page 1 "TCP/IP" chosen from the keyboard, then the connection dialog's Connect; true once the
// dialog has reported "Connected" and closed itself.
inline bool ConnectOverTcpIp(const CWizardDriver& w) {
  auto* port = w.Page1()->Controls().Bind<QComboBox>(gui::CDownloadSub1::kPortId);
  QTest::keyClick(port, Qt::Key_Down);
  EXPECT_EQ(port->currentText(), "TCP/IP");
  gui::CTcpIpConnectionDlg* dialog = nullptr;
  const bool shown = WaitFor([&] {
    dialog = w.Page1()->ConnectionDialog();
    return dialog != nullptr && dialog->isVisible();
  });
  if (!shown) return false;
  auto* connect = qobject_cast<QPushButton*>(dialog->Controls().Widget(gui::CTcpIpConnectionDlg::kConnectId));
  if (!WaitFor([&] { return connect->isEnabled(); })) return false;
  QTest::mouseClick(connect, Qt::LeftButton);
  const bool closed = WaitFor([&] { return w.Page1()->ConnectionDialog() == nullptr; });
  EXPECT_TRUE(closed) << "the dialog shows "
                      << Std(TextOf(dialog->Controls().Widget(gui::CTcpIpConnectionDlg::kStatusId)));
  return closed;
}

// Page 1 to page 2, opening the file there, until page 2 shows the unit's values beside it and
// lets the user on.
inline bool OnFilePageWith(const CWizardDriver& w, const std::string& file) {
  w.Press(gui::CNewWizDialog::kNextId);
  if (!w.Page2() || !w.Page2()->Created()) return false;
  if (!file.empty() && !w.OpenFile(file)) {
    ADD_FAILURE() << "the file could not be opened through the file dialog";
    return false;
  }
  const bool ready = WaitFor([&] {
    return !Page2Text(w, gui::CDownloadSub2::kUnitDateId).isEmpty() && w.Enabled(gui::CNewWizDialog::kNextId);
  });
  EXPECT_TRUE(ready) << "page 2 never let the user on; status " << Std(w.Status());
  return ready;
}

inline bool RunEnded(const CWizardDriver& w) {
  return w.Log().contains("Firmware Download Completed!!!") || w.Log().contains("Restart Firmware Download Wizard");
}

// Page 3 from Next until the run has ended; whileSending is called at every look taken while
// the transfer runs.
inline bool RunOnProgressPage(const CWizardDriver& w, const std::function<void()>& whileSending = {}) {
  w.Press(gui::CNewWizDialog::kNextId);
  if (!w.Page3() || !w.Page3()->Created()) return false;
  const bool ended = WaitFor([&] {
    if (whileSending && w.frame->TransferRunning()) whileSending();
    return RunEnded(w);
  }, 120000);
  EXPECT_TRUE(ended) << Std(w.Log());
  return ended;
}

}  // namespace cv::test
