/*
 * Builds the download wizard's first page and wires it to the engine. Choosing a port either posts
 * the link type to the engine or, for TCP/IP, opens the connection dialog. Engine messages then
 * fill in the unit's name, boot loader version and location, and bring up the no-unit hint when no
 * unit answers. OnInitDialog uses m_ui, so the controls must be bound before it runs.
 */
#include "ui/download/DownloadSub1.h"

#include "gui/NewWizDialog.h"
#include "msg/Messages.h"
#include "ui/common/UnitText.h"

namespace cv::gui {
namespace {

using Page = CDownloadSub1;

// Entries with a Page id, except the title, are bound into m_ui by Bind; entries with id 0 are
// never read back.
constexpr ControlSpec kControls[] = {
    {0, Ctl::kPicture, ":/art/page-connection.svg", 4, 8, 72, 182},
    {Page::kTitleId, Ctl::kTitle, QT_TRANSLATE_NOOP("Window", "Step1 : Cable Connection"), 84, 6, 216, 14},
    {0, Ctl::kGroup, QT_TRANSLATE_NOOP("Window", "Connection Port"), 84, 28, 216, 62},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Port:"), 94, 46, 0, 0, Page::kPortId},
    {Page::kPortId, Ctl::kCombo, "", 122, 43, 72, 14},
    {Page::kReconnectId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Reconnect (TCP/IP)"), 202, 42, 88, 15},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Note : Choose connection port"), 94, 70, 196, 9},
    {0, Ctl::kGroup, QT_TRANSLATE_NOOP("Window", "Connected Devices"), 84, 100, 216, 72},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Device Name:"), 94, 121, 0, 0, Page::kDeviceId},
    {Page::kDeviceId, Ctl::kCombo, "", 172, 118, 118, 14},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Bootloader Version : "), 94, 147, 0, 0, Page::kBootVersionId},
    {Page::kBootVersionId, Ctl::kDisplay, "", 172, 144, 118, 13},
    {Page::kPlaceId, Ctl::kStatus, "", 94, 159, 196, 9},
    {Page::kHintId, Ctl::kStatus, "", 84, 176, 160, 20},
    {Page::kDetailsId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Details..."), 250, 178, 50, 14},
};
constexpr DialogTemplate kTemplate{Page::kTemplateId, "", 306, 198, kControls};

}  // namespace

const DialogTemplate& CDownloadSub1::Template() { return kTemplate; }

CDownloadSub1::CDownloadSub1(CGuiContext& context) : CNewWizPage(kTemplate), m_context(context) {}

void CDownloadSub1::OnInitDialog() {
  // The item order must match kUsbItem (0) and kTcpIpItem (1), because the index is posted as the
  // link type.
  m_ui.port->addItems({tr("USB"), tr("TCP/IP")});
  m_ui.port->setCurrentIndex(kUsbItem);
  // Connected after the initial selection, so setting USB here does not run OnPortChosen.
  connect(m_ui.port, &QComboBox::currentIndexChanged, this, [this](int index) { OnPortChosen(index); });
  connect(m_ui.reconnect, &QPushButton::clicked, this, [this] { OnReconnect(); });
  ShowComboText(*m_ui.device, tr("DEVICE NOT DETECTED"));
  m_ui.bootVersion->setText(tr("NONE"));
  m_ui.place->setAccessibleName(tr("Unit location"));
  // m_hint exists only from here on, and OnPortChosen and OnEngineMessage dereference it.
  m_hint = new CNoUnitHint(this, m_ui.hint, m_ui.details, m_context.ports);
  Post(UM_REG_DOWNLOAD_PAGE1, Window());
}

void CDownloadSub1::OnPortChosen(int index) {
  // The hint is about the serial scan the user has just left or restarted.
  m_hint->Clear();
  if (index == kTcpIpItem) {
    // TCP/IP is set up through the dialog, so no link type is posted for it.
    m_dialog.Open(m_context, Frame()->EngineWindow(), Window(), *this, false, true);
    return;
  }
  Post(UM_SET_LINK_TYPE, static_cast<WParam>(static_cast<LParam>(index)));
}

void CDownloadSub1::OnReconnect() {
  // Reconnect does nothing unless TCP/IP is the chosen port.
  if (m_ui.port->currentIndex() == kTcpIpItem) {
    m_dialog.Open(m_context, Frame()->EngineWindow(), Window(), *this, false, false);
  }
}

void CDownloadSub1::OnEngineMessage(const Message& msg) {
  switch (msg.id) {
    case UM_DEVICE_NAME:
      m_deviceName = ReplyText(msg.wParam);
      break;
    // The combo shows "device:unit" once the unit name arrives, so UM_DEVICE_NAME must come first:
    // device "A" then unit "B" shows "A:B".
    case UM_UNIT_NAME:
      m_unitName = ReplyText(msg.wParam);
      ShowComboText(*m_ui.device, FromUnit(m_deviceName + ":" + m_unitName));
      break;
    case UM_BOOTLOADER_VERSION:
      m_ui.bootVersion->setText(VersionText(ReplyText(msg.wParam)));
      break;
    case UM_LINK_LOST:
      ShowComboText(*m_ui.device, tr("DISCONNECTED"));
      m_ui.bootVersion->setText(tr("LOST"));
      m_ui.place->SetText(QString());
      break;
    case UM_UNIT_PLACE:
      // A unit has answered with its place, so the no-unit hint no longer applies.
      m_hint->Clear();
      m_ui.place->SetText(PlaceText(ReplyText(msg.wParam)));
      break;
    case UM_NO_UNIT_ANSWERS:
      m_hint->Look();
      break;
    default:
      break;
  }
}

}  // namespace cv::gui
