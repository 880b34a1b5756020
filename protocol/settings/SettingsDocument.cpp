/*
 * Converts a unit's settings to and from an indented JSON document and lists what differs between
 * two sets of settings. Writing stores list settings as {name, value} objects and levels as volt
 * texts, and a CV3100's document has no ir, outputs or sensors sections. Reading checks format,
 * schema and model first, then every field through CReader, which stores the first failure as
 * "key: reason" and returns false so the caller stops at once. Diffing flattens both sets into
 * Field lists in the tabs' order and compares the texts the tabs would show.
 */
#include "protocol/settings/SettingsDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdio>

#include "protocol/Catalogue.h"
#include "protocol/SettingValues.h"

namespace cv {
namespace {

// Parallel tables indexed by output family 0..2: the JSON key, the tab title and the range the
// levels must lie in.
const char* const kOutputKeys[3] = {"ir", "rs232", "trigger"};
const char* const kOutputTabs[3] = {"I/O IR", "I/O RS232", "I/O Trigger"};
const LevelRange kOutputRanges[3] = {kIrLevels, kRs232OutLevels, kTriggerLevels};

// Parallel tables for the five serial line settings; s.line[i] holds a position in kLineLists[i],
// which is also its wire value.
const char* const kLineKeys[5] = {"baudRate", "dataBits", "parity", "stopBits", "flowControl"};
const char* const kLineLabels[5] = {"Baud rate", "Data", "Parity", "Stop", "Flow control"};
const NamedList* const kLineLists[5] = {&kBaudRates, &kDataBits, &kParities, &kStopBits, &kFlowControls};

const char* const kReferenceKeys[3] = {"video", "audio", "trigger"};
const char* const kReferenceLabels[3] = {"video reference", "audio reference", "trigger reference"};

// which 0 is video and 1 is audio; any other value gives trigger. The writable overload lets
// reading fill the channel in place.
int& Reference(SensorChannel& c, int which) { return which == 0 ? c.video : which == 1 ? c.audio : c.trigger; }
int Reference(const SensorChannel& c, int which) { return which == 0 ? c.video : which == 1 ? c.audio : c.trigger; }

// Passes the length explicitly, so the view need not end in a NUL.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string MacText(const std::array<std::uint8_t, 6>& m) {
  char buf[24];
  // Uppercase hex pairs with colons, 17 characters: the form Mac() reads back.
  std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
  return buf;
}

// A list entry as the document holds it: the name the tab shows, with the wire value beside.
QJsonObject Named(std::string_view name, int value) {
  return QJsonObject{{"name", Q(name)}, {"value", value}};
}

// The entries of a list with the value each stands for on the wire.
struct Choice {
  std::string_view name;
  int value;
};
std::vector<Choice> ChoicesOf(const NamedList& list) {
  std::vector<Choice> out;
  // The wire value is the entry's position: the third entry stands for 2.
  for (std::size_t i = 0; i < list.entries.size(); ++i) out.push_back({list.entries[i], static_cast<int>(i)});
  return out;
}
std::vector<Choice> Rs232ModeChoices(bool cv3100) {
  std::vector<Choice> out;
  // RS232 modes carry their own rcValue, so a wire value need not equal the position, and the list
  // follows the model.
  for (const auto& m : Rs232ControlModes(cv3100)) out.push_back({m.name, m.rcValue});
  return out;
}

// Every setting of a document as the tabs show it, in the tabs' order: what a diff compares.
struct Field {
  std::string key, label, text;
};
// A CV3100 returns after the RS232 fields (11 entries), so its list is a prefix of a CV3200's (68
// entries).
std::vector<Field> Fields(const UnitSettings& s) {
  const bool cv3100 = s.Cv3100();
  std::vector<Field> f;
  f.push_back({"unitName", "Unit name", s.unitName});
  f.push_back({"network.ip", "Host IP address", FormatIPv4(s.ip.data())});
  f.push_back({"network.mask", "Subnet mask", FormatIPv4(s.mask.data())});
  f.push_back({"network.gateway", "Router IP address", FormatIPv4(s.gateway.data())});
  f.push_back({"network.tcpPort", "TCP port", std::to_string(s.tcpPort)});
  f.push_back({"rs232.controlMode", "RS232 control mode", std::string(Rs232ControlModeName(s.rs232Mode, cv3100))});
  for (std::size_t i = 0; i < 5; ++i) {
    f.push_back({std::string("rs232.") + kLineKeys[i], kLineLabels[i], std::string(kLineLists[i]->NameAt(s.line[i]))});
  }
  if (cv3100) return f;
  f.push_back({"ir.controlMode", "IR control mode", std::string(kIrControlModes.NameAt(s.irMode))});
  for (std::size_t family = 0; family < 3; ++family) {
    for (std::size_t ch = 0; ch < 8; ++ch) {
      const std::string n = std::to_string(ch + 1);
      // Channels are numbered from 1: the first IR output has key "outputs.ir[1]" and label "I/O
      // IR, I/O 1".
      f.push_back({std::string("outputs.") + kOutputKeys[family] + "[" + n + "]",
                   std::string(kOutputTabs[family]) + ", I/O " + n, FormatLevel(s.outputs[family][ch])});
    }
  }
  for (std::size_t ch = 0; ch < 8; ++ch) {
    const std::string n = std::to_string(ch + 1);
    const SensorChannel& c = s.sensors[ch];
    f.push_back({"sensors[" + n + "].mode", "I/O " + n + " sensor mode", std::string(kSensorModes.NameAt(c.mode))});
    for (int r = 0; r < 3; ++r) {
      f.push_back({"sensors[" + n + "]." + kReferenceKeys[r], "I/O " + n + " " + kReferenceLabels[r],
                   FormatLevel(Reference(c, r))});
    }
  }
  return f;
}

// Reading: each helper names the setting in error and returns false when it is wrong.
class CReader {
 public:
  explicit CReader(std::string& error) : m_error(error) {}

