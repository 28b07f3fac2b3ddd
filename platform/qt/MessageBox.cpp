/*
 * Shows a modal information box with only an OK button, titled with the application name and owned
 * by no window.
 */
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QString>

namespace lumaren::platform {

void ShowInformationBox(const std::string& text) {
  QMessageBox::information(nullptr, QCoreApplication::applicationName(), QString::fromStdString(text),
                           QMessageBox::Ok);
}

}  // namespace lumaren::platform
