/*
 * Builds the scan order with every ACM path ahead of every USB path, numbered 0 to 14.
 */
#include "link/PortTable.h"

namespace cv {

PortTable DefaultPortTable() {
  PortTable table;
  for (const char* prefix : {"/dev/ttyACM", "/dev/ttyUSB"}) {
    for (int i = 0; i < 15; ++i) table.push_back(prefix + std::to_string(i));
  }
  return table;
}

}  // namespace cv
