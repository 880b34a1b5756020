/*
 * Turns read tab values into report rows: a level list becomes one text and one JSON value per
 * channel, and the RS232 tab becomes its control mode, five line settings and, except on a CV3100,
 * the IR mode.
 */
#include "cli/TabReports.h"

#include "protocol/SettingValues.h"

namespace cv::cli {

void ReportLevels(CReport& report, const std::string& key, const PerChannel<int>& levels) {
  std::vector<std::string> texts;
  std::vector<QJsonValue> json;
  for (const auto& level : levels) {
    texts.push_back(level ? FormatLevel(*level) : "None");
    // JSON gives the level divided by ten, so 125 reports as 12.5; a channel without a value shows
    // "None" and JSON null.
    json.push_back(level ? QJsonValue(*level / 10.0) : QJsonValue());
  }
  report.AddChannels(key, texts, json);
}

void ReportRs232(CReport& report, bool cv3100, const TabValues& v) {
  // Values not read are looked up as -1.
  const std::string mode(Rs232ControlModeName(v.rc.value_or(-1), cv3100));
  report.Add("rs232Mode", "RS232 control mode", mode);
  const NamedList* lists[5] = {&kBaudRates, &kDataBits, &kParities, &kStopBits, &kFlowControls};
  const char* keys[5] = {"baudRate", "dataBits", "parity", "stopBits", "flowControl"};
  const char* labels[5] = {"Baud rate", "Data", "Parity", "Stop", "Flow control"};
  for (int i = 0; i < 5; ++i) {
    report.Add(keys[i], labels[i], std::string(lists[i]->NameAt(v.lineSettings[static_cast<std::size_t>(i)].value_or(-1))));
  }
  if (!cv3100) report.Add("irMode", "IR control mode", std::string(kIrControlModes.NameAt(v.ic.value_or(-1))));
}

}  // namespace cv::cli
