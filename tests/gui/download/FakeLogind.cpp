#include "FakeLogind.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusConnectionInterface>
#include <atomic>

namespace cv::test {
namespace {

QString UniqueName(const char* role) {
  // Connection names are process-wide in Qt's D-Bus and connectToBus reuses an existing connection
  // by name, so each fake gets fresh names; the atomic counter keeps them distinct across threads.
  static std::atomic<int> counter{0};
  return QStringLiteral("cv-fake-logind-%1-%2").arg(QString::fromLatin1(role)).arg(++counter);
}

}  // namespace

CLogindStandIn::~CLogindStandIn() {
  for (int fd : m_readEnds) ::close(fd);
}

QDBusUnixFileDescriptor CLogindStandIn::Inhibit(const QString& what, const QString&, const QString&,
                                                const QString&) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {};
  // Any write end left open holds the lock, so once the descriptor object has its copy the local
  // end is closed; otherwise the read end could never hang up.
  QDBusUnixFileDescriptor lock(ends[1]);  // keeps its own copy
  ::close(ends[1]);
  std::lock_guard<std::mutex> guard(m_mutex);
  m_readEnds.push_back(ends[0]);
  m_lastWhat = what;
  return lock;
}

int CLogindStandIn::Taken() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  // Read ends are never removed, so this counts every lock ever handed out, held or released.
  return static_cast<int>(m_readEnds.size());
}

bool CLogindStandIn::AnyHeld() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  for (int fd : m_readEnds) {
    pollfd p{fd, POLLIN, 0};
    // Every copy of the write end closed: the read end reports hang-up.
    if (::poll(&p, 1, 0) == 0 || !(p.revents & POLLHUP)) return true;
  }
  return false;
}

QString CLogindStandIn::LastWhat() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_lastWhat;
}

CFakeLogind::CFakeLogind() : m_service(new CLogindStandIn) {
  QObject::connect(&m_thread, &QThread::finished, m_service, &QObject::deleteLater);
  m_daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                  QStringLiteral("--print-address=1")});
  if (!m_daemon.waitForStarted(10000)) {
    m_error = QStringLiteral("dbus-daemon cannot be started");
    return;
  }
  while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
  }
  m_address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
  if (m_address.isEmpty()) {
    m_error = QStringLiteral("dbus-daemon gave no address");
    return;
  }
  // The stand-in answers on a thread of its own: the program's call blocks its own thread.
  m_service->moveToThread(&m_thread);
  m_thread.start();
  m_serviceConnection = UniqueName("service");
  QDBusConnection service = QDBusConnection::connectToBus(m_address, m_serviceConnection);
  if (!service.isConnected() || !service.registerService(QStringLiteral("org.freedesktop.login1")) ||
      !service.registerObject(QStringLiteral("/org/freedesktop/login1"), m_service,
                              QDBusConnection::ExportAllSlots)) {
    m_error = QStringLiteral("cannot serve logind's name on the private bus: ") + service.lastError().message();
    return;
  }
  m_clientConnection = UniqueName("client");
  m_started = QDBusConnection::connectToBus(m_address, m_clientConnection).isConnected();
  if (!m_started) m_error = QStringLiteral("cannot connect to the private bus");
}

CFakeLogind::~CFakeLogind() {
  if (!m_clientConnection.isEmpty()) QDBusConnection::disconnectFromBus(m_clientConnection);
  if (!m_serviceConnection.isEmpty()) {
    QDBusConnection(m_serviceConnection).unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    QDBusConnection::disconnectFromBus(m_serviceConnection);
  }
  if (m_thread.isRunning()) {
    m_thread.quit();
    m_thread.wait();
  } else {
    delete m_service;
  }
  m_daemon.kill();
  m_daemon.waitForFinished(5000);
}

QDBusConnection CFakeLogind::ClientBus() const { return QDBusConnection(m_clientConnection); }

}  // namespace cv::test
