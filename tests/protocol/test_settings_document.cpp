// The settings document as text: what it writes reads back the same, a person's edits by name
// or by value are taken, and every refusal names its setting.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#include "protocol/settings/SettingsDocument.h"

namespace cv {
namespace {

// Builds a ZN-CV3200 record with every section filled. Each channel's outputs differ from their
// neighbours, so a swap of two channels would not read back equal.
UnitSettings Cv3200() {
  UnitSettings s;
  s.model = "ZN-CV3200";
  s.firmwareVersion = "2.10";
  s.taken = "2026-12-13T16:40:00Z";
  s.unitName = "Room 12";
  s.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFE};
  s.ip = {10, 1, 2, 3};
  s.mask = {255, 255, 0, 0};
  s.gateway = {10, 1, 0, 1};
  s.tcpPort = 4001;
  s.rs232Mode = 4;
  s.line = {6, 0, 2, 1, 1};
  s.irMode = 1;
  for (int ch = 0; ch < 8; ++ch) {
    s.outputs[kOutputIr][ch] = 50 + ch;
    s.outputs[kOutputRs232][ch] = 120 - ch;
    s.outputs[kOutputTrigger][ch] = 33 + ch;
    s.sensors[ch] = {ch % 4, 1 + ch, 33 - ch, 20 + ch};
  }
  return s;
}

// Parses the writer's text back into an object, so a test can look at or edit fields by key.
QJsonObject Json(const UnitSettings& s) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(SettingsToJson(s))).object();
}

// Turns an edited object back into text and runs it through the real reader, as a file would be; a
// refusal's message lands in error.
std::optional<UnitSettings> Read(const QJsonObject& o, std::string& error) {
  return SettingsFromJson(QJsonDocument(o).toJson().toStdString(), error);
}

TEST(SettingsDocument, WhatIsWrittenReadsBackTheSameForBothModels) {
  UnitSettings cv3100;
  cv3100.model = "ZN-CV3100";
  cv3100.unitName = "Pool";
  cv3100.ip = {192, 168, 0, 7};
  cv3100.mask = {255, 255, 255, 0};
  cv3100.tcpPort = 23;
  cv3100.rs232Mode = 7;  // LX740 Mode
  cv3100.line = {2, 1, 0, 0, 0};
  // Both models go through the same loop: the fully populated CV3200 and a CV3100 left mostly at
  // defaults. Each failure message names the model.
  for (const UnitSettings& s : {Cv3200(), cv3100}) {
    std::string error;
    const auto back = SettingsFromJson(SettingsToJson(s), error);
    ASSERT_TRUE(back) << s.model << ": " << error;
    EXPECT_EQ(*back, s) << s.model;
  }
  // As the tabs show them: volts with one decimal, dotted addresses, names with wire values.
  const QJsonObject o = Json(Cv3200());
  // The first trigger value is 33, written as "+3.3", so outputs are stored in tenths of a volt.
  EXPECT_EQ(o["outputs"].toObject()["trigger"].toArray()[0].toString(), "+3.3");
  EXPECT_EQ(o["network"].toObject()["gateway"].toString(), "10.1.0.1");
  EXPECT_EQ(o["rs232"].toObject()["controlMode"].toObject(), (QJsonObject{{"name", "Lutron Mode"}, {"value", 4}}));
  // The CV3200's line[0] is 6 and is written with the name "115200bps".
  EXPECT_EQ(o["rs232"].toObject()["baudRate"].toObject()["name"].toString(), "115200bps");
  // Sensor index 3 has mode 3 % 4 = 3, whose name is "Trigger".
  EXPECT_EQ(o["sensors"].toArray()[3].toObject()["mode"].toObject()["name"].toString(), "Trigger");
  // A CV3100 document has no outputs section at all, yet it still read back equal above.
  EXPECT_FALSE(Json(cv3100).contains("outputs"));
}

TEST(SettingsDocument, EditsByNameOrByValueAreTaken) {
  QJsonObject o = Json(Cv3200());
  QJsonObject rs232 = o["rs232"].toObject();
  rs232["controlMode"] = QJsonObject{{"name", "user"}};   // the name alone, as a person types it
  rs232["parity"] = QJsonObject{{"value", 1}};             // the wire value alone
  o["rs232"] = rs232;
  QJsonObject outputs = o["outputs"].toObject();
  QJsonArray ir = outputs["ir"].toArray();
  ir[0] = 7.5;  // a number of volts
  ir[1] = "9";
  outputs["ir"] = ir;
  o["outputs"] = outputs;
  std::string error;
  const auto s = Read(o, error);
  ASSERT_TRUE(s) << error;
  // The name "user" alone resolves to rs232Mode 2.
  EXPECT_EQ(s->rs232Mode, 2);
  // The parity value 1 lands in line[2].
  EXPECT_EQ(s->line[2], 1);
  // The number 7.5 and the text "9" are both read as volts, giving 75 and 90 tenths.
  EXPECT_EQ(s->outputs[kOutputIr][0], 75);
  EXPECT_EQ(s->outputs[kOutputIr][1], 90);
}

