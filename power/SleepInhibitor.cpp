#include "power/SleepInhibitor.h"

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <fcntl.h>
#include <unistd.h>

namespace cv {
namespace {

constexpr int kCallTimeoutMs = 2000;

}  // namespace

CSleepInhibitor::CSleepInhibitor() : CSleepInhibitor(QDBusConnection::systemBus()) {}

CSleepInhibitor::CSleepInhibitor(QDBusConnection bus) : m_bus(std::move(bus)) {}

bool CSleepInhibitor::Acquire(const QString& who, const QString& why) {
  if (Held()) return true;
  m_error.clear();
  if (!m_bus.isConnected()) {
    m_error = QStringLiteral("no system bus");
    return false;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
  call << QStringLiteral("sleep:idle") << who << why << QStringLiteral("block");
  const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    m_error = reply.errorMessage().isEmpty() ? QStringLiteral("no answer from logind") : reply.errorMessage();
    return false;
  }
  const auto fd = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().first());
  if (!fd.isValid()) {
    m_error = QStringLiteral("logind gave no lock");
    return false;
  }
  // The message's descriptor closes with it; the lock lives as long as our own copy.
  m_fd = fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
  if (m_fd < 0) m_error = QStringLiteral("cannot keep the lock");
  return Held();
}

void CSleepInhibitor::Release() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

}  // namespace cv
