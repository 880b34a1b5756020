/*
 * Takes and holds a logind sleep-and-idle block lock over D-Bus, either with a blocking call
 * (Acquire) or an asynchronous one (Request). Both paths hand the reply to Take, which keeps its
 * own duplicate of the returned descriptor. m_wanted records whether the lock should still be
 * held, so a Release made while a Request is pending closes the lock as soon as it arrives.
 */
#include "power/SleepInhibitor.h"

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <fcntl.h>
#include <unistd.h>

namespace cv {
namespace {

constexpr int kCallTimeoutMs = 2000;

QDBusMessage InhibitCall(const QString& who, const QString& why) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
  // The Inhibit arguments are what to block, the program, the reason and the block mode.
  call << QStringLiteral("sleep:idle") << who << why << QStringLiteral("block");
  return call;
}

}  // namespace

CSleepInhibitor::CSleepInhibitor() : CSleepInhibitor(QDBusConnection::systemBus()) {}

CSleepInhibitor::CSleepInhibitor(QDBusConnection bus) : m_bus(std::move(bus)) {}

bool CSleepInhibitor::Acquire(const QString& who, const QString& why) {
  m_wanted = true;
  if (Held()) return true;
  m_error.clear();
  if (!m_bus.isConnected()) {
    m_error = QStringLiteral("no system bus");
    return false;
  }
  return Take(m_bus.call(InhibitCall(who, why), QDBus::Block, kCallTimeoutMs));
}

bool CSleepInhibitor::Take(const QDBusMessage& reply) {
  m_error.clear();
  // An error reply, or a reply with no arguments, fails; logind's own error text is kept when it
  // gives one.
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

void CSleepInhibitor::Request(const QString& who, const QString& why, std::function<void(bool held)> done) {
  m_wanted = true;
  if (Held() || m_pending) return;
  m_error.clear();
  if (!m_bus.isConnected()) {
    m_error = QStringLiteral("no system bus");
    if (done) done(false);
    return;
  }
  // The watcher is owned here until its finished handler runs, and a non-null m_pending is what
  // makes a second Request do nothing.
  m_pending = std::make_unique<QDBusPendingCallWatcher>(m_bus.asyncCall(InhibitCall(who, why), kCallTimeoutMs));
  QObject::connect(m_pending.get(), &QDBusPendingCallWatcher::finished, m_pending.get(),
                   [this, done = std::move(done)](QDBusPendingCallWatcher* watcher) {
                     const bool held = Take(watcher->reply());
                     // The watcher goes after this call; the lock stays only if still wanted.
                     m_pending.release()->deleteLater();
                     // A Release during the wait cleared m_wanted, so the lock just taken is given
                     // back at once.
                     if (held && !m_wanted) Release();
                     if (done) done(Held());
                   });
}

void CSleepInhibitor::Release() {
  m_wanted = false;
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

}  // namespace cv
