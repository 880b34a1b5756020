/*
 * Declares the control tables of the about box and the support sheet and hands each one to
 * CTemplateDialog; every position and size is in dialog units.
 */
#include "app/SmallDialogs.h"

namespace cv::gui {
namespace {

// Only the OK button has a non-zero id, so it is the only control entered in the control map.
constexpr ControlSpec kAboutControls[] = {
    {0, Ctl::kPicture, ":/art/icon.svg", 11, 17, 20, 20},
    {0, Ctl::kLabel, CAboutDlg::kVersionLine, 40, 10, 144, 8},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Copyright (C) Corvane. All rights reserved."), 39, 26, 163, 8},
    {1, Ctl::kDefaultButton, QT_TRANSLATE_NOOP("Window", "OK"), 213, 7, 50, 16},
};
constexpr DialogTemplate kAboutTemplate{100, QT_TRANSLATE_NOOP("Window", "About Corvane Device Manager"), 270, 54, kAboutControls};

// Two pictures fill most of the sheet; the single button is the only control with an id.
constexpr ControlSpec kSupportControls[] = {
    {0, Ctl::kPicture, ":/art/support-banner.svg", 7, 7, 327, 74},
    {0, Ctl::kFrame, "", 243, 52, 20, 20},
    {0, Ctl::kPicture, ":/art/support-contact.svg", 7, 103, 327, 114},
    {1, Ctl::kDefaultButton, QT_TRANSLATE_NOOP("Window", "Thank You!"), 135, 233, 64, 14},
};
constexpr DialogTemplate kSupportTemplate{171, QT_TRANSLATE_NOOP("Window", "Support - Contact Us"), 341, 255, kSupportControls};

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CTemplateDialog(kAboutTemplate, parent) {}

CSupportDlg::CSupportDlg(QWidget* parent) : CTemplateDialog(kSupportTemplate, parent) {}

}  // namespace cv::gui
