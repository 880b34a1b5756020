#pragma once
// Reading one URL into a byte buffer over HTTP or HTTPS (libcurl), with the progress of the
// request turned into short status texts for the user.
//
// The fetch blocks; its users run it on a worker thread. Status texts are delivered on that
// thread, so a GUI sink must hand them over to its own thread. Any number of grabbers may run at
// once: each owns its own handle and nothing is shared beyond libcurl's one-time global set-up.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

// Receives every status text (the equivalent of the page's status edit).
using StatusSink = std::function<void(const std::string& text)>;

// The request's progress, numbered as the status texts are known to users.
enum WebGrabStatus : unsigned long {
  kStatusResolvingName = 10,
  kStatusNameResolved = 11,
  kStatusConnectingToServer = 20,
  kStatusConnectedToServer = 21,
  kStatusSendingRequest = 30,
  kStatusRequestSent = 31,
  kStatusReceivingResponse = 40,
  kStatusResponseReceived = 41,
  kStatusClosingConnection = 50,
  kStatusConnectionClosed = 51,
  kStatusHandleCreated = 60,
  kStatusHandleClosing = 70,
  kStatusRequestComplete = 100,
};

class CWebGrabSession {
 public:
  static constexpr std::size_t kMaxStatusLength = 511;

  explicit CWebGrabSession(StatusSink statusWindow = {});

  void SetStatusWindow(StatusSink statusWindow) { m_statusWindow = std::move(statusWindow); }

  // printf-style; the text (cut to 511 characters) is kept and passed to the status window.
  void SetStatus(const char* format, ...) __attribute__((format(printf, 2, 3)));
  const std::string& LastStatus() const { return m_lastStatus; }

  // One progress event of a request. info: the host name for 10 and 11; for 100, a failed
  // request passes its result and error values.
  void OnStatusCallback(unsigned long status, std::string_view info = {},
                        const std::uint32_t* asyncResult = nullptr);

  const char* AgentName() const { return "WebGrab demo"; }

 private:
  StatusSink m_statusWindow;
  std::string m_lastStatus;
};

class CWebGrab {
 public:
  // A stalled server is given this long without a byte before the request is abandoned.
  static constexpr int kDefaultReceiveTimeoutMs = 30000;
  static constexpr int kDefaultConnectTimeoutMs = 15000;
  // Whole request; 0 means no overall limit (the stall guard still applies).
  static constexpr int kDefaultTotalTimeoutMs = 600000;

  CWebGrab();
  ~CWebGrab();
  CWebGrab(const CWebGrab&) = delete;
  CWebGrab& operator=(const CWebGrab&) = delete;

  // True when the request completed: out holds what the server sent, whatever its HTTP status
  // (an error page is returned as data and rejected by the caller's content check). False when
  // the request could not be made, failed, was cut off by a limit or cancelled; ErrorText()
  // says why and the text was shown through the status window.
  bool Fetch(const std::string& url, std::vector<std::uint8_t>& out, StatusSink statusWindow);

  // May be called from any thread; a running or later Fetch gives up (within about a second).
  void Cancel() { m_cancel.store(true, std::memory_order_relaxed); }
  bool Cancelled() const { return m_cancel.load(std::memory_order_relaxed); }

  // Milliseconds without received data after which the request is abandoned; 0 or less keeps
  // the default (a request is never allowed to wait forever).
  void SetReceiveTimeout(int ms) { m_receiveTimeout = ms; }
  void SetConnectTimeout(int ms) { m_connectTimeout = ms; }
  void SetTotalTimeout(int ms) { m_totalTimeout = ms; }
  // Larger answers are abandoned as failed.
  void SetMaxBytes(std::size_t bytes) { m_maxBytes = bytes; }
  // Trusted certificates (PEM) in place of the system's bundle; for a server with its own CA.
  void SetCaFile(std::string path) { m_caFile = std::move(path); }
  // A named proxy; without one, the usual proxy environment variables apply.
  void SetProxy(std::string host, int port);

  const std::string& ErrorText() const { return m_errorText; }
  int StatusCode() const { return m_statusCode; }
  const std::string& RawHeaders() const { return m_rawHeaders; }
  double Rate() const { return m_rate; }
  CWebGrabSession* Session() const { return m_session.get(); }

 private:
  struct Transfer;

  bool CreateSession(StatusSink statusWindow);
  bool Fail(const std::string& text);

  std::unique_ptr<CWebGrabSession> m_session;
  int m_receiveTimeout = kDefaultReceiveTimeoutMs;
  int m_connectTimeout = kDefaultConnectTimeoutMs;
  int m_totalTimeout = kDefaultTotalTimeoutMs;
  std::size_t m_maxBytes;
  std::string m_caFile;
  bool m_useProxy = false;
  std::string m_proxyHost;
  int m_proxyPort = 0;
  std::string m_errorText;
  int m_statusCode = 0;
  std::string m_rawHeaders;
  double m_rate = 0;
  std::atomic<bool> m_cancel{false};
};

}  // namespace cv