// Each case edits one field of a valid document. The refusal must begin with that field's dotted
// path, where array positions count from 1: ir index 7 is reported as "ir[8]" and sensors index 4
// as "sensors[5]".
TEST(SettingsDocument, RefusalsNameTheSetting) {
  struct Case {
    std::function<void(QJsonObject&)> edit;
    const char* error;  // its start
  } cases[] = {
      {[](QJsonObject& o) { o["schema"] = 2; }, "schema: version 2 is newer"},
      {[](QJsonObject& o) { o["format"] = "something else"; }, "format:"},
      {[](QJsonObject& o) { o["model"] = "ZN-CV9999"; }, "model:"},
      {[](QJsonObject& o) { o["unitName"] = "seventeen chars!!"; }, "unitName:"},
      {[](QJsonObject& o) { o["unitName"] = "a(b)"; }, "unitName:"},
      {[](QJsonObject& o) {
         QJsonObject n = o["network"].toObject();
         n["tcpPort"] = 0;
         o["network"] = n;
       }, "network.tcpPort:"},
      {[](QJsonObject& o) {
         QJsonObject n = o["network"].toObject();
         n["mac"] = "00:1A:2B";
         o["network"] = n;
       }, "network.mac:"},
      {[](QJsonObject& o) {
         QJsonObject r = o["rs232"].toObject();
         r["controlMode"] = QJsonObject{{"value", 5}};  // a CV3100's Zigbee Mode
         o["rs232"] = r;
       }, "rs232.controlMode:"},
      {[](QJsonObject& o) {
         QJsonObject r = o["rs232"].toObject();
         r["stopBits"] = QJsonObject{{"name", "3 Bit"}};
         o["rs232"] = r;
       }, "rs232.stopBits:"},
      {[](QJsonObject& o) {
         QJsonObject out = o["outputs"].toObject();
         QJsonArray ir = out["ir"].toArray();
         ir[7] = "+4.9";
         out["ir"] = ir;
         o["outputs"] = out;
       }, "outputs.ir[8]:"},
      {[](QJsonObject& o) {
         QJsonObject out = o["outputs"].toObject();
         QJsonArray t = out["trigger"].toArray();
         // A trigger array one entry short is refused for the whole array, with no index in the
         // path.
         t.removeLast();
         out["trigger"] = t;
         o["outputs"] = out;
       }, "outputs.trigger:"},
      {[](QJsonObject& o) {
         QJsonArray s = o["sensors"].toArray();
         QJsonObject c = s[4].toObject();
         c["audio"] = "+3.4";
         s[4] = c;
         o["sensors"] = s;
       }, "sensors[5].audio:"},
      {[](QJsonObject& o) {
         QJsonArray s = o["sensors"].toArray();
         QJsonObject c = s[0].toObject();
         c["mode"] = QJsonObject{{"name", "Video"}, {"value", 2}};
         s[0] = c;
         o["sensors"] = s;
       }, "sensors[1].mode:"},
  };
  for (const auto& c : cases) {
    QJsonObject o = Json(Cv3200());
    c.edit(o);
    std::string error;
    // Two checks per case: the reader returns nothing, and its message starts with the expected
    // path. The expected prefix is printed so a failing case can be told apart.
    EXPECT_FALSE(Read(o, error)) << c.error;
    EXPECT_TRUE(error.starts_with(c.error)) << c.error << " / " << error;
  }
  std::string error;
  // Text that is not JSON at all is refused with a message that is not empty.
  EXPECT_FALSE(SettingsFromJson("{ not json", error));
  EXPECT_FALSE(error.empty());
}

// Five fields change, but only four are reported: the MAC is never listed. The order is unitName,
// rs232, outputs, sensors, whatever order the fields were assigned in.
TEST(SettingsDocument, TheDiffListsChangesInTheTabsOrderAndNeverTheMac) {
  const UnitSettings unit = Cv3200();
  UnitSettings file = unit;
  file.mac[5] = 0x01;
  file.sensors[7].trigger = 30;
  file.outputs[kOutputIr][2] = 75;
  file.unitName = "Hall";
  file.line[0] = 2;
  const auto changes = DiffSettings(unit, file);
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_EQ(changes[0].key, "unitName");
  // line[0] going from 6 to 2 is reported as rs232.baudRate, with names rather than wire values on
  // both sides.
  EXPECT_EQ(changes[1].key, "rs232.baudRate");
  EXPECT_EQ(changes[1].from, "115200bps");
  EXPECT_EQ(changes[1].to, "9600bps");
  // Output index 2 is labelled "I/O 3", and its value 75 is shown as "+7.5".
  EXPECT_EQ(changes[2].label, "I/O IR, I/O 3");
  EXPECT_EQ(changes[2].to, "+7.5");
  EXPECT_EQ(changes[3].key, "sensors[8].trigger");
  // Identical settings give an empty diff.
  EXPECT_TRUE(DiffSettings(unit, unit).empty());
}

}  // namespace
}  // namespace cv
