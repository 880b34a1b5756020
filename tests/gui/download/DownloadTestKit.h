#pragma once
// Small helpers shared by the download wizard's GUI tests: settings records, typing into the
// address control, and reading what a control shows.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <array>
#include <cstdint>
#include <string>

#include "gui/IpAddressCtrl.h"
#include "files/SettingsFile.h"
#include "support/GuiHarness.h"

namespace cv::test {

inline SettingsRecord SettingsWith(std::array<std::uint8_t, 4> ip, std::uint16_t port) {
  SettingsRecord record = DefaultSettings();
  for (std::size_t i = 0; i < 4; ++i) record.ipAddress[i] = ip[i];
  record.port = port;
  return record;
}

// Types the address into the control's four fields as a user would.
inline void TypeAddress(gui::CIpAddressCtrl& control, const std::array<int, 4>& octets) {
  for (int i = 0; i < 4; ++i) {
    QLineEdit* field = control.Field(i);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, QString::number(octets[static_cast<std::size_t>(i)]));
  }
}

inline void Click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton);
}

inline std::string Std(const QString& text) { return text.toStdString(); }

}  // namespace cv::test
