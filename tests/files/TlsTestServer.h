#pragma once
// An HTTPS server for fetch tests: the openssl command-line tool serving the files of a
// temporary directory, with a self-signed certificate for 127.0.0.1 made when it starts.
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "files/TempDir.h"

namespace cv::test {

class CTlsTestServer {
 public:
  // False when the openssl tool is not installed.
  static bool Available();

  CTlsTestServer();
  ~CTlsTestServer();
  CTlsTestServer(const CTlsTestServer&) = delete;
  CTlsTestServer& operator=(const CTlsTestServer&) = delete;

  // Makes the certificates and starts serving Root(); false (with Error()) if that failed.
  bool Start();
  const std::string& Error() const { return m_error; }

  std::filesystem::path Root() const { return m_dir.Path() / "www"; }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(m_port); }
  // The server's own certificate, to trust it.
  std::filesystem::path CertificateFile() const { return m_dir.Path() / "cert.pem"; }
  // A certificate of nobody in particular, to trust instead.
  std::filesystem::path StrangerCertificateFile() const { return m_dir.Path() / "other.pem"; }

 private:
  TempDir m_dir;
  pid_t m_pid = -1;
  int m_port = 0;
  std::string m_error;
};

}  // namespace cv::test
