#pragma once
// The unit's command table: every command code, its mnemonic and its ready-made plain command.
#include <string_view>

namespace cv {

// The command last sent, and so the reply expected. 0..59 index the table; 60 is the clock
// setting text, which has no table entry.
enum CommandCode : int {
  kOpenUB = 0, kReadDN = 1, kReadUN = 2, kReadBV = 3, kReadAV = 4, kReadRD = 5, kGetRtc = 6,
  kDownFW = 7, kJumpAP = 8, kSaveAV = 9, kSaveRD = 10, kJumpBP = 11,
  kReadMC = 12, kReadIP = 13, kReadSM = 14, kReadDG = 15, kReadPT = 16,
  kSaveMC = 17, kSaveIP = 18, kSaveSM = 19, kSaveDG = 20, kSavePT = 21, kAppNET = 22,
  kSaveUN = 23, kReadFP = 24,
  kReadRC = 25, kReadR1 = 26, kReadR2 = 27, kReadR3 = 28, kReadR4 = 29, kReadR5 = 30, kReadIC = 31,
  kSaveRC = 32, kSaveR1 = 33, kSaveR2 = 34, kSaveR3 = 35, kSaveR4 = 36, kSaveR5 = 37,
  kAppMRP = 38, kSaveIC = 39,
  kReadIRO = 40, kSaveIRO = 41, kReadTRO = 42, kSaveTRO = 43, kReadRSO = 44, kSaveRSO = 45,
  kReadASV = 46, kSaveASV = 47, kReadASA = 48, kSaveASA = 49, kReadTSM = 50, kSaveTSM = 51,
  kReadSSM = 52, kSaveSSM = 53, kReadSSS = 54, kReadSSSAck = 55,
  kReadIOS = 56, kReadL1 = 57, kReadL2 = 58, kReadIS = 59,
  kClockSetting = 60,
};

inline constexpr int kCommandCount = 60;

// Link types: which channel and which identity probe.
enum LinkType : int { kLinkUsb = 0, kLinkTcpIp = 1, kLinkRs232 = 2 };

// Mnemonic of a table code ("ReadDN"); empty outside 0..59.
std::string_view Mnemonic(int code);
// Ready-made plain command of a table code ("(ReadDN)", "\rGETRTC\r"); empty outside 0..59.
std::string_view PlainCommand(int code);
// Identity probe by link type: "(OpenUB)", "(OpenIP)", "(OpenRS)"; all expect the code-0 reply.
std::string_view IdentityProbe(int linkType);

// Sent once after each TCP/IP connection, before the first probe; no reply is awaited.
inline constexpr std::string_view kSequenceOpen = "SEQNFFFFFFFFFFFF\n";

inline constexpr std::string_view kBootLoaderIdentity = "TOLBARUK";
inline constexpr std::string_view kApplicationIdentity = "MIRSADELF";

}  // namespace cv