  // Overwrites the error; because every caller returns at once on false, the message always names
  // the first failure.
  bool Fail(const std::string& key, const std::string& why) {
    m_error = key + ": " + why;
    return false;
  }

  bool Text(const QJsonObject& o, const char* name, const std::string& key, std::string& out) {
    const QJsonValue v = o.value(name);
    // A missing key is not a string either, so absence and a wrong type give the same message.
    if (!v.isString()) return Fail(key, "missing, or not a text");
    out = v.toString().toStdString();
    return true;
  }

  bool Address(const QJsonObject& o, const char* name, const std::string& key, std::array<std::uint8_t, 4>& out) {
    std::string text;
    if (!Text(o, name, key, text)) return false;
    const auto parsed = ParseIPv4(text);
    if (!parsed) return Fail(key, "'" + text + "' is not a dotted IPv4 address");
    out = *parsed;
    return true;
  }

  bool Mac(const QJsonObject& o, const std::string& key, std::array<std::uint8_t, 6>& out) {
    std::string text;
    if (!Text(o, "mac", key, text)) return false;
    unsigned b[6];
    char tail = 0;
    // The length check rejects short forms such as "1:2:3:4:5:6"; a seventh conversion by %c means
    // text follows, so only exactly six passes.
    if (text.size() != 17 ||
        std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &tail) != 6) {
      return Fail(key, "'" + text + "' is not a MAC address (six hex pairs with colons)");
    }
    for (std::size_t i = 0; i < 6; ++i) out[i] = static_cast<std::uint8_t>(b[i]);
    return true;
  }

