#pragma once
// A private D-Bus daemon with a stand-in for logind's Inhibit call, so a test can see whether
// the program holds a sleep lock: each lock handed out is the write end of a pipe, and the lock
// is held as long as that end is open anywhere (the program releases it by closing its copy).
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QThread>
#include <mutex>
#include <vector>

namespace cv::test {

class CLogindStandIn : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

 public:
  ~CLogindStandIn() override;
  // Locks handed out so far, and whether any of them is still held.
  int Taken() const;
  bool AnyHeld() const;
  QString LastWhat() const;

 public slots:
  QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode);

 private:
  mutable std::mutex m_mutex;
  std::vector<int> m_readEnds;
  QString m_lastWhat;
};

class CFakeLogind {
 public:
  CFakeLogind();
  ~CFakeLogind();
  CFakeLogind(const CFakeLogind&) = delete;
  CFakeLogind& operator=(const CFakeLogind&) = delete;

  // False (with Error()) when the daemon could not be started or the name not taken.
  bool Started() const { return m_started; }
  const QString& Error() const { return m_error; }
  // A connection for the program under test, or the address for a child process's system bus.
  QDBusConnection ClientBus() const;
  const QString& Address() const { return m_address; }

  int Taken() const { return m_service->Taken(); }
  bool AnyHeld() const { return m_service->AnyHeld(); }
  QString LastWhat() const { return m_service->LastWhat(); }

 private:
  QProcess m_daemon;
  QString m_address;
  QString m_serviceConnection;
  QString m_clientConnection;
  QThread m_thread;
  CLogindStandIn* m_service;  // lives on m_thread, deleted as it finishes
  bool m_started = false;
  QString m_error;
};

}  // namespace cv::test
