#pragma once
// "Save support log..." on a wizard page: an item of the page's context menu (and of a text
// control's own menu, after its standard items) that asks where to save the frame's support log
// and writes it there. Nothing is written unless the user chooses a file.
#include <QCoreApplication>
#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <functional>
#include <string>

#include "msg/MessageBox.h"
#include "protocol/SupportLog.h"

namespace cv::gui {

inline constexpr const char* kSaveSupportLogText = QT_TRANSLATE_NOOP("SupportLogMenu", "Save support log...");

// Opens the save dialog (window-modal, through open()); the log is saved when a file is chosen.
inline void AskAndSaveSupportLog(QWidget* parent, const std::function<CSupportLog*()>& log) {
  auto* dialog = new QFileDialog(parent, QCoreApplication::translate("SupportLogMenu", "Save support log"), QString(),
                                 QCoreApplication::translate("SupportLogMenu", "Text files (*.txt);;All files (*)"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setDefaultSuffix(QStringLiteral("txt"));
  dialog->selectFile(QStringLiteral("corvane-support-log.txt"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QFileDialog::fileSelected, parent, [log](const QString& file) {
    CSupportLog* recorder = log();
    if (!recorder) return;
    std::string error;
    if (!recorder->SaveTo(file.toStdString(), error)) ShowMessageBox("Cannot save the support log: " + error);
  });
  dialog->open();
}

// Adds the item to page's context menu, and to text's own menu when given.
inline void AddSupportLogMenu(QWidget* page, std::function<CSupportLog*()> log, QPlainTextEdit* text = nullptr) {
  auto* action = new QAction(QCoreApplication::translate("SupportLogMenu", kSaveSupportLogText), page);
  QObject::connect(action, &QAction::triggered, page, [page, log] { AskAndSaveSupportLog(page, log); });
  page->addAction(action);
  page->setContextMenuPolicy(Qt::ActionsContextMenu);
  if (!text) return;
  text->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(text, &QWidget::customContextMenuRequested, text, [text, action](const QPoint& at) {
    QMenu* menu = text->createStandardContextMenu(at);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    menu->addAction(action);
    menu->popup(text->viewport()->mapToGlobal(at));
  });
}

}  // namespace cv::gui
