/*
 * Runs FetchFirmware with CWebGrab against loopback servers: a plain HTTP server whose handler
 * answers each request path with a canned reply, and a TLS server that serves files from a
 * directory. The tests check the downloaded image and header, the ordered status texts sent to a
 * sink, the result text chosen for each kind of refusal or failure, receive timeouts, cancellation
 * from another thread, several grabbers at once, and certificate checks. The fixture clears proxy
 * variables and sets timeouts before each test; cases that change limits build their own CWebGrab.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>

#include "files/FirmwareBytes.h"
#include "files/FirmwareFetch.h"
#include "files/LoopbackHttpServer.h"
#include "files/TempDir.h"
#include "files/TlsTestServer.h"
#include "support/TextLog.h"

namespace cv {
namespace {

using test::CannedReply;
using test::CLoopbackHttpServer;
using test::HttpResponse;

// The tests take the first two entries of the model table to be these two models; kCV3200.path is
// the request path the server expects.
const FirmwareModel& kCV3100 = kFirmwareModels[0];
const FirmwareModel& kCV3200 = kFirmwareModels[1];

// Status texts arrive on the fetching thread; the log keeps them for the test's thread.
using StatusLog = test::CTextLog;

class WebGrabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A proxy from the environment would take loopback requests elsewhere.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                             "all_proxy", "ALL_PROXY"}) {
      ::unsetenv(name);
    }
    // Short limits so that nothing can hang a test, yet loose enough for a loaded machine; the
    // stall test sets its own.
    m_grab.SetReceiveTimeout(5000);
    m_grab.SetConnectTimeout(5000);
    m_grab.SetTotalTimeout(30000);
  }

  CWebGrab m_grab;
  StatusLog m_status;
};

TEST_F(WebGrabTest, FetchesTheModelsFileAndReportsEachStep) {
  const auto file = test::FirmwareBytes("ZN-CV3200", 5000);
  CLoopbackHttpServer server([&](const std::string& path) {
    // Only the model's exact path gets the file; any other path gets 404, so a wrong request path
    // fails the fetch.
    return CannedReply{path == kCV3200.path ? HttpResponse(200, test::AsString(file))
                                            : HttpResponse(404, "no")};
  });

  const FirmwareDownload d = FetchFirmware(m_grab, server.Url(), kCV3200, m_status.Sink());

  ASSERT_TRUE(d.Successful()) << d.detail;
  EXPECT_EQ("Download Successful", d.resultText);
  EXPECT_EQ(server.Url() + "/downloads/zn-CV3200/ZN-CV3200.znf", d.url);
  EXPECT_EQ(test::PatternImage(5000), d.image.bytes);
  EXPECT_EQ("2.10", d.header.Version());
  EXPECT_EQ(std::vector<std::string>{std::string(kCV3200.path)}, server.Paths());
  EXPECT_EQ(200, m_grab.StatusCode());
  // The 5296-byte body is 296 bytes longer than the 5000-byte pattern that d.image.bytes must
  // equal, so the fetch hands back the image apart from the rest of the file.
  EXPECT_NE(std::string::npos, m_grab.RawHeaders().find("Content-Length: 5296"));

  // The steps in their order (reads may repeat in between); the last text is empty.
  const std::vector<std::string> steps = {
      "",
      "Resolving name for 127.0.0.1",
      "Resolved name for 127.0.0.1",
      "Connecting to socket address ",
      "Connected to socket address",
      "Sending request...",
      "Request sent",
      "Response received",
      "Read 5296 bytes",
      "Closing the connection to the server",
      "Connection to the server closed",
      "Request complete",
      "",
  };
  const auto texts = m_status.Texts();
  auto at = texts.begin();
  for (const std::string& step : steps) {
    // rfind(step, 0) == 0 is a prefix test, and each search starts after the previous match, so
    // the steps must appear in this order with other texts allowed between them; an empty step
    // matches any text.
    at = std::find_if(at, texts.end(), [&](const std::string& t) { return t.rfind(step, 0) == 0; });
    ASSERT_NE(texts.end(), at) << "missing or out of order: \"" << step << "\"";
    ++at;
  }
  EXPECT_EQ("", texts.back());
}

TEST_F(WebGrabTest, AnswersThatAreNotTheFirmwareAreRefused) {
  const std::string html = "<html><body>Not here</body></html>";
  struct Case {
    const char* name;
    std::string reply;
    std::size_t maxBytes;
    const char* resultText;
  };
  // Replies whose content is wrong give "The file was not found", while a transfer cut short or
  // over the byte limit gives "Download Unsuccessful"; a maxBytes of 0 leaves the grabber's limit
  // unset.
  const Case cases[] = {
      {"404 page", HttpResponse(404, html, "text/html"), 0, "The file was not found"},
      {"200 with html", HttpResponse(200, html, "text/html"), 0, "The file was not found"},
      {"file shorter than announced",
       HttpResponse(200, test::AsString(test::FirmwareBytes("ZN-CV3200", 1000, 500))), 0,
       "The file was not found"},
      {"other model's file", HttpResponse(200, test::AsString(test::FirmwareBytes("ZN-CV3100", 64))),
       0, "The file was not found"},
      {"connection closed early",
       HttpResponse(200, test::AsString(test::FirmwareBytes("ZN-CV3200", 400))).substr(0, 300), 0,
       "Download Unsuccessful"},
      {"larger than allowed",
       HttpResponse(200, test::AsString(test::FirmwareBytes("ZN-CV3200", 4000))), 2000,
       "Download Unsuccessful"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLoopbackHttpServer server([&](const std::string&) { return CannedReply{c.reply}; });
    CWebGrab grab;
    grab.SetReceiveTimeout(5000);
    if (c.maxBytes) {
      grab.SetMaxBytes(c.maxBytes);
    }
    const FirmwareDownload d = FetchFirmware(grab, server.Url(), kCV3200, {});
    EXPECT_EQ(c.resultText, d.resultText) << d.detail;
    EXPECT_FALSE(d.detail.empty());
    EXPECT_TRUE(d.image.Empty());
    if (c.reply.starts_with("HTTP/1.1 404")) {
      EXPECT_EQ(d.detail, "the server answered HTTP 404");
    }
  }
}

TEST_F(WebGrabTest, StalledServerRunsIntoTheReceiveTimeout) {
  const auto file = test::AsString(test::FirmwareBytes("ZN-CV3200", 1000));
  const std::string cases[] = {
      "",                                               // never answers
      HttpResponse(200, file).substr(0, 600),           // stops in the middle of the body
  };
  // 300 ms overrides the fixture's 5000 so each case fails fast; the timeout text must also be the
  // last status text.
  m_grab.SetReceiveTimeout(300);
  for (const std::string& sent : cases) {
    SCOPED_TRACE(sent.size());
    CLoopbackHttpServer server([&](const std::string&) { return CannedReply{sent, true}; });
    const FirmwareDownload d = FetchFirmware(m_grab, server.Url(), kCV3200, m_status.Sink());
    EXPECT_EQ("Download Unsuccessful", d.resultText);
    EXPECT_EQ("The server sent nothing for 300 ms", m_grab.ErrorText());
    EXPECT_EQ(m_grab.ErrorText(), m_status.Texts().back());
  }
}

TEST_F(WebGrabTest, NoServerListeningIsUnsuccessful) {
  // A loopback port with no listener, so the fetch cannot connect.
  const std::string url = "http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort());
  const FirmwareDownload d = FetchFirmware(m_grab, url, kCV3100, m_status.Sink());
  EXPECT_EQ("Download Unsuccessful", d.resultText);
  EXPECT_FALSE(m_grab.ErrorText().empty());
}

TEST_F(WebGrabTest, CancelFromAnotherThreadStopsAWaitingFetch) {
  CLoopbackHttpServer server([](const std::string&) { return CannedReply{"", true}; });
  m_grab.SetReceiveTimeout(120000);  // only the cancel can end this one
  std::thread canceller([&] {
    // Waiting until the server holds the request makes the cancel hit a fetch that is already
    // waiting for the reply.
    server.WaitForRequests(1);
    m_grab.Cancel();
  });
  const FirmwareDownload d = FetchFirmware(m_grab, server.Url(), kCV3100, {});
  canceller.join();
  EXPECT_EQ("Download Unsuccessful", d.resultText);
  EXPECT_EQ("Download cancelled", m_grab.ErrorText());
}

TEST_F(WebGrabTest, GrabbersRunSideBySide) {
  const auto file = test::FirmwareBytes("ZN-CV3100", 3000);
  CLoopbackHttpServer server(
      [&](const std::string&) { return CannedReply{HttpResponse(200, test::AsString(file))}; });
  FirmwareDownload results[3];
  std::vector<std::thread> threads;
  // Each thread builds its own CWebGrab and writes only its own element of results, which is read
  // only after every join.
  for (FirmwareDownload& result : results) {
    threads.emplace_back([&] {
      CWebGrab grab;
      result = FetchFirmware(grab, server.Url(), kCV3100, {});
    });
  }
  for (std::thread& t : threads) {
    t.join();
  }
  for (const FirmwareDownload& d : results) {
    EXPECT_TRUE(d.Successful()) << d.detail;
  }
}

class WebGrabTlsTest : public WebGrabTest {
 protected:
  void SetUp() override {
    WebGrabTest::SetUp();
    // Skips rather than fails when the TLS server cannot run on this machine.
    if (!test::CTlsTestServer::Available()) {
      GTEST_SKIP() << "openssl is not installed";
    }
    const auto dir = m_tls.Root() / "downloads" / "zn-CV3100";
    ASSERT_TRUE(m_tls.Start()) << m_tls.Error();
    std::filesystem::create_directories(dir);
    test::WriteBytes(dir / "ZN-CV3100.znf", test::FirmwareBytes("ZN-CV3100", 2000));
  }

  test::CTlsTestServer m_tls;
};

TEST_F(WebGrabTlsTest, TrustedServerDelivers) {
  // Trusting the server's own certificate is what lets the fetch through.
  m_grab.SetCaFile(m_tls.CertificateFile().string());
  const FirmwareDownload d = FetchFirmware(m_grab, m_tls.Url(), kCV3100, {});
  ASSERT_TRUE(d.Successful()) << d.detail;
  EXPECT_EQ(test::PatternImage(2000), d.image.bytes);
}

TEST_F(WebGrabTlsTest, UntrustedCertificateIsRefused) {
  // An empty CA file and an unrelated certificate must both fail, with an error text that mentions
  // the certificate.
  for (const std::string& caFile : {std::string(), m_tls.StrangerCertificateFile().string()}) {
    SCOPED_TRACE(caFile);
    CWebGrab grab;
    grab.SetReceiveTimeout(5000);
    grab.SetCaFile(caFile);
    const FirmwareDownload d = FetchFirmware(grab, m_tls.Url(), kCV3100, {});
    EXPECT_EQ("Download Unsuccessful", d.resultText);
    EXPECT_NE(std::string::npos, grab.ErrorText().find("certificate")) << grab.ErrorText();
  }
}

}  // namespace
}  // namespace cv