  bool Whole(const QJsonValue& v, const std::string& key, int low, int high, int& out) {
    // A non-number reads as -1e9 but fails isDouble anyway; 7.5 fails the floor test, and 0 fails
    // a 1..65535 range.
    const double d = v.toDouble(-1e9);
    if (!v.isDouble() || d != std::floor(d) || d < low || d > high) {
      return Fail(key, "not a whole number " + std::to_string(low) + ".." + std::to_string(high));
    }
    // The range check above keeps d inside int, since low and high are ints.
    out = static_cast<int>(d);
    return true;
  }

  // A list entry: by its name, by its wire value, or both when they agree.
  bool Choose(const QJsonValue& v, const std::string& key, const std::vector<Choice>& choices, int& out) {
    const QJsonObject o = v.toObject();
    const bool hasName = o.contains("name"), hasValue = o.contains("value");
    // A non-object becomes an empty object, so without the isObject test it would read as having
    // neither key.
    if (!v.isObject() || (!hasName && !hasValue)) return Fail(key, "missing, or not {\"name\": ..., \"value\": ...}");
    std::optional<int> byName, byValue;
    std::string names;
    // A NamedList of the choices' names serves the name lookup and the list of valid names in
    // messages.
    NamedList list;
    for (const auto& c : choices) list.entries.push_back(c.name);
    if (hasName) {
      const std::string name = o.value("name").toString().toStdString();
      const auto at = list.Find(name);
      if (!at) return Fail(key, "'" + name + "' is not one of " + list.Choices());
      // The name maps through its position to the wire value, which for RS232 modes can differ
      // from the position.
      byName = choices[static_cast<std::size_t>(*at)].value;
    }
    if (hasValue) {
      int value = 0;
      // Any whole 0..255 passes here; membership in the entries is checked next.
      if (!Whole(o.value("value"), key, 0, 255, value)) return false;
      for (const auto& c : choices)
        if (c.value == value) byValue = value;
      if (!byValue) return Fail(key, "value " + std::to_string(value) + " is not one of the tab's entries (" + list.Choices() + ")");
    }
    // A name whose wire value is 2 together with "value": 1 is refused rather than guessed.
    if (byName && byValue && *byName != *byValue) {
      return Fail(key, "the name and the value name different entries");
    }
    // At least one of the two is set, since the check above rejected objects with neither key.
    out = byName ? *byName : *byValue;
    return true;
  }

  // Volts as the tabs show them ("+7.5"), or a number (7.5).
  bool Level(const QJsonValue& v, const std::string& key, LevelRange range, int& out) {
    std::string text;
    if (v.isString()) {
      text = v.toString().toStdString();
    } else if (v.isDouble()) {
      char buf[32];
      // A number goes through the same ParseLevel as text: 7.5 becomes "7.5", so both forms meet
      // one set of rules and messages.
      std::snprintf(buf, sizeof buf, "%g", v.toDouble());
      text = buf;
    } else {
      return Fail(key, "missing, or not a voltage");
    }
    std::string why;
    const auto level = ParseLevel(text, range, why);
    if (!level) return Fail(key, why);
    out = *level;
    return true;
  }

 private:
  std::string& m_error;
};

}  // namespace

bool UnitSettings::Cv3100() const { return IsCv3100(model); }

