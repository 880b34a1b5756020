/*
 * Prefixes the chosen link's Where text with "at " for TCP/IP or "on " for serial; an empty Where
 * stays empty.
 */
#include "link/UnitPlace.h"

namespace cv {

std::string UnitPlaceText(bool overTcpIp, const ISerialLink& serial, const ITcpLink& tcp) {
  const std::string where = overTcpIp ? tcp.Where() : serial.Where();
  if (where.empty()) return {};
  return (overTcpIp ? "at " : "on ") + where;
}

}  // namespace cv
