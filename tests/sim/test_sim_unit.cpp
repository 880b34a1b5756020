// The simulated unit as a pure state machine: what it answers, what it stores, what it ignores.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim/SimUnit.h"

namespace cv {
namespace {

// One step of a scripted conversation: the bytes fed to the unit and the exact reply Feed must
// return, where an empty expect means the unit stays silent.
struct Exchange {
  std::string send;
  std::string expect;
};

// A unit with known values, so that each reply of the catalogue can be written down.
CSimUnit KnownUnit(SimModel model = SimModel::kCV3200) {
  // Application mode, so that the settings reads of the catalogue are answered; the boot loader
  // answers (ReadIP) and the raw clock request with nothing, as ModelNamesAndBootLoader shows.
  CSimUnit unit(model, SimMode::kApplication);
  unit.SetUnitName("Lobby");
  unit.SetBootVersion("1.02");
  unit.SetAppVersion("2.10");
  unit.SetFpgaVersion("1.05");
  unit.SetReleaseDate("2021-04-30");
  // The raw clock request reads these values back as "Date 2025-03-09 Sun 14:05:37", so the
  // leading 7 appears as Sun; the state text refuses 8 in that place.
  unit.SetClock({7, 2025, 3, 9, 14, 5, 37});
  SimNetwork net;
  net.mac = {0x00, 0x12, 0xA3, 0xFF, 0x00, 0x01};
  net.ip = {192, 168, 1, 100};
  net.mask = {255, 255, 255, 0};
  net.gateway = {192, 168, 1, 1};
  // 8000 is 0x1F40, and ReadPT sends the low byte first, so the reply is (401F).
  net.port = 8000;
  unit.SetNetwork(net);
  unit.SetRs232ControlMode(2);
  // The five properties answer ReadR1 to ReadR5 in order: 2, 1, 0, 0, 1.
  unit.SetRs232Properties({2, 1, 0, 0, 1});
  unit.SetIrControlMode(1);
  unit.SetOutputLevel(SimOutput::kIr, 1, 120);
  unit.SetOutputLevel(SimOutput::kTrigger, 8, 33);
  unit.SetOutputLevel(SimOutput::kRs232, 3, 50);
  // The fields come back as SSM, ASV, ASA and TSM, in that order: ReadSSM[2] gives 1, ReadASV[2]
  // 12, ReadASA[2] 5 and ReadTSM[2] 25.
  unit.SetSensor(2, {1, 12, 5, 25});
  unit.SetPortStatus(2, "IR Output");
  unit.SetRelayState(1, "1");
  unit.SetRelayState(2, "0");
  unit.SetIrSensorState("1");
  return unit;
}

// Every step goes to the same unit, so state left by one step carries into the next. A mismatch is
// reported with the bytes that were sent, and the script goes on.
void RunConversation(CSimUnit& unit, const std::vector<Exchange>& script) {
  for (const Exchange& x : script) EXPECT_EQ(unit.Feed(x.send), x.expect) << "sent " << x.send;
}

TEST(SimUnitCatalogue, ApplicationAnswersEveryReadWithItsShape) {
  CSimUnit unit = KnownUnit();
  // Two steps get no bracketed frame: the raw clock request answers in plain text, and the SEQN
  // line gets nothing at all.
  RunConversation(unit, {
      {"(OpenUB)", "(MIRSADELF)"},
      {"(OpenIP)", "(MIRSADELF)"},
      {"(OpenRS)", "(MIRSADELF)"},
      {"(ReadDN)", "(ZN-CV3200)"},
      {"(ReadUN)", "(Lobby           )"},
      {"(ReadBV)", "(1.02)"},
      {"(ReadAV)", "(2.10)"},
      {"(ReadFP)", "(1.05)"},
      {"(ReadRD)", "(2021-04-30)"},
      {"\rGETRTC\r", "Date 2025-03-09 Sun 14:05:37"},
      {"(ReadMC)", "(0012A3FF0001)"},
      {"(ReadIP)", "(C0A80164)"},
      {"(ReadSM)", "(FFFFFF00)"},
      {"(ReadDG)", "(C0A80101)"},
      {"(ReadPT)", "(401F)"},  // 8000, low byte first
      {"(ReadRC)", "(2)"},
      {"(ReadR1)", "(2)"},
      {"(ReadR2)", "(1)"},
      {"(ReadR3)", "(0)"},
      {"(ReadR4)", "(0)"},
      {"(ReadR5)", "(1)"},
      {"(ReadIC)", "(1)"},
      {"(ReadIRO[1])", "(120)"},
      {"(ReadTRO[8])", "(33)"},
      {"(ReadRSO[3])", "(50)"},
      {"(ReadASV[2])", "(12)"},
      {"(ReadASA[2])", "(5)"},
      {"(ReadTSM[2])", "(25)"},
      {"(ReadSSM[2])", "(1)"},
      {"(ReadSSS)", "(00)"},
      {"(ReadIOS[2])", "(IR Output)"},
      {"(ReadL1)", "(1)"},
      {"(ReadL2)", "(0)"},
      {"(ReadIS)", "(1)"},
      {"SEQNFFFFFFFFFFFF\n", ""},
  });
  // 28 is the length of "Date 2025-03-09 Sun 14:05:37".
  EXPECT_EQ(unit.ClockText().size(), 28u);
}

TEST(SimUnitCatalogue, SavesAcknowledgeAndChangeWhatIsReadBack) {
  CSimUnit unit = KnownUnit();
  // Hex values are accepted in either case and read back in upper case (0a000001 becomes
  // 0A000001). Decimal levels lose their leading zeros (012 reads back as 12). SETDATE/SETTIME
  // acknowledge with "(Done)", in a different case from "(DONE)".
  RunConversation(unit, {
      {"(SaveUN<Stage left      >)", "(DONE)"},
      {"(ReadUN)", "(Stage left      )"},
      {"(SaveUN<                >)", "(DONE)"},
      {"(ReadUN)", "(                )"},
      {"(SaveIP<0A000005>)", "(DONE)"},
      {"(SaveSM<FFFF0000>)", "(DONE)"},
      {"(SaveDG<0a000001>)", "(DONE)"},
      {"(SavePT<8813>)", "(DONE)"},
      {"(ReadIP)", "(0A000005)"},
      {"(ReadDG)", "(0A000001)"},
      {"(ReadPT)", "(8813)"},
      {"(SaveRC<5>)", "(DONE)"},
      {"(SaveR1<6>)", "(DONE)"},
      {"(SaveR5<0>)", "(DONE)"},
      {"(AppMRP)", "(DONE)"},
      {"(SaveIC<0>)", "(DONE)"},
      {"(SaveIRO[8]<012>)", "(DONE)"},
      {"(SaveTRO[1]<033>)", "(DONE)"},
      {"(SaveRSO[4]<120>)", "(DONE)"},
      {"(ReadIRO[8])", "(12)"},
      {"(SaveASV[3]<07>)", "(DONE)"},
      {"(SaveASA[3]<03>)", "(DONE)"},
      {"(SaveTSM[3]<25>)", "(DONE)"},
      {"(SaveSSM[3]<02>)", "(DONE)"},
      {"SETDATE[1.12-31-09]\r\nSETTIME[23:59:00]\r\n", "(Done)"},
      {"\rGETRTC\r", "Date 2009-12-31 Mon 23:59:00"},
  });
  // SavePT<8813> is read low byte first, 0x1388, which is 5000.
  EXPECT_EQ(unit.Network().port, 5000);
  EXPECT_EQ(unit.Network().ip, (std::array<std::uint8_t, 4>{10, 0, 0, 5}));
  // Saved network values take effect only with the restart that "(AppNET)" asks for.
  EXPECT_EQ(unit.ActiveNetwork().port, 8000);
  EXPECT_EQ(unit.Rs232ControlMode(), 5);
  // SaveR1<6> and SaveR5<0> changed the first and fifth entries; the middle three keep KnownUnit's
  // 1, 0, 0.
  EXPECT_EQ(unit.Rs232Properties(), (std::array<int, 5>{6, 1, 0, 0, 0}));
  // One (AppMRP) was sent, and this reads 1.
  EXPECT_EQ(unit.Rs232PropertiesApplied(), 1);
  EXPECT_EQ(unit.OutputLevel(SimOutput::kTrigger, 1), 33);
  EXPECT_EQ(unit.OutputLevel(SimOutput::kRs232, 4), 120);
  // Sensor 3 holds the values of the four saves, with their leading zeros dropped.
  SimSensor s = unit.Sensor(3);
  EXPECT_EQ(s.ssm, 2);
  EXPECT_EQ(s.asv, 7);
  EXPECT_EQ(s.asa, 3);
}

TEST(SimUnitCatalogue, ModelNamesAndBootLoader) {
  CSimUnit small(SimModel::kCV3100);
  EXPECT_EQ(small.Feed("(ReadDN)"), "(ZN-CV3100)");
  CSimUnit big(SimModel::kCV3200);
  EXPECT_EQ(big.Feed("(ReadDN)"), "(ZN-CV3200)");

  // In the boot loader, (OpenUB) gets TOLBARUK instead of MIRSADELF. Model and boot version are
  // still answered, and version and date saves are acknowledged with OKAY rather than DONE.
  CSimUnit boot(SimModel::kCV3100, SimMode::kBootLoader);
  RunConversation(boot, {
      {"(OpenUB)", "(TOLBARUK)"},
      {"(ReadDN)", "(ZN-CV3100)"},
      {"(ReadBV)", "(1.02)"},
      {"(ReadIP)", ""},         // the boot loader keeps no settings conversation
      {"\rGETRTC\r", ""},
      {"(JumpBP)", ""},
      {"(SaveAV<2.03>)", "(OKAY)"},
      {"(SaveRD<2020-01-31>)", "(OKAY)"},
  });
  EXPECT_EQ(big.Feed("(DownFW)"), "");  // only the boot loader takes firmware
  EXPECT_EQ(big.Feed("(SaveAV<9.99>)"), "");
}

// A "(" starts a new frame, so "(ReadDN junk" is dropped when "(OpenUB)" begins. A frame split
// across Feed calls is kept until it closes, and the raw clock request can be split the same way.
TEST(SimUnitFraming, BytesOutsideCommandsAreIgnoredAndSplitsDoNotMatter) {
  CSimUnit unit = KnownUnit();
  EXPECT_EQ(unit.Feed("xx(ReadDN junk(OpenUB)yy"), "(MIRSADELF)");
  EXPECT_EQ(unit.Feed("(Rea"), "");
  EXPECT_EQ(unit.Feed("dDN)"), "(ZN-CV3200)");
  EXPECT_EQ(unit.Feed("\r"), "");
  EXPECT_EQ(unit.Feed("GETRTC"), "");
  EXPECT_EQ(unit.Feed("\r").size(), 28u);
  EXPECT_EQ(unit.Feed("(OpenUB)(ReadL1)"), "(MIRSADELF)(1)");
}

TEST(SimUnitFraming, BadInputIsAnsweredWithNothingAndChangesNothing) {
  // Each entry is out of range, malformed, in the wrong case or too long. Some have wrong index or
  // value widths, a 17-character name against the 16-character field, or a port of five digits.
  // Entries with NUL bytes are built with an explicit length so the NUL is kept.
  const std::vector<std::string> bad = {
      "(ReadIRO[0])", "(ReadIRO[9])", "(ReadIRO[-1])", "(ReadIRO)", "(ReadIRO[1]x)",
      "(ReadDN[1])", "(ReadDN<1>)", "(Bogus)", "()", "(readdn)", "(SaveIP<C0A8>)",
      "(SaveIP<GGGGGGGG>)", "(SaveIP)", "(SavePT<12345>)", "(SaveRC<256>)", "(SaveRC<-1>)",
      "(SaveRC<>)", "(SaveUN<seventeen chars!!>)", "(SaveIRO[1]<>)", "(SaveIRO[1]<1x>)",
      "(SaveSSM[12]<01>)", "(" + std::string(5000, 'A') + ")", std::string("(Re\0dDN)", 8),
      "SETDATE[8.13-40-99]\r\nSETTIME[25:61:00]\r\n", "SETTIME[12:00]\r\n",
      "\r" + std::string(10000, 'G') + "\r", ")))(((", std::string("\xff\x00\x80(", 4),
  };
  CSimUnit unit = KnownUnit();
  // Taken before the loop; comparing it at the end proves that none of the inputs changed any
  // state.
  const std::string before = unit.ToText();
  for (const std::string& input : bad) {
    EXPECT_EQ(unit.Feed(input), "") << input.substr(0, 40);
    // The unit must still answer right after each bad input. This matters most where a frame is
    // left open, as with the trailing "(" of the last entry.
    EXPECT_EQ(unit.Feed("(OpenUB)"), "(MIRSADELF)") << "after " << input.substr(0, 40);
  }
  EXPECT_EQ(unit.ToText(), before);
}

TEST(SimUnitSensors, StatusBitsFollowModeReferenceAndSignal) {
  struct Case {
    SimSensor sensor;
    int signal;
    bool detects;
  };
  // Each sensor is written as {ssm, asv, asa, tsm}. SSM picks the reference: 1 compares ASV, 2 ASA
  // and 3 TSM with the signal, and a reference at or below the signal detects. Port mode (0) never
  // detects.
  const std::vector<Case> cases = {
      {{0, 1, 1, 1}, 33, false},   // port mode never detects
      {{1, 12, 40, 40}, 12, true}, // video: reference at the signal level
      {{1, 13, 1, 1}, 12, false},  // video: reference above it
      {{2, 40, 7, 40}, 9, true},   // audio uses ASA
      {{3, 40, 40, 25}, 24, false},// trigger uses TSM
      {{3, 1, 1, 25}, 30, true},
  };
  // Case i gets a fresh unit and channel i+1, so only bit i can be set; case 1 detecting gives 1
  // << 1, "(02)".
  for (std::size_t i = 0; i < cases.size(); ++i) {
    CSimUnit unit;
    const int channel = static_cast<int>(i) + 1;
    unit.SetSensor(channel, cases[i].sensor);
    unit.SetSignalLevel(channel, cases[i].signal);
    char expect[16];
    std::snprintf(expect, sizeof expect, "(%02X)", cases[i].detects ? 1u << i : 0u);
    EXPECT_EQ(unit.Feed("(ReadSSS)"), expect) << "case " << i;
  }
  // All eight channels are video with reference 5. Only channels 1 and 8 reach level 5, setting
  // bits 0 and 7: 0x81.
  CSimUnit all;
  for (int ch = 1; ch <= 8; ++ch) {
    all.SetSensor(ch, {1, 5, 0, 0});
    all.SetSignalLevel(ch, ch == 1 || ch == 8 ? 5 : 4);
  }
  EXPECT_EQ(all.Feed("(ReadSSS)"), "(81)");
}

TEST(SimUnitRestart, JumpsAndNetworkApplyGoSilentUntilCompleted) {
  CSimUnit unit = KnownUnit();
  std::vector<SimRestart> reported;
  unit.SetRestartHandler([&](SimRestart r) { reported.push_back(r); });

  // After the jump, the rest of the same input gets no answer while the restart is pending.
  EXPECT_EQ(unit.Feed("(JumpBP)(OpenUB)"), "(DONE)");
  EXPECT_EQ(unit.PendingRestart(), SimRestart::kToBootLoader);
  EXPECT_EQ(unit.Feed("(OpenUB)"), "");
  unit.CompleteRestart();
  EXPECT_EQ(unit.Mode(), SimMode::kBootLoader);
  EXPECT_EQ(unit.Feed("(OpenUB)"), "(TOLBARUK)");

  EXPECT_EQ(unit.Feed("(SaveAV<2.03>)(SaveRD<2020-01-31>)(JumpAP)"), "(OKAY)(OKAY)(DONE)");
  // The saved version is held apart: AppVersion keeps 2.10 until CompleteRestart makes 2.03 the
  // one that ReadAV reports.
  EXPECT_EQ(unit.StoredVersion(), "2.03");
  EXPECT_EQ(unit.AppVersion(), "2.10");
  unit.CompleteRestart();
  EXPECT_EQ(unit.Feed("(OpenUB)(ReadAV)(ReadRD)"), "(MIRSADELF)(2.03)(2020-01-31)");

  EXPECT_EQ(unit.Feed("(SavePT<8813>)(AppNET)"), "(DONE)(DONE)");
  EXPECT_EQ(unit.ActiveNetwork().port, 8000);
  unit.CompleteRestart();
  EXPECT_EQ(unit.ActiveNetwork().port, 5000);
  EXPECT_EQ(unit.Mode(), SimMode::kApplication);

  // The handler is called once for each completed jump or network apply, in order.
  EXPECT_EQ(reported, (std::vector<SimRestart>{SimRestart::kToBootLoader,
                                               SimRestart::kToApplication, SimRestart::kNetwork}));
}

TEST(SimUnitFaults, NoiseNeverAnswerAndTrace) {
  CSimUnit unit = KnownUnit();
  std::int64_t now = 100;
  // Trace stamps come from this lambda, so changing `now` sets the time of the next entries, 250
  // below.
  unit.SetTimeSource([&now] { return now; });
  // With these faults, framed replies carry leading noise and ReadUN gets no answer, as the checks
  // below show.
  unit.SetFaults({-1, -1, true, {"ReadUN"}});
  for (int i = 0; i < 6; ++i) {
    std::string reply = unit.Feed("(ReadDN)");
    ASSERT_GE(reply.size(), 11u);
    // The noise precedes the frame and never holds a parenthesis.
    EXPECT_EQ(reply.substr(reply.size() - 11), "(ZN-CV3200)");
    // The first bracket is the frame's own, so the noise before it holds none.
    EXPECT_EQ(reply.find_first_of("()"), reply.size() - 11);
  }
  EXPECT_EQ(unit.Feed("(ReadUN)"), "");
  const std::string clock = unit.Feed("\rGETRTC\r");
  EXPECT_EQ(clock, unit.ClockText());  // a raw reply gets no noise

  unit.ClearTrace();
  now = 250;
  unit.Feed("(ReadBV)");
  ASSERT_EQ(unit.Trace().size(), 2u);
  EXPECT_EQ(unit.Trace()[0].kind, SimTraceEntry::Kind::kReceived);
  EXPECT_EQ(unit.Trace()[0].text, "(ReadBV)");
  EXPECT_EQ(unit.Trace()[1].kind, SimTraceEntry::Kind::kSent);
  EXPECT_EQ(unit.Trace()[1].text, "(1.02)");
  EXPECT_EQ(unit.Trace()[1].timeMs, 250);
}

TEST(SimUnitFaults, LateStatusGoesOutWithTheNextStatusInOneAnswer) {
  CSimUnit unit = KnownUnit();
  SimFaults faults;
  faults.lateStatusAfterWrite = true;
  unit.SetFaults(faults);
  unit.SetSignalLevel(3, 10);
  EXPECT_EQ(unit.Feed("(ReadSSS)"), "(00)");  // nothing written yet: answered at once
  // SSM 1 selects video with ASV 5 against signal 10 on channel 3, which detects and sets bit 2,
  // 0x04.
  EXPECT_EQ(unit.Feed("(SaveSSM[3]<01>)(SaveASV[3]<05>)"), "(DONE)(DONE)");
  // The first status read after a write is held back, and it goes out together with the next one.
  EXPECT_EQ(unit.Feed("(ReadSSS)"), "");
  EXPECT_EQ(unit.Feed("(ReadSSS)"), "(04)(04)");
  EXPECT_EQ(unit.Feed("(ReadSSS)"), "(04)");
  // A refused write is no write; a new connection drops the held answer.
  EXPECT_EQ(unit.Feed("(SaveASV[3]<xy>)(ReadSSS)"), "(04)");
  // This save is accepted, so the status read after it is held and only (DONE) comes back.
  EXPECT_EQ(unit.Feed("(SaveASA[1]<07>)(ReadSSS)"), "(DONE)");
  unit.ResetLink();
  EXPECT_EQ(unit.Feed("(ReadSSS)"), "(04)");
}

TEST(SimUnitState, TextAndFileRoundTripAndRejectMalformedInput) {
  CSimUnit unit = KnownUnit(SimModel::kCV3100);
  unit.SetMode(SimMode::kBootLoader);
  // The backslash and CR LF must survive the text form's escaping for the round trip to hold.
  unit.SetDeviceName("odd\\name\r\n");
  unit.Feed("(SaveAV<3.00>)");

  CSimUnit copy;
  std::string error;
  ASSERT_TRUE(copy.FromText(unit.ToText(), &error)) << error;
  EXPECT_EQ(copy.ToText(), unit.ToText());
  EXPECT_EQ(copy.Model(), SimModel::kCV3100);
  EXPECT_EQ(copy.DeviceName(), "odd\\name\r\n");
  EXPECT_EQ(copy.StoredVersion(), "3.00");
  EXPECT_EQ(copy.Feed("(OpenUB)"), "(TOLBARUK)");

  const std::string path = ::testing::TempDir() + "sim_state_roundtrip.txt." + std::to_string(::getpid());
  ASSERT_TRUE(unit.Save(path, &error)) << error;
  CSimUnit loaded;
  ASSERT_TRUE(loaded.Load(path, &error)) << error;
  EXPECT_EQ(loaded.ToText(), unit.ToText());
  std::remove(path.c_str());

  // A partial file changes only what it names.
  CSimUnit partial;
  // The name is padded to 16 characters, the eight values set IR channels 1 to 8, and the model
  // keeps its default, CV3200.
  ASSERT_TRUE(partial.FromText("# scenario\nunitName=Hall\niro=1,2,3,4,5,6,7,8\n", &error));
  EXPECT_EQ(partial.UnitName(), "Hall            ");
  EXPECT_EQ(partial.OutputLevel(SimOutput::kIr, 8), 8);
  EXPECT_EQ(partial.Model(), SimModel::kCV3200);

  // Each text is refused as a whole, so in the last one the valid unitName line is not applied
  // either.
  for (const char* badText : {"colour=blue\n", "iro=1,2,3\n", "ip=C0A801\n", "port=70000\n",
                              "model=CV9999\n", "clock=8 2025-01-01 00:00:00\n", "no equals\n",
                              "unitName=ok\nimage=ABC\n"}) {
    const std::string before = partial.ToText();
    EXPECT_FALSE(partial.FromText(badText, &error)) << badText;
    EXPECT_EQ(partial.ToText(), before) << badText;
  }
  EXPECT_FALSE(loaded.Load(::testing::TempDir() + "does/not/exist", &error));
}

}  // namespace
}  // namespace cv
