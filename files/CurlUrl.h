#pragma once
// libcurl's URL parser, owned and read safely; shared by the fetch and the address checks.
#include <curl/curl.h>

#include <memory>
#include <string>

namespace cv {

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

// One part of a parsed URL; empty when it is absent.
inline std::string CurlUrlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  std::string result;
  if (curl_url_get(url, part, &text, 0) == CURLUE_OK && text) result = text;
  curl_free(text);
  return result;
}

}  // namespace cv
