#pragma once
// Every message the program posts, with its number (WM_USER + n), grouped by who sends it.
// Where both wizards use one number for different pages, both names are given.
//
// Pointers in messages and how long they live:
// - A request from a page hands over a buffer the page owns (a levels array, a NetworkSettings
//   record, the unit-name buffer, the firmware image). The page keeps it alive for its whole life;
//   the engine reads it each time it builds a command. Use PassBuffer / TakeBuffer.
// - A notification from an engine hands over the engine's reply text: the text of the frame that
//   notification is about, even when later frames were collected before it is handled. The
//   engine reuses its slot after a few further replies, so the page copies or decodes it while
//   handling the notification. Use PassReplyText / ReplyText.
#include <string_view>

#include "msg/Message.h"

namespace cv {

inline constexpr unsigned WM_TIMER = 0x0113;
inline constexpr unsigned WM_USER = 0x0400;

// --- Links to their frame --------------------------------------------------------------------
inline constexpr unsigned UM_SERIAL_RX = WM_USER + 3;            // 1027 wParam port id
inline constexpr unsigned UM_TCP_RX = WM_USER + 4;               // 1028 wParam byte count 1..256
inline constexpr unsigned UM_TCP_CLOSED = WM_USER + 5;           // 1029
inline constexpr unsigned UM_TCP_CONNECT_RESULT = WM_USER + 6;   // 1030 wParam 0 ok, -1 failed

// --- Pages and dialogs to an engine: registrations --------------------------------------------
inline constexpr unsigned UM_REG_UNIT_PAGE = WM_USER + 10;       // 1034 setup: unit page
inline constexpr unsigned UM_REG_DOWNLOAD_PAGE1 = WM_USER + 10;  // 1034 download: connection page
inline constexpr unsigned UM_REG_TAB_HOST = WM_USER + 11;        // 1035 setup: tab host
inline constexpr unsigned UM_REG_DOWNLOAD_PAGE2 = WM_USER + 11;  // 1035 download: file page
inline constexpr unsigned UM_REG_DOWNLOAD_PAGE3 = WM_USER + 12;  // 1036 download: progress page
inline constexpr unsigned UM_REG_TCP_DIALOG = WM_USER + 13;      // 1037
inline constexpr unsigned UM_REG_TCPIP_TAB = WM_USER + 80;       // 1104
inline constexpr unsigned UM_REG_RS232_TAB = WM_USER + 81;       // 1105
inline constexpr unsigned UM_REG_IR_TAB = WM_USER + 82;          // 1106
inline constexpr unsigned UM_REG_RSTX_TAB = WM_USER + 83;        // 1107
inline constexpr unsigned UM_REG_SENSOR_TAB = WM_USER + 84;      // 1108
inline constexpr unsigned UM_REG_STATUS_TAB = WM_USER + 85;      // 1109
inline constexpr unsigned UM_REG_TRIGGER_TAB = WM_USER + 261;    // 1285

// --- Pages and dialogs to an engine: requests -------------------------------------------------
inline constexpr unsigned UM_SET_VERSION_TEXT = WM_USER + 29;    // 1053 download: version text
inline constexpr unsigned UM_SET_DATE_TEXT = WM_USER + 30;       // 1054 download: release date
inline constexpr unsigned UM_SET_LINK_TYPE = WM_USER + 31;       // 1055 wParam link type
inline constexpr unsigned UM_TAB_SELECTED = WM_USER + 36;        // 1060 wParam tab index
inline constexpr unsigned UM_SAVE_UNIT_NAME = WM_USER + 37;      // 1061 wParam 16-byte name
inline constexpr unsigned UM_FIRMWARE_IMAGE = WM_USER + 50;      // 1074 wParam size, lParam bytes
inline constexpr unsigned UM_SAVE_NETWORK = WM_USER + 96;        // 1120 wParam NetworkSettings*
inline constexpr unsigned UM_SAVE_RC = WM_USER + 207;            // 1231
inline constexpr unsigned UM_SAVE_RS232_PROPS = WM_USER + 208;   // 1232 wParam 5 bytes R1..R5
inline constexpr unsigned UM_SAVE_IC = WM_USER + 209;            // 1233
inline constexpr unsigned UM_SAVE_IRO = WM_USER + 220;           // 1244 wParam ch, lParam levels
inline constexpr unsigned UM_SAVE_IRO_ALL = WM_USER + 221;       // 1245 lParam levels
inline constexpr unsigned UM_SAVE_RSO = WM_USER + 225;           // 1249
inline constexpr unsigned UM_SAVE_RSO_ALL = WM_USER + 226;       // 1250
inline constexpr unsigned UM_SAVE_SENSOR = WM_USER + 236;        // 1260 wParam ch, lParam record
inline constexpr unsigned UM_SAVE_SENSOR_ALL = WM_USER + 241;    // 1265 lParam 8 records
inline constexpr unsigned UM_STATUS_REFRESH = WM_USER + 247;     // 1271
inline constexpr unsigned UM_SENSOR_MODE1 = WM_USER + 251;       // 1275 wParam ch, lParam level
inline constexpr unsigned UM_SENSOR_MODE2 = WM_USER + 255;       // 1279 wParam ch, lParam level
inline constexpr unsigned UM_TCP_ADDRESS = WM_USER + 263;        // 1287 wParam port, lParam text
inline constexpr unsigned UM_SET_CLOCK = WM_USER + 265;          // 1289 wParam clock text
inline constexpr unsigned UM_SAVE_TRO = WM_USER + 320;           // 1344
inline constexpr unsigned UM_SAVE_TRO_ALL = WM_USER + 321;       // 1345

// --- Engines to pages: identity and unit page -------------------------------------------------
inline constexpr unsigned UM_DEVICE_NAME = WM_USER + 20;         // 1044 text
inline constexpr unsigned UM_UNIT_NAME = WM_USER + 21;           // 1045 text
inline constexpr unsigned UM_BOOTLOADER_VERSION = WM_USER + 22;  // 1046 text
inline constexpr unsigned UM_LINK_LOST = WM_USER + 23;           // 1047
inline constexpr unsigned UM_FIRMWARE_VERSION = WM_USER + 24;    // 1048 text
inline constexpr unsigned UM_RELEASE_DATE = WM_USER + 25;        // 1049 text
inline constexpr unsigned UM_FPGA_VERSION = WM_USER + 39;        // 1063 text
inline constexpr unsigned UM_CLOCK_VALUE = WM_USER + 264;        // 1288 text (28 raw bytes)

// --- Download engine to its pages -------------------------------------------------------------
inline constexpr unsigned UM_TRANSFER_START = WM_USER + 26;      // 1050 wParam block count
inline constexpr unsigned UM_TRANSFER_PROGRESS = WM_USER + 27;   // 1051 wParam blocks, lParam bytes
inline constexpr unsigned UM_LOG_LINE = WM_USER + 28;            // 1052 wParam text
inline constexpr unsigned UM_TCP_RECONNECT = WM_USER + 262;      // 1286 to itself, from timer 10

// --- Engines to the TCP/IP connection dialog --------------------------------------------------
inline constexpr unsigned UM_TCP_LINK = WM_USER + 32;            // 1056 wParam ITcpLink*
inline constexpr unsigned UM_TCP_CONNECT_OUTCOME = WM_USER + 33; // 1057 wParam 1 ok, 0 failed

// --- Setup engine to the tab host and tabs ----------------------------------------------------
inline constexpr unsigned UM_UNIT_ANSWERED = WM_USER + 35;       // 1059
inline constexpr unsigned UM_LINK_TYPE_CHOSEN = WM_USER + 260;   // 1284
inline constexpr unsigned UM_RS232_DEVICE_NAME = WM_USER + 310;  // 1334 text
inline constexpr unsigned UM_STATUS_DEVICE_NAME = WM_USER + 402; // 1426 text

inline constexpr unsigned UM_TCPIP_TAB_SELECTED = WM_USER + 240;   // 1264
inline constexpr unsigned UM_RS232_TAB_SELECTED = WM_USER + 239;   // 1263
inline constexpr unsigned UM_IR_TAB_SELECTED = WM_USER + 229;      // 1253
inline constexpr unsigned UM_RSTX_TAB_SELECTED = WM_USER + 230;    // 1254
inline constexpr unsigned UM_TRIGGER_TAB_SELECTED = WM_USER + 329; // 1353
inline constexpr unsigned UM_SENSOR_TAB_SELECTED = WM_USER + 231;  // 1255
inline constexpr unsigned UM_STATUS_TAB_SELECTED = WM_USER + 242;  // 1266

inline constexpr unsigned UM_MC_VALUE = WM_USER + 91;            // 1115 text
inline constexpr unsigned UM_IP_VALUE = WM_USER + 92;            // 1116 text
inline constexpr unsigned UM_SM_VALUE = WM_USER + 93;            // 1117 text
inline constexpr unsigned UM_DG_VALUE = WM_USER + 94;            // 1118 text
inline constexpr unsigned UM_PT_VALUE = WM_USER + 95;            // 1119 text
inline constexpr unsigned UM_IP_SAVED = WM_USER + 210;           // 1234
inline constexpr unsigned UM_SM_SAVED = WM_USER + 211;           // 1235
inline constexpr unsigned UM_DG_SAVED = WM_USER + 212;           // 1236
inline constexpr unsigned UM_PT_SAVED = WM_USER + 213;           // 1237
inline constexpr unsigned UM_MC_SAVED = WM_USER + 301;           // 1325

inline constexpr unsigned UM_RC_VALUE = WM_USER + 200;           // 1224 wParam value
inline constexpr unsigned UM_R1_VALUE = WM_USER + 201;           // 1225
inline constexpr unsigned UM_R2_VALUE = WM_USER + 202;           // 1226
inline constexpr unsigned UM_R3_VALUE = WM_USER + 203;           // 1227
inline constexpr unsigned UM_R4_VALUE = WM_USER + 204;           // 1228
inline constexpr unsigned UM_R5_VALUE = WM_USER + 205;           // 1229
inline constexpr unsigned UM_IC_VALUE = WM_USER + 206;           // 1230
inline constexpr unsigned UM_R1_SAVED = WM_USER + 214;           // 1238
inline constexpr unsigned UM_R2_SAVED = WM_USER + 215;           // 1239
inline constexpr unsigned UM_R3_SAVED = WM_USER + 216;           // 1240
inline constexpr unsigned UM_R4_SAVED = WM_USER + 217;           // 1241
inline constexpr unsigned UM_R5_SAVED = WM_USER + 218;           // 1242

inline constexpr unsigned UM_IRO_VALUE = WM_USER + 219;          // 1243 wParam ch, lParam value
inline constexpr unsigned UM_IRO_SAVED = WM_USER + 222;          // 1246 wParam ch
inline constexpr unsigned UM_RSO_VALUE = WM_USER + 224;          // 1248
inline constexpr unsigned UM_RSO_SAVED = WM_USER + 227;          // 1251
inline constexpr unsigned UM_TRO_VALUE = WM_USER + 319;          // 1343
inline constexpr unsigned UM_TRO_SAVED = WM_USER + 322;          // 1346

inline constexpr unsigned UM_ASV_VALUE = WM_USER + 232;          // 1256 wParam ch, lParam value
inline constexpr unsigned UM_ASA_VALUE = WM_USER + 233;          // 1257
inline constexpr unsigned UM_TSM_VALUE = WM_USER + 234;          // 1258
inline constexpr unsigned UM_SSM_VALUE = WM_USER + 235;          // 1259
inline constexpr unsigned UM_SSM_SAVED = WM_USER + 237;          // 1261 wParam ch
inline constexpr unsigned UM_SENSOR_STATUS = WM_USER + 238;      // 1262 wParam text

inline constexpr unsigned UM_IOS_VALUE = WM_USER + 243;          // 1267 wParam ch, lParam text
inline constexpr unsigned UM_L1_VALUE = WM_USER + 244;           // 1268 lParam text
inline constexpr unsigned UM_L2_VALUE = WM_USER + 245;           // 1269 lParam text
inline constexpr unsigned UM_IS_VALUE = WM_USER + 246;           // 1270 lParam text

// --- Engines to their first and last pages: where and how the unit answers, how a run ended -----
inline constexpr unsigned UM_UNIT_PLACE = WM_USER + 600;         // 1624 text "on <port>" / "at <addr>"
inline constexpr unsigned UM_UNIT_MODE = WM_USER + 601;          // 1625 wParam 1 boot loader, 0 application
inline constexpr unsigned UM_NO_UNIT_ANSWERS = WM_USER + 602;    // 1626 scanning without an answer for a while
inline constexpr unsigned UM_UPDATE_FINISHED = WM_USER + 603;    // 1627 text: the version written

// --- Within the desktop program -------------------------------------------------------------
inline constexpr unsigned UM_FILE_READ = WM_USER + 500;          // 1524 a page's file read has ended

// --- Pointer hand-over ------------------------------------------------------------------------

// A page's buffer handed to an engine with a request; the page keeps it alive for its life.
template <class T>
inline WParam PassBuffer(T* buffer) { return reinterpret_cast<WParam>(buffer); }
template <class T>
inline T* TakeBuffer(std::uintptr_t param) { return reinterpret_cast<T*>(param); }

// An engine's reply text handed to a page; to be copied while the notification is handled.
inline WParam PassReplyText(const char* text) { return reinterpret_cast<WParam>(text); }
inline std::string_view ReplyText(std::uintptr_t param) {
  const char* text = reinterpret_cast<const char*>(param);
  return text ? std::string_view(text) : std::string_view();
}

}  // namespace cv
