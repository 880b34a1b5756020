/*
 * Looks a host up with getaddrinfo restricted to IPv4 and returns the first address as dotted
 * text, or nothing when the lookup or the conversion fails.
 */
#include "cli/Resolve.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace cv::cli {

std::optional<std::string> ResolveIPv4(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result) return std::nullopt;
  char text[INET_ADDRSTRLEN] = {};
  // Asking for AF_INET makes the address a sockaddr_in.
  const auto* addr = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
  const bool ok = inet_ntop(AF_INET, &addr->sin_addr, text, sizeof text) != nullptr;
  freeaddrinfo(result);
  if (!ok) return std::nullopt;
  return std::string(text);
}

}  // namespace cv::cli
