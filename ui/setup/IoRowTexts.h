#pragma once
// Texts shared by the tabs that show one row per I/O port: the row labels, the level text of a
// voltage held in tenths of a volt, and the names screen readers give each row's controls.
#include <QCoreApplication>
#include <QString>

namespace cv::gui {

inline constexpr int kIoRows = 8;

inline constexpr const char* kIoRowLabels[kIoRows] = {
    QT_TRANSLATE_NOOP("Window", "I/O 1 : "), QT_TRANSLATE_NOOP("Window", "I/O 2 : "),
    QT_TRANSLATE_NOOP("Window", "I/O 3 : "), QT_TRANSLATE_NOOP("Window", "I/O 4 : "),
    QT_TRANSLATE_NOOP("Window", "I/O 5 : "), QT_TRANSLATE_NOOP("Window", "I/O 6 : "),
    QT_TRANSLATE_NOOP("Window", "I/O 7 : "), QT_TRANSLATE_NOOP("Window", "I/O 8 : ")};

// "+%1.1f" of the level in volts: 50 -> "+5.0", 120 -> "+12.0", 33 -> "+3.3".
inline QString LevelText(int level) { return QString::asprintf("+%1.1f", level / 10.0); }

// The accessible name of a per-row control: "I/O 3 Set", "I/O 3 level".
inline QString IoRowName(int channel, const QString& role) {
  return QCoreApplication::translate("IoRow", "I/O %1 %2").arg(channel + 1).arg(role);
}

}  // namespace cv::gui
