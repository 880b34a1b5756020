// The sleep lock against a private D-Bus daemon on which this test plays logind: the lock is
// asked for with the right arguments, held as the descriptor logind hands out, and given back
// by closing it. With no logind, or no bus at all, the caller is told quickly and goes on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <csignal>
#include <chrono>
#include <functional>
#include <thread>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "power/SleepInhibitor.h"
#include "support/QtApp.h"

namespace cv::test {

// logind's Inhibit as far as the lock needs it: it records the call and hands out the write
// end of a pipe, keeping the read end to see when the lock is given back.
class CFakeLogind : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

 public:
  ~CFakeLogind() override {
    if (readEnd >= 0) ::close(readEnd);
  }

  QString what, who, why, mode;
  int calls = 0;
  int readEnd = -1;
  // A logind that takes its time: the call is kept unanswered until Answer().
  bool holdAnswers = false;
  QDBusMessage held;

  void Answer() {
    QDBusUnixFileDescriptor lock = MakeLock();
    QDBusConnection(QStringLiteral("fake-logind")).send(held.createReply(QVariant::fromValue(lock)));
  }

 public slots:
  QDBusUnixFileDescriptor Inhibit(const QString& w, const QString& o, const QString& y, const QString& m) {
    what = w;
    who = o;
    why = y;
    mode = m;
    ++calls;
    if (holdAnswers) {
      setDelayedReply(true);
      held = message();
      return {};
    }
    return MakeLock();
  }

 private:
  QDBusUnixFileDescriptor MakeLock() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    if (readEnd >= 0) ::close(readEnd);
    readEnd = fds[0];
    QDBusUnixFileDescriptor handed(fds[1]);  // dups it
    ::close(fds[1]);
    return handed;
  }
};

namespace {

// A session-type bus daemon of our own, ended with the test.
class CPrivateBus {
 public:
  CPrivateBus() {
    int out[2];
    if (pipe(out) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr);
      _exit(127);
    }
    ::close(out[1]);
    char line[512] = {};
    FILE* f = fdopen(out[0], "r");
    if (f && std::fgets(line, sizeof line, f)) m_address = QString::fromUtf8(line).trimmed();
    if (f) std::fclose(f);
  }
  ~CPrivateBus() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  const QString& Address() const { return m_address; }

 private:
  pid_t m_pid = -1;
  QString m_address;
};

// True when nothing holds the pipe's write end any more.
bool Released(int readEnd) {
  pollfd p{readEnd, POLLIN, 0};
  if (poll(&p, 1, 2000) != 1) return false;
  char byte;
  return ::read(readEnd, &byte, 1) == 0;
}

TEST(SleepInhibitor, HoldsLogindsLockUntilReleased) {
  QtApp();
  CPrivateBus bus;
  ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start";
  QDBusConnection service = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("fake-logind"));
  ASSERT_TRUE(service.isConnected());
  CFakeLogind logind;
  ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.login1")));
  ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                     QDBusConnection::ExportAllSlots));
  QDBusConnection client = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("client"));

  // The fake answers on this thread's event loop, so the blocking call runs on another one.
  bool held = false;
  {
    CSleepInhibitor lock(client);
    std::thread caller([&] { held = lock.Acquire(QStringLiteral("cvmanager"), QStringLiteral("Firmware update")); });
    // The answer leaves when the slot returns, inside this processEvents.
    for (int i = 0; i < 2000 && logind.calls == 0; ++i) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    caller.join();
    EXPECT_TRUE(held) << lock.LastError().toStdString();
    EXPECT_TRUE(lock.Held());
    EXPECT_EQ(logind.what, "sleep:idle");
    EXPECT_EQ(logind.who, "cvmanager");
    EXPECT_EQ(logind.why, "Firmware update");
    EXPECT_EQ(logind.mode, "block");
    EXPECT_TRUE(lock.Acquire(QStringLiteral("cvmanager"), QStringLiteral("again")));
    EXPECT_EQ(logind.calls, 1) << "a held lock is not asked for twice";
    pollfd p{logind.readEnd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "the lock must still be held";
    lock.Release();
    EXPECT_FALSE(lock.Held());
    EXPECT_TRUE(Released(logind.readEnd));
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("client"));
  QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
}

TEST(SleepInhibitor, ARequestNeverWaitsForLogindAndALateLockIsGivenBackIfNoLongerWanted) {
  QtApp();
  CPrivateBus bus;
  ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start";
  QDBusConnection service = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("fake-logind"));
  CFakeLogind logind;
  logind.holdAnswers = true;
  ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.login1")));
  ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                     QDBusConnection::ExportAllSlots));
  QDBusConnection client = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("client"));
  const auto spin = [](const std::function<bool()>& until) {
    for (int i = 0; i < 2000 && !until(); ++i) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return until();
  };
  {
    // Everything here runs on one thread: a request that waited for the answer would never
    // return, since logind answers only when this thread says so.
    CSleepInhibitor lock(client);
    int told = 0;
    bool toldHeld = false;
    lock.Request(QStringLiteral("cvmanager"), QStringLiteral("Firmware update"), [&](bool held) {
      ++told;
      toldHeld = held;
    });
    ASSERT_TRUE(spin([&] { return logind.calls == 1; }));
    EXPECT_FALSE(lock.Held()) << "logind has not answered yet";
    lock.Request(QStringLiteral("cvmanager"), QStringLiteral("again"));
    logind.Answer();
    ASSERT_TRUE(spin([&] { return told == 1; }));
    EXPECT_TRUE(toldHeld);
    EXPECT_TRUE(lock.Held());
    EXPECT_EQ(logind.calls, 1) << "a request on its way is not made twice";

    lock.Release();
    // logind's answer, which carries a copy of the lock too, goes once the event loop turns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Released(logind.readEnd));
    // Given back before logind answers: the lock that comes is let go at once.
    int toldLate = 0;
    lock.Request(QStringLiteral("cvmanager"), QStringLiteral("Firmware update"), [&](bool) { ++toldLate; });
    ASSERT_TRUE(spin([&] { return logind.calls == 2; }));
    lock.Release();
    logind.Answer();
    ASSERT_TRUE(spin([&] { return toldLate == 1; }));
    EXPECT_FALSE(lock.Held());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Released(logind.readEnd));
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("client"));
  QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
}

TEST(SleepInhibitor, GoesOnWithoutLogindOrWithoutABus) {
  QtApp();
  CPrivateBus bus;
  ASSERT_FALSE(bus.Address().isEmpty());
  {
    CSleepInhibitor lock(QDBusConnection::connectToBus(bus.Address(), QStringLiteral("no-logind")));
    EXPECT_FALSE(lock.Acquire(QStringLiteral("cvmanager"), QStringLiteral("Firmware update")));
    EXPECT_FALSE(lock.Held());
    EXPECT_FALSE(lock.LastError().isEmpty());
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("no-logind"));
  {
    CSleepInhibitor lock(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                       QStringLiteral("no-bus")));
    EXPECT_FALSE(lock.Acquire(QStringLiteral("cvmanager"), QStringLiteral("Firmware update")));
    EXPECT_EQ(lock.LastError(), "no system bus");
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

}  // namespace
}  // namespace cv::test

#include "test_sleep_inhibitor.moc"
