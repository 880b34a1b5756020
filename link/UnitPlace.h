#pragma once
// Where a unit was found, as both front ends show it: "on /dev/ttyACM0" for a serial port,
// "at 192.168.0.239:23" for a TCP/IP connection; empty when the link cannot say.
#include <string>

#include "link/Links.h"

namespace cv {

std::string UnitPlaceText(bool overTcpIp, const ISerialLink& serial, const ITcpLink& tcp);

}  // namespace cv
