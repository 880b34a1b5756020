#pragma once
// The unit's parameters as they travel: the command shapes, the value texts carried inside them,
// the records pages hand to an engine, and the decoders for the unit's value replies.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cv {

// --- Records handed from a page to an engine (read through a pointer at each command) ---------

// Byte image of the unit's network settings; addresses first octet first, port little-endian.
#pragma pack(push, 1)
struct NetworkSettings {
  std::uint8_t macAddress[6];
  std::uint8_t ipAddress[4];
  std::uint8_t subnetMask[4];
  std::uint8_t gateway[4];
  std::uint16_t tcpPort;
};
#pragma pack(pop)
static_assert(sizeof(NetworkSettings) == 20);
static_assert(offsetof(NetworkSettings, macAddress) == 0);
static_assert(offsetof(NetworkSettings, ipAddress) == 6);
static_assert(offsetof(NetworkSettings, subnetMask) == 10);
static_assert(offsetof(NetworkSettings, gateway) == 14);
static_assert(offsetof(NetworkSettings, tcpPort) == 18);

// One input channel: mode, then the video, audio and trigger reference levels.
struct SensorChannelSettings {
  std::int32_t ssm;
  std::int32_t asv;
  std::int32_t asa;
  std::int32_t tsm;
};
static_assert(sizeof(SensorChannelSettings) == 16);

inline constexpr int kChannelCount = 8;
inline constexpr std::size_t kUnitNameLength = 16;
inline constexpr std::size_t kRs232PropertyCount = 5;
inline constexpr std::size_t kDeviceNameKept = 40;

// --- Command shapes ------------------------------------------------------------------------------

// A formatted command: at most 49 characters, always terminated. Anything longer is cut, never
// written past the buffer (no command of the catalogue comes near the limit).
struct CommandBuffer {
  static constexpr std::size_t kSize = 50;
  char text[kSize] = {};
  std::size_t length = 0;
  std::string_view View() const { return {text, length}; }
};

// "(%s)"
std::string_view FormatPlain(CommandBuffer& out, std::string_view mnemonic);
// "(%s<%s>)"
std::string_view FormatTextValue(CommandBuffer& out, std::string_view mnemonic,
                                 std::string_view value);
// "(%s<%d>)"
std::string_view FormatDecimalValue(CommandBuffer& out, std::string_view mnemonic,
                                    std::int64_t value);
// "(%s[%d])"; channel is the wire number 1..8.
std::string_view FormatChannelRead(CommandBuffer& out, std::string_view mnemonic,
                                   std::int64_t channel);
// "(%s[%d]<%03d>)"
std::string_view FormatChannelWrite3(CommandBuffer& out, std::string_view mnemonic,
                                     std::int64_t channel, std::int32_t value);
// "(%s[%d]<%02d>)"
std::string_view FormatChannelWrite2(CommandBuffer& out, std::string_view mnemonic,
                                     std::int64_t channel, std::int32_t value);

// --- Value texts -----------------------------------------------------------------------------

// Value parts are built in a 30-byte buffer before they go into a command.
struct ValueBuffer {
  static constexpr std::size_t kSize = 30;
  char text[kSize] = {};
};

// Upper-case hex, two digits per byte, high nibble first, bytes in storage order. At most 14
// bytes fit; more are cut.
std::string_view HexValue(ValueBuffer& out, const std::uint8_t* bytes, std::size_t count);
// The port as the unit stores it: low byte, then high byte ("%02X%02X"); 5000 -> "8813".
std::string_view PortValue(ValueBuffer& out, std::uint16_t port);
// Exactly 16 characters from the page's 16-byte name buffer, each NUL turned into a space.
std::string_view UnitNameValue(ValueBuffer& out, const char* name16);

// --- Reply decoders ------------------------------------------------------------------------------

// Leading white space, optional sign, digits up to the first non-digit; no digits give 0.
// Out-of-range numbers saturate at the 32-bit limits.
std::int32_t ParseDecimal(std::string_view text);

// The network tab's hex rule: two or more characters give bytes from consecutive digit pairs
// (first digit high nibble, either case, any other character 0, positions past the end 0); zero
// or one character give one byte, the value of that digit. Bytes beyond those are 0.
void HexToBytes(std::string_view text, std::uint8_t* out, std::size_t count);
// A ReadPT reply: first byte low, second high.
std::uint16_t PortFromHex(std::string_view text);

// The model test shared by the pages: "CV3100" found after the first character.
bool IsCv3100(std::string_view deviceName);

}  // namespace cv
