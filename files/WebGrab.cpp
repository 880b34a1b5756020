/*
 * Performs one blocking HTTP or HTTPS GET with libcurl and turns libcurl's callbacks into numbered
 * progress events, which CWebGrabSession turns into status texts. Fetch checks the address, fills
 * a Transfer on its stack with pointers to the grabber, the session and the output vector, and
 * registers that one Transfer with every callback. While curl_easy_perform runs, the callbacks
 * update it along with the grabber's headers and rate. After the handle is destroyed, Fetch picks
 * one failure text from the flags the callbacks left, in a fixed order, or reports completion.
 */
#include "files/WebGrab.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "files/CurlUrl.h"
#include "files/FirmwareFile.h"

namespace cv {
namespace {

// call_once makes curl_global_init run a single time, however many grabbers are built and on
// whatever threads.
void GlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Lets unique_ptr release the easy handle with curl_easy_cleanup on each return from Fetch.
struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};


}  // namespace

// ---------------------------------------------------------------------------------------------

CWebGrabSession::CWebGrabSession(StatusSink statusWindow)
    : m_statusWindow(std::move(statusWindow)) {}

void CWebGrabSession::SetStatus(const char* format, ...) {
  // vsnprintf truncates at kMaxStatusLength characters and terminates the text, so a long host
  // name gives a cut text.
  char text[kMaxStatusLength + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // Stored before the sink runs, so LastStatus already holds the text the sink receives.
  m_lastStatus = text;
  if (m_statusWindow) {
    m_statusWindow(m_lastStatus);
  }
}

void CWebGrabSession::OnStatusCallback(unsigned long status, std::string_view info,
                                       const std::uint32_t* asyncResult) {
  const std::string infoText(info);
  switch (status) {
    case kStatusResolvingName:
      SetStatus("Resolving name for %s", infoText.c_str());
      break;
    case kStatusNameResolved:
      SetStatus("Resolved name for %s", infoText.c_str());
      break;
    case kStatusConnectingToServer:
      SetStatus("Connecting to socket address ");
      break;
    case kStatusConnectedToServer:
      SetStatus("Connected to socket address");
      break;
    case kStatusSendingRequest:
      SetStatus("Sending request...");
      break;
    case kStatusRequestSent:
      SetStatus("Request sent");
      break;
    // Codes 40 and 70 leave the current text in place, while 60 sets it to empty.
    case kStatusReceivingResponse:
    case kStatusHandleClosing:
      break;
    case kStatusResponseReceived:
      SetStatus("Response received");
      break;
    case kStatusClosingConnection:
      SetStatus("Closing the connection to the server");
      break;
    case kStatusConnectionClosed:
      SetStatus("Connection to the server closed");
      break;
    case kStatusHandleCreated:
      SetStatus("%s", "");
      break;
    case kStatusRequestComplete:
      // Fetch passes {0, the CURLcode}, so code 7 shows as dwResult = 00000000, dwError =
      // 00000007.
      if (asyncResult) {
        SetStatus("Request complete, dwResult = %8.8X, dwError = %8.8X", asyncResult[0],
                  asyncResult[1]);
      } else {
        SetStatus("Request complete");
      }
      break;
    default:
      SetStatus("Unknown status: %d", static_cast<int>(status));
      break;
  }
}

// ---------------------------------------------------------------------------------------------

// Everything libcurl's callbacks need for one request.
struct CWebGrab::Transfer {
  CWebGrab* grab = nullptr;
  CWebGrabSession* session = nullptr;
  // The caller's vector; OnData appends to it, and Fetch clears it on failure.
  std::vector<std::uint8_t>* out = nullptr;
  std::chrono::steady_clock::time_point start;
  std::string host;
  // Set by the first socket opened, so "name resolved" is reported once even when several
  // addresses are tried.
  bool resolved = false;
  bool tooLarge = false;
  bool stalled = false;
  bool inHeaders = false;
  // The stall clock runs from the moment the request goes out; the connect time-out covers the
  // time before.
  bool requestOut = false;
  // All header bytes received so far, added into the progress count so that arriving headers also
  // count as activity.
  std::size_t headerBytes = 0;
  // -1 never equals a real count, so the first progress call after the request goes out starts the
  // stall clock.
  curl_off_t lastCount = -1;
  std::chrono::steady_clock::time_point lastActivity;
  std::chrono::milliseconds stallLimit{0};

  // The whole chunk is refused, before anything is appended, when it would take the buffer past
  // m_maxBytes. The rate divides by elapsed seconds rounded to a whole number: 307200 bytes after
  // 2.4 s gives 300 KB over 2 s, which is 150.0 Kb/s. Under half a second, only the byte count is
  // shown.
  static size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->out->size() + n > t->grab->m_maxBytes) {
      t->tooLarge = true;
      return 0;  // makes libcurl abandon the transfer
    }
    t->out->insert(t->out->end(), data, data + n);
    const auto total = static_cast<int>(t->out->size());
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t->start).count();
    const long seconds = std::lround(elapsed);
    if (seconds > 0) {
      t->grab->m_rate = t->out->size() / 1024.0 / static_cast<double>(seconds);
      t->session->SetStatus("Read %d bytes (%0.1f Kb/s)", total, t->grab->m_rate);
    } else {
      t->session->SetStatus("Read %d bytes", total);
    }
    return n;
  }

  // Each header line is appended to m_rawHeaders, and a blank line ends one response's block, so
  // after redirects only the last response's headers remain.
  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const std::string_view line(data, n);
    if (!t->inHeaders) {
      // A new response (the first, or the one after a redirect): its headers are the ones kept.
      t->inHeaders = true;
      t->grab->m_rawHeaders.clear();
      t->session->OnStatusCallback(kStatusReceivingResponse);
    }
    t->headerBytes += n;
    t->grab->m_rawHeaders.append(line);
    if (line == "\r\n" || line == "\n") {
      t->inHeaders = false;
      t->session->OnStatusCallback(kStatusResponseReceived);
    }
    return n;
  }

  // libcurl resolves the name before it opens a socket, so the first socket also serves as the
  // resolved event; each attempt reports connecting. SOCK_CLOEXEC keeps the socket out of child
  // processes.
  static curl_socket_t OnOpenSocket(void* user, curlsocktype, struct curl_sockaddr* address) {
    auto* t = static_cast<Transfer*>(user);
    if (!t->resolved) {
      t->resolved = true;
      t->session->OnStatusCallback(kStatusNameResolved, t->host);
    }
    t->session->OnStatusCallback(kStatusConnectingToServer);
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  }

  static int OnCloseSocket(void* user, curl_socket_t socket) {
    auto* t = static_cast<Transfer*>(user);
    t->session->OnStatusCallback(kStatusClosingConnection);
    const int result = ::close(socket);
    t->session->OnStatusCallback(kStatusConnectionClosed);
    return result;
  }

  // Called once the connection (and its TLS handshake) is up, just before the request goes out.
  static int OnConnected(void* user, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(user);
    t->session->OnStatusCallback(kStatusConnectedToServer);
    t->session->OnStatusCallback(kStatusSendingRequest);
    t->requestOut = true;
    // Resetting here restarts the stall clock each time this runs.
    t->lastCount = -1;
    return CURL_PREREQFUNC_OK;
  }

  static int OnDebug(CURL*, curl_infotype type, char*, size_t, void* user) {
    auto* t = static_cast<Transfer*>(user);
    // libcurl calls the debug function only while CURLOPT_VERBOSE is on; CURLINFO_HEADER_OUT marks
    // the request headers as sent.
    if (type == CURLINFO_HEADER_OUT) {
      t->session->OnStatusCallback(kStatusRequestSent);
    }
    return 0;
  }

  // Called at least once a second, also while nothing arrives: the place to give up on a
  // cancel or a server that went silent. (libcurl's own low-speed guard stays as a backstop; it
  // only reacts after whole seconds of averaging.)
  static int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t,
                        curl_off_t uploaded) {
    auto* t = static_cast<Transfer*>(user);
    // A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, the same code a stall
    // gives, so Fetch tells the two apart by the stalled flag.
    if (t->grab->Cancelled()) {
      return 1;
    }
    if (!t->requestOut) {
      return 0;
    }
    const auto now = std::chrono::steady_clock::now();
    // Any change in downloaded, uploaded or header bytes counts as activity. With the default
    // 30000 ms limit, progress calls that see the same count for 30 s mark the transfer stalled
    // and abort it.
    const curl_off_t count = downloaded + uploaded + static_cast<curl_off_t>(t->headerBytes);
    if (count != t->lastCount) {
      t->lastCount = count;
      t->lastActivity = now;
    } else if (now - t->lastActivity >= t->stallLimit) {
      t->stalled = true;
      return 1;
    }
    return 0;
  }
};

