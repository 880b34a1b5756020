#include "gui/GuiMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>

#include "msg/MessageBox.h"

namespace cv::gui {
namespace {

void ShowBox(const std::string& text) {
  auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Corvane Device Manager"),
                              QString::fromStdString(text), QMessageBox::Ok, QApplication::activeWindow());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setAccessibleName(QString::fromStdString(text));
  box->open();
}

}  // namespace

void InstallGuiMessageBoxHook(std::function<void(const std::string&)> shower) {
  if (!shower) shower = ShowBox;
  SetMessageBoxHook([shower = std::move(shower)](const std::string& text) {
    QMetaObject::invokeMethod(qApp, [shower, text] { shower(text); }, Qt::QueuedConnection);
  });
}

}  // namespace cv::gui
