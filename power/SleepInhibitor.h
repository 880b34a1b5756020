#pragma once
// Keeps the computer from suspending or idling into sleep while a firmware transfer runs: a
// "sleep:idle" block lock taken from logind over the system D-Bus, held as a file descriptor
// and released by closing it. Where no logind answers (no system bus, a container, CI), Acquire
// fails quietly and the caller goes on without the lock.
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QString>
#include <functional>
#include <memory>

namespace cv {

class CSleepInhibitor {
 public:
  // The system bus; tests give a private bus that plays logind.
  CSleepInhibitor();
  explicit CSleepInhibitor(QDBusConnection bus);
  ~CSleepInhibitor() { Release(); }
  CSleepInhibitor(const CSleepInhibitor&) = delete;
  CSleepInhibitor& operator=(const CSleepInhibitor&) = delete;

  // Takes the lock, naming the program and why; true when held (also when held already).
  // Bounded by a short D-Bus time-out, so a dead bus never freezes the caller.
  bool Acquire(const QString& who, const QString& why);
  // Asks for the lock without waiting for logind: the lock is held once logind answers, on the
  // event loop of this thread (done, if given, is told then whether it is held). A Release()
  // before the answer gives the lock back the moment it arrives; a second request while one is
  // on its way or the lock is held does nothing.
  void Request(const QString& who, const QString& why, std::function<void(bool held)> done = {});
  // Gives the lock back (or one still on its way, when it comes); safe when not held.
  void Release();
  bool Held() const { return m_fd >= 0; }
  // Why the last Acquire failed, for a trace; empty after a success.
  const QString& LastError() const { return m_error; }

 private:
  // Keeps the lock a reply hands out, or says why not; true when held.
  bool Take(const QDBusMessage& reply);

  QDBusConnection m_bus;
  std::unique_ptr<QDBusPendingCallWatcher> m_pending;
  bool m_wanted = false;
  int m_fd = -1;
  QString m_error;
};

}  // namespace cv