std::string SettingsToJson(const UnitSettings& s) {
  QJsonObject doc;
  // Format and schema are what SettingsFromJson checks before any other field.
  doc.insert("format", kSettingsFormat);
  doc.insert("schema", kSettingsSchema);
  doc.insert("model", Q(s.model));
  doc.insert("firmwareVersion", Q(s.firmwareVersion));
  doc.insert("taken", Q(s.taken));
  doc.insert("unitName", Q(s.unitName));
  doc.insert("network", QJsonObject{{"mac", Q(MacText(s.mac))},
                                    {"ip", Q(FormatIPv4(s.ip.data()))},
                                    {"mask", Q(FormatIPv4(s.mask.data()))},
                                    {"gateway", Q(FormatIPv4(s.gateway.data()))},
                                    {"tcpPort", s.tcpPort}});
  const bool cv3100 = s.Cv3100();
  // The mode's name is looked up for the document's model, because the RS232 modes differ by
  // model.
  QJsonObject rs232{{"controlMode", Named(Rs232ControlModeName(s.rs232Mode, cv3100), s.rs232Mode)}};
  for (std::size_t i = 0; i < 5; ++i) rs232.insert(kLineKeys[i], Named(kLineLists[i]->NameAt(s.line[i]), s.line[i]));
  doc.insert("rs232", rs232);
  if (!cv3100) {
    doc.insert("ir", QJsonObject{{"controlMode", Named(kIrControlModes.NameAt(s.irMode), s.irMode)}});
    QJsonObject outputs;
    for (std::size_t family = 0; family < 3; ++family) {
      QJsonArray levels;
      // Levels are written as volt texts, which Level() reads back through ParseLevel.
      for (int level : s.outputs[family]) levels.append(Q(FormatLevel(level)));
      outputs.insert(kOutputKeys[family], levels);
    }
    doc.insert("outputs", outputs);
    QJsonArray sensors;
    for (const SensorChannel& c : s.sensors) {
      QJsonObject channel{{"mode", Named(kSensorModes.NameAt(c.mode), c.mode)}};
      for (int r = 0; r < 3; ++r) channel.insert(kReferenceKeys[r], Q(FormatLevel(Reference(c, r))));
      sensors.append(channel);
    }
    doc.insert("sensors", sensors);
  }
  return QJsonDocument(doc).toJson(QJsonDocument::Indented).toStdString();
}