CWebGrab::CWebGrab() : m_maxBytes(kMaxFirmwareFileSize) { GlobalInitOnce(); }

CWebGrab::~CWebGrab() = default;

void CWebGrab::SetProxy(std::string host, int port) {
  m_useProxy = !host.empty();
  m_proxyHost = std::move(host);
  m_proxyPort = port;
}

bool CWebGrab::CreateSession(StatusSink statusWindow) {
  m_session = std::make_unique<CWebGrabSession>(std::move(statusWindow));
  return m_session != nullptr;
}

// Returns false so that failure paths can end with return Fail(...); the text is kept for
// ErrorText and also shown.
bool CWebGrab::Fail(const std::string& text) {
  m_errorText = text;
  if (m_session) {
    m_session->SetStatus("%s", text.c_str());
  }
  return false;
}

bool CWebGrab::Fetch(const std::string& url, std::vector<std::uint8_t>& out,
                     StatusSink statusWindow) {
  // Clears the previous call's results; the cancel flag is not cleared, so a Cancel made before
  // this call still stops it.
  m_errorText.clear();
  m_statusCode = 0;
  m_rawHeaders.clear();
  out.clear();
  // The session is made on the first call and reused after that; each call replaces its sink with
  // the one passed in.
  if (!m_session && !CreateSession(statusWindow)) {
    return false;
  }
  m_session->SetStatusWindow(std::move(statusWindow));

  // Only http and https, and https unless the address itself says http.
  CurlUrl parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return Fail("Invalid address: " + url);
  }
  const std::string scheme = CurlUrlPart(parsed.get(), CURLUPART_SCHEME);
  if (scheme != "http" && scheme != "https") {
    return Fail("Unsupported address (only http and https): " + url);
  }

  Transfer transfer;
  transfer.grab = this;
  transfer.session = m_session.get();
  transfer.out = &out;
  transfer.host = CurlUrlPart(parsed.get(), CURLUPART_HOST);

  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) {
    return Fail("Cannot start a download");
  }
  CURL* h = easy.get();
  char errorBuffer[CURL_ERROR_SIZE] = {};
  const int receiveTimeout = m_receiveTimeout > 0 ? m_receiveTimeout : kDefaultReceiveTimeoutMs;
  transfer.stallLimit = std::chrono::milliseconds(receiveTimeout);
  // libcurl's low-speed guard is set one whole second past the rounded-up stall limit, so the
  // finer OnProgress check fires first: 30000 ms gives 31 s, and 1 ms gives 2 s.
  const long stallSeconds = std::max(1L, static_cast<long>((receiveTimeout + 999) / 1000) + 1);

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, m_session->AgentName());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  // A redirect may never take an https request down to plain http.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, scheme == "https" ? "https" : "http,https");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!m_caFile.empty()) {
    curl_easy_setopt(h, CURLOPT_CAINFO, m_caFile.c_str());
  }
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(m_connectTimeout > 0 ? m_connectTimeout
                                                          : kDefaultConnectTimeoutMs));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, stallSeconds);
  // A negative total time-out becomes 0, which libcurl treats as no limit.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(0, m_totalTimeout)));
  // Lets libcurl refuse an answer whose announced size is already too large; OnData catches bodies
  // whose size is not announced.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_maxBytes));
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  if (m_useProxy) {
    const std::string proxy = m_proxyHost + ":" + std::to_string(m_proxyPort);
    curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
  }

  // Every callback gets the same Transfer, which lives in this stack frame and so outlives
  // curl_easy_perform.
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::OnData);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &Transfer::OnOpenSocket);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, &Transfer::OnCloseSocket);
  curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &Transfer::OnConnected);
  curl_easy_setopt(h, CURLOPT_PREREQDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &Transfer::OnDebug);
  curl_easy_setopt(h, CURLOPT_DEBUGDATA, &transfer);
  // Required for OnDebug to be called at all.
  curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

  m_session->OnStatusCallback(kStatusHandleCreated);
  m_session->OnStatusCallback(kStatusResolvingName, transfer.host);
  transfer.start = std::chrono::steady_clock::now();
  // A cancel already set skips the request entirely and is reported as an abort.
  const CURLcode code = Cancelled() ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(h);

  long httpStatus = 0;
  // The code of the last response received, or 0 when none arrived.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &httpStatus);
  m_statusCode = static_cast<int>(httpStatus);
  // Closing here, before the last texts, so that no callback runs after Fetch has reported.
  m_session->OnStatusCallback(kStatusHandleClosing);
  easy.reset();

  if (code != CURLE_OK) {
    const std::uint32_t result[2] = {0, static_cast<std::uint32_t>(code)};
    m_session->OnStatusCallback(kStatusRequestComplete, {}, result);
    out.clear();
    // Checked first because an oversize chunk ends the transfer as a write error, not as an abort.
    // A stall is checked before a plain cancel because both arrive as CURLE_ABORTED_BY_CALLBACK.
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      return Fail("The server sent more than " + std::to_string(m_maxBytes) + " bytes");
    }
    if (transfer.stalled) {
      return Fail("The server sent nothing for " + std::to_string(receiveTimeout) + " ms");
    }
    if (code == CURLE_ABORTED_BY_CALLBACK) {
      return Fail("Download cancelled");
    }
    // The error buffer holds libcurl's more specific text when it wrote one; otherwise the generic
    // text for the code is used.
    return Fail(errorBuffer[0] != '\0' ? std::string(errorBuffer) : curl_easy_strerror(code));
  }
  m_session->OnStatusCallback(kStatusRequestComplete);
  m_session->SetStatus("%s", "");
  return true;
}

}  // namespace cv
