/*
 * Maps command codes and link types to the unit's wire texts through three constant tables indexed
 * by the code. Each lookup checks its range and gives an empty view outside it, so callers can
 * test for an empty result instead of reading past a table.
 */
#include "protocol/CommandTable.h"

#include <array>

namespace cv {
namespace {

// The order must match the CommandCode values: index n holds the mnemonic of code n. Codes 54 and
// 55 share ReadSSS.
constexpr std::array<std::string_view, kCommandCount> kMnemonics = {
    "OpenUB", "ReadDN", "ReadUN", "ReadBV", "ReadAV", "ReadRD", "GETRTC", "DownFW", "JumpAP",
    "SaveAV", "SaveRD", "JumpBP", "ReadMC", "ReadIP", "ReadSM", "ReadDG", "ReadPT", "SaveMC",
    "SaveIP", "SaveSM", "SaveDG", "SavePT", "AppNET", "SaveUN", "ReadFP", "ReadRC", "ReadR1",
    "ReadR2", "ReadR3", "ReadR4", "ReadR5", "ReadIC", "SaveRC", "SaveR1", "SaveR2", "SaveR3",
    "SaveR4", "SaveR5", "AppMRP", "SaveIC", "ReadIRO", "SaveIRO", "ReadTRO", "SaveTRO", "ReadRSO",
    "SaveRSO", "ReadASV", "SaveASV", "ReadASA", "SaveASA", "ReadTSM", "SaveTSM", "ReadSSM",
    "SaveSSM", "ReadSSS", "ReadSSS", "ReadIOS", "ReadL1", "ReadL2", "ReadIS"};

// Each entry is the mnemonic in parentheses, except code 6, which is framed by carriage returns.
constexpr std::array<std::string_view, kCommandCount> kPlainCommands = {
    "(OpenUB)", "(ReadDN)", "(ReadUN)", "(ReadBV)", "(ReadAV)", "(ReadRD)", "\rGETRTC\r",
    "(DownFW)", "(JumpAP)", "(SaveAV)", "(SaveRD)", "(JumpBP)", "(ReadMC)", "(ReadIP)",
    "(ReadSM)", "(ReadDG)", "(ReadPT)", "(SaveMC)", "(SaveIP)", "(SaveSM)", "(SaveDG)",
    "(SavePT)", "(AppNET)", "(SaveUN)", "(ReadFP)", "(ReadRC)", "(ReadR1)", "(ReadR2)",
    "(ReadR3)", "(ReadR4)", "(ReadR5)", "(ReadIC)", "(SaveRC)", "(SaveR1)", "(SaveR2)",
    "(SaveR3)", "(SaveR4)", "(SaveR5)", "(AppMRP)", "(SaveIC)", "(ReadIRO)", "(SaveIRO)",
    "(ReadTRO)", "(SaveTRO)", "(ReadRSO)", "(SaveRSO)", "(ReadASV)", "(SaveASV)", "(ReadASA)",
    "(SaveASA)", "(ReadTSM)", "(SaveTSM)", "(ReadSSM)", "(SaveSSM)", "(ReadSSS)", "(ReadSSS)",
    "(ReadIOS)", "(ReadL1)", "(ReadL2)", "(ReadIS)"};

// Indexed by LinkType: USB, TCP/IP, RS-232.
constexpr std::array<std::string_view, 3> kProbes = {"(OpenUB)", "(OpenIP)", "(OpenRS)"};

}  // namespace

std::string_view Mnemonic(int code) {
  // kClockSetting (60) is outside the range, so it yields an empty mnemonic.
  return code >= 0 && code < kCommandCount ? kMnemonics[static_cast<std::size_t>(code)]
                                           : std::string_view();
}

std::string_view PlainCommand(int code) {
  return code >= 0 && code < kCommandCount ? kPlainCommands[static_cast<std::size_t>(code)]
                                           : std::string_view();
}

std::string_view IdentityProbe(int linkType) {
  return linkType >= 0 && linkType < 3 ? kProbes[static_cast<std::size_t>(linkType)]
                                       : std::string_view();
}

}  // namespace cv