std::optional<UnitSettings> SettingsFromJson(std::string_view text, std::string& error) {
  QJsonParseError parseError{};
  const QJsonDocument json =
      QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &parseError);
  if (!json.isObject()) {
    // Covers both text that does not parse, with offset, and valid JSON that is not an object,
    // such as an array.
    error = "not a settings document: " + (parseError.error != QJsonParseError::NoError
                                                ? parseError.errorString().toStdString() + " at offset " +
                                                      std::to_string(parseError.offset)
                                                : std::string("not a JSON object"));
    return std::nullopt;
  }
  const QJsonObject doc = json.object();
  CReader r(error);
  UnitSettings s;
  // A missing format reads as empty text and fails here like a wrong one.
  if (doc.value("format").toString() != kSettingsFormat) {
    error = std::string("format: not a settings document (\"") + kSettingsFormat + "\" expected)";
    return std::nullopt;
  }
  int schema = 0;
  // Schema must be a whole number of at least 1; older schemas are read with today's rules, newer
  // ones refused below.
  if (!r.Whole(doc.value("schema"), "schema", 1, 1 << 30, schema)) return std::nullopt;
  if (schema > kSettingsSchema) {
    error = "schema: version " + std::to_string(schema) + " is newer than this program reads (" +
            std::to_string(kSettingsSchema) + ")";
    return std::nullopt;
  }
  if (!r.Text(doc, "model", "model", s.model)) return std::nullopt;
  // A substring test: any model text containing "CV3100" or "CV3200" passes, and Cv3100() later
  // picks the branch.
  if (s.model.find("CV3100") == std::string::npos && s.model.find("CV3200") == std::string::npos) {
    error = "model: '" + s.model + "' is neither a CV3100 nor a CV3200";
    return std::nullopt;
  }
  // Optional: a missing or non-text value becomes empty text instead of an error.
  s.firmwareVersion = doc.value("firmwareVersion").toString().toStdString();
  s.taken = doc.value("taken").toString().toStdString();
  if (!r.Text(doc, "unitName", "unitName", s.unitName)) return std::nullopt;
  // Length and characters are checked before trailing spaces are trimmed, so "Room 1  " is
  // accepted and stored as "Room 1".
  if (s.unitName.size() > kUnitNameLength) {
    error = "unitName: at most 16 characters";
    return std::nullopt;
  }
  for (char c : s.unitName) {
    if (!UnitNameCharacterOk(c)) {
      error = "unitName: printable ASCII characters other than ( ) < > only";
      return std::nullopt;
    }
  }
  while (!s.unitName.empty() && s.unitName.back() == ' ') s.unitName.pop_back();

  const QJsonObject net = doc.value("network").toObject();
  // The chain stops at the first failing field, whose message stays in error.
  if (!r.Mac(net, "network.mac", s.mac) || !r.Address(net, "ip", "network.ip", s.ip) ||
      !r.Address(net, "mask", "network.mask", s.mask) || !r.Address(net, "gateway", "network.gateway", s.gateway) ||
      !r.Whole(net.value("tcpPort"), "network.tcpPort", 1, 65535, s.tcpPort)) {
    return std::nullopt;
  }
  const bool cv3100 = s.Cv3100();
  const QJsonObject rs232 = doc.value("rs232").toObject();
  // The accepted modes follow the model read above.
  if (!r.Choose(rs232.value("controlMode"), "rs232.controlMode", Rs232ModeChoices(cv3100), s.rs232Mode)) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < 5; ++i) {
    if (!r.Choose(rs232.value(kLineKeys[i]), std::string("rs232.") + kLineKeys[i], ChoicesOf(*kLineLists[i]), s.line[i])) {
      return std::nullopt;
    }
  }
  // A CV3100 document ends here; any ir, outputs or sensors sections in it are ignored.
  if (cv3100) return s;

  if (!r.Choose(doc.value("ir").toObject().value("controlMode"), "ir.controlMode", ChoicesOf(kIrControlModes), s.irMode)) {
    return std::nullopt;
  }
  const QJsonObject outputs = doc.value("outputs").toObject();
  for (std::size_t family = 0; family < 3; ++family) {
    const std::string key = std::string("outputs.") + kOutputKeys[family];
    // A missing or non-array value becomes an empty array and fails the count of eight.
    const QJsonArray levels = outputs.value(kOutputKeys[family]).toArray();
    if (levels.size() != 8) {
      error = key + ": eight levels expected";
      return std::nullopt;
    }
    for (qsizetype ch = 0; ch < 8; ++ch) {
      if (!r.Level(levels[ch], key + "[" + std::to_string(ch + 1) + "]", kOutputRanges[family],
                   s.outputs[family][static_cast<std::size_t>(ch)])) {
        return std::nullopt;
      }
    }
  }
  const QJsonArray sensors = doc.value("sensors").toArray();
  if (sensors.size() != 8) {
    error = "sensors: eight channels expected";
    return std::nullopt;
  }
  for (qsizetype ch = 0; ch < 8; ++ch) {
    const std::string key = "sensors[" + std::to_string(ch + 1) + "]";
    // A non-object entry becomes an empty object, so its mode fails as missing.
    const QJsonObject channel = sensors[ch].toObject();
    SensorChannel& c = s.sensors[static_cast<std::size_t>(ch)];
    if (!r.Choose(channel.value("mode"), key + ".mode", ChoicesOf(kSensorModes), c.mode)) return std::nullopt;
    for (int ref = 0; ref < 3; ++ref) {
      // All three references of every channel use the one sensor range.
      if (!r.Level(channel.value(kReferenceKeys[ref]), key + "." + kReferenceKeys[ref], kSensorLevels, Reference(c, ref))) {
        return std::nullopt;
      }
    }
  }
  return s;
}

// Compares the texts the tabs show, so values that format alike count as unchanged; each change
// carries the wanted side's key and label with both texts.
std::vector<SettingChange> DiffSettings(const UnitSettings& current, const UnitSettings& wanted) {
  const auto before = Fields(current);
  const auto after = Fields(wanted);
  std::vector<SettingChange> changes;
  // Both lists are in the same order as long as the models agree; a CV3100's is a prefix.
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (before[i].text != after[i].text) changes.push_back({after[i].key, after[i].label, before[i].text, after[i].text});
  }
  return changes;
}

}  // namespace cv
