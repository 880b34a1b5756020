/*
 * Scans a unit name, refusing at the first disallowed character; an empty name passes.
 */
#include "ui/setup/UnitNameText.h"

namespace cv::gui {

bool IsSendableUnitName(const QString& name) {
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u >= 0x7F || u == '(' || u == ')' || u == '<' || u == '>') return false;
  }
  return true;
}

}  // namespace cv::gui
