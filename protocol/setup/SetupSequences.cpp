// The settings tabs' sequences. Values handed over by pointer are read when each command is
// built, so a value the page changes while a sequence runs goes out with its new value.
#include <array>

#include "protocol/setup/SetupEngine.h"

namespace cv {
namespace {

// The three output-level tabs run the same sequences under their own codes and states.
struct OutputFamily {
  // The read and write commands of this family.
  CommandCode read, save;
  // Read sequence: the first channel, the loop over the rest, and the final wait.
  int readFirst, readLoop, readFinal;
  int saveOne, saveOneFinal;
  // Write-all sequence, laid out like the read sequence.
  int saveAllFirst, saveAllLoop, saveAllFinal;
};

// Each row uses eight consecutive states, e.g. the IR row runs from 50 to 57.
constexpr std::array<OutputFamily, 3> kOutputFamilies = {{
    {kReadIRO, kSaveIRO, 50, 51, 52, 53, 54, 55, 56, 57},
    {kReadTRO, kSaveTRO, 58, 59, 60, 61, 62, 63, 64, 65},
    {kReadRSO, kSaveRSO, 66, 67, 68, 69, 70, 71, 72, 73},
}};

// The index of the last channel; loops compare against it to choose their final state.
constexpr int kLastChannel = kChannelCount - 1;

}  // namespace

// Returns false when m_state is not one of these states, so the caller can offer the tick
// elsewhere. Each first step sends at once; every later step waits for the previous reply before
// sending.
bool CSetupEngine::StepNetwork() {
  switch (m_state) {
    case 12: SendPlain(kReadMC, 13); break;
    case 13: if (Replied()) SendPlain(kReadIP, 14); break;
    case 14: if (Replied()) SendPlain(kReadSM, 15); break;
    case 15: if (Replied()) SendPlain(kReadDG, 16); break;
    case 16: if (Replied()) SendPlain(kReadPT, 17); break;
    case 17: FinalWait(); break;

    // The network record is read here, at send time, so the values sent are whatever the page's
    // record holds at that tick.
    case 18:
      Send(kSaveIP, FormatTextValue(m_command, Mnemonic(kSaveIP),
                                    HexValue(m_value, m_network->ipAddress, 4)), 20);
      break;
    case 20:
      if (Replied()) {
        Send(kSaveSM, FormatTextValue(m_command, Mnemonic(kSaveSM),
                                      HexValue(m_value, m_network->subnetMask, 4)), 21);
      }
      break;
    case 21:
      if (Replied()) {
        Send(kSaveDG, FormatTextValue(m_command, Mnemonic(kSaveDG),
                                      HexValue(m_value, m_network->gateway, 4)), 22);
      }
      break;
    case 22:
      if (Replied()) {
        Send(kSavePT, FormatTextValue(m_command, Mnemonic(kSavePT),
                                      PortValue(m_value, m_network->tcpPort)), 23);
      }
      break;
    // The network settings are applied only after the last of the four writes has been answered.
    case 23: if (Replied()) SendPlain(kAppNET, 24); break;
    // The unit restarts after the apply, so the reply to it ends the conversation.
    case 24: if (Replied()) Restart(); break;
    default: return false;
  }
  return true;
}

// Closing the links and going back to the scan state makes the next ticks search for the unit
// again; the 2000 ms period keeps that search slow while the unit is away.
void CSetupEngine::Restart() {
  // The unit restarts with its new network settings; it is looked for again at a slow pace.
  CloseLinks();
  m_state = kStateScan;
  m_frame.SetStatusText(m_linkType == kLinkTcpIp
                            ? "Rebooting... Please reconnect TCP/IP after 10 seconds later!!! "
                            : "Rebooting... Please wait around 10 seconds!!! ");
  RestartTimer(kRestartPeriodMs);
}

bool CSetupEngine::StepRs232() {
  // Writes a single byte as a decimal value after the command's mnemonic.
  const auto sendByte = [this](CommandCode code, std::uint8_t value, int next) {
    Send(code, FormatDecimalValue(m_command, Mnemonic(code), value), next);
  };
  switch (m_state) {
    case 31: SendPlain(kReadRC, 32); break;
    case 32: if (Replied()) SendPlain(kReadR1, 33); break;
    case 33: if (Replied()) SendPlain(kReadR2, 34); break;
    case 34: if (Replied()) SendPlain(kReadR3, 35); break;
    case 35: if (Replied()) SendPlain(kReadR4, 36); break;
    case 36: if (Replied()) SendPlain(kReadR5, 37); break;
    case 37: if (Replied()) SendPlain(kReadIC, 38); break;
    case 38: FinalWait(); break;

    case 39: sendByte(kSaveRC, m_rcValue, 40); break;
    case 40: FinalWait(); break;

    // m_rs232Props must point to at least five bytes; each is read just before its own command
    // goes out.
    case 41: sendByte(kSaveR1, m_rs232Props[0], 42); break;
    case 42: if (Replied()) sendByte(kSaveR2, m_rs232Props[1], 43); break;
    case 43: if (Replied()) sendByte(kSaveR3, m_rs232Props[2], 44); break;
    case 44: if (Replied()) sendByte(kSaveR4, m_rs232Props[3], 45); break;
    case 45: if (Replied()) sendByte(kSaveR5, m_rs232Props[4], 46); break;
    case 46: if (Replied()) SendPlain(kAppMRP, 47); break;
    case 47: FinalWait(); break;

    case 48: sendByte(kSaveIC, m_icValue, 49); break;
    case 49: FinalWait(); break;
    default: return false;
  }
  return true;
}

// Tries each family in turn; the first whose states include m_state handles the tick. Trace for
// eight channels: readFirst reads index 0, readLoop then reads indexes 1 to 7, and when the index
// reaches 7 the next state is readFinal, which waits for the eighth reply.
bool CSetupEngine::StepOutputs() {
  for (const OutputFamily& f : kOutputFamilies) {
    if (m_state == f.readFirst) {
      m_channelIndex = 0;
      SendChannelRead(f.read, f.readLoop);
    } else if (m_state == f.readLoop) {
      // The counter only moves once the previous channel's reply has arrived.
      if (Replied() && m_channelIndex < kChannelCount) {
        ++m_channelIndex;
        SendChannelRead(f.read, m_channelIndex == kLastChannel ? f.readFinal : f.readLoop);
      }
    } else if (m_state == f.readFinal || m_state == f.saveOneFinal) {
      FinalWait();
    } else if (m_state == f.saveOne) {
      // m_channelIndex was set by the request, and m_levels is read at this index at send time.
      SendChannelWrite3(f.save, m_levels[m_channelIndex], f.saveOneFinal);
    } else if (m_state == f.saveAllFirst) {
      m_channelIndex = 0;
      SendChannelWrite3(f.save, m_levels[0], f.saveAllLoop);
    } else if (m_state == f.saveAllLoop) {
      if (Replied() && m_channelIndex < kChannelCount) {
        ++m_channelIndex;
        SendChannelWrite3(f.save, m_levels[m_channelIndex],
                          m_channelIndex == kLastChannel ? f.saveAllFinal : f.saveAllLoop);
      }
    } else if (m_state == f.saveAllFinal) {
      if (m_channelIndex < kChannelCount) FinalWait();
    } else {
      // Not one of this family's states: the next family gets a look.
      continue;
    }
    return true;
  }
  return false;
}

// Reads and writes four values per channel, and every sequence ends by reading the status into the
// poll state.
bool CSetupEngine::StepSensor() {
  const SensorChannelSettings* all = m_sensorAll;
  switch (m_state) {
    // Read every channel: ASV, ASA, TSM, SSM of channel 1, then of channel 2, and so on.
    case 74:
      m_channelIndex = 0;
      SendChannelRead(kReadASV, 75);
      break;
    case 75:
      if (m_channelIndex < kChannelCount && Replied()) SendChannelRead(kReadASA, 76);
      break;
    case 76: if (Replied()) SendChannelRead(kReadTSM, 77); break;
    case 77:
      // After the last channel's fourth read the sequence leaves the per-channel loop through
      // state 79.
      if (Replied()) SendChannelRead(kReadSSM, m_channelIndex == kLastChannel ? 79 : 78);
      break;
    case 78:
      if (Replied()) {
        // The channel moves on only after the SSM reply, so the four reads always belong to one
        // channel.
        ++m_channelIndex;
        SendChannelRead(kReadASV, 75);
      }
      break;
    case 79: if (Replied()) SendPlain(kReadSSS, kStateSensorPoll); break;

    // Write one channel from the page's record.
    case 80: SendChannelWrite2(kSaveASV, m_sensorRecord->asv, 81); break;
    case 81: if (Replied()) SendChannelWrite2(kSaveASA, m_sensorRecord->asa, 82); break;
    case 82: if (Replied()) SendChannelWrite2(kSaveTSM, m_sensorRecord->tsm, 83); break;
    case 83: if (Replied()) SendChannelWrite2(kSaveSSM, m_sensorRecord->ssm, 84); break;
    case 84: if (Replied()) SendPlain(kReadSSS, kStateSensorPoll); break;

    // Write all eight channels: 32 commands.
    case 85:
      m_channelIndex = 0;
      // m_sensorAll must hold one record per channel; each field is read just before its own
      // command goes out.
      SendChannelWrite2(kSaveASV, all[0].asv, 86);
      break;
    case 86: if (Replied()) SendChannelWrite2(kSaveASA, all[m_channelIndex].asa, 87); break;
    case 87: if (Replied()) SendChannelWrite2(kSaveTSM, all[m_channelIndex].tsm, 88); break;
    case 88:
      if (Replied()) {
        SendChannelWrite2(kSaveSSM, all[m_channelIndex].ssm,
                          m_channelIndex == kLastChannel ? 90 : 89);
      }
      break;
    case 89:
      if (Replied()) {
        ++m_channelIndex;
        SendChannelWrite2(kSaveASV, all[m_channelIndex].asv, 86);
      }
      break;
    case 90: if (Replied()) SendPlain(kReadSSS, kStateSensorPoll); break;

    // Calibration steps: the mode first, then the one level the mode uses.
    case 1276: SendChannelWrite2(kSaveSSM, 1, 1277); break;
    case 1277: if (Replied()) SendChannelWrite2(kSaveASV, m_sensorLevel, 1278); break;
    case 1278: if (Replied()) SendPlain(kReadSSS, kStateSensorPoll); break;
    case 1280: SendChannelWrite2(kSaveSSM, 2, 1281); break;
    case 1281: if (Replied()) SendChannelWrite2(kSaveASA, m_sensorLevel, 1282); break;
    case 1282: if (Replied()) SendPlain(kReadSSS, kStateSensorPoll); break;

    // Polls the status for as long as no request or tab selection changes m_state.
    case kStateSensorPoll:
      if (m_waitCounter >= kTimeoutTicks) {
        Disconnect();
      } else if (m_identityFlag) {
        // The status reply came: read it again at once, for as long as nothing else is asked.
        m_identityFlag = false;
        EnableNextOnFirstPage();
        TellUnitAnswered();
        // Transmit does not reset the wait counter, so it is cleared here or the 20-tick limit
        // would also count earlier replies.
        m_waitCounter = 0;
        Transmit(kReadSSS, PlainCommand(kReadSSS));
      } else {
        // Each tick without the status reply brings the disconnection at 20 ticks closer.
        ++m_waitCounter;
      }
      break;
    default: return false;
  }
  return true;
}

// Loops without end: each channel's IOS, then L1, L2 and IS, then back to channel 0; Next on the
// first page is re-enabled after every reply.
bool CSetupEngine::StepStatus() {
  switch (m_state) {
    case 92:
      m_channelIndex = 0;
      SendChannelRead(kReadIOS, 93);
      break;
    case 93:
      if (Replied()) {
        EnableNextOnFirstPage();
        // With eight channels this is true once index 7 has been read, so all eight IOS reads are
        // done before L1.
        if (m_channelIndex > kLastChannel - 1) {
          SendPlain(kReadL1, 94);
        } else {
          ++m_channelIndex;
          SendChannelRead(kReadIOS, 93);
        }
      }
      break;
    case 94:
      if (Replied()) {
        EnableNextOnFirstPage();
        SendPlain(kReadL2, 95);
      }
      break;
    case 95:
      if (Replied()) {
        EnableNextOnFirstPage();
        SendPlain(kReadIS, 96);
      }
      break;
    case 96:
      if (Replied()) {
        EnableNextOnFirstPage();
        m_channelIndex = 0;
        SendChannelRead(kReadIOS, 93);
      }
      break;
    default: return false;
  }
  return true;
}

}  // namespace cv
