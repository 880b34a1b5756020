#include <gtest/gtest.h>
#include <stdlib.h>

#include "files/FirmwareBytes.h"
#include "files/FirmwareFetch.h"

namespace cv {
namespace {

TEST(FirmwareFetch, ModelIsChosenFromTheDeviceNameText) {
  struct Case {
    const char* text;
    const char* expected;  // device name of the chosen model, or null
  };
  const Case cases[] = {
      {"ZN-CV3100:Lobby", "ZN-CV3100"}, {"ZN-CV3200:Hall", "ZN-CV3200"},
      {"CV3100", "ZN-CV3100"},          {"ZN-CV3200:CV3100", "ZN-CV3100"},
      {"ZN-CV9999:Hall", nullptr},      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const FirmwareModel* model = SelectFirmwareModel(c.text);
    if (!c.expected) {
      EXPECT_EQ(nullptr, model);
    } else {
      ASSERT_NE(nullptr, model);
      EXPECT_EQ(c.expected, model->deviceName);
    }
  }
  EXPECT_EQ("/downloads/zn-CV3200/ZN-CV3200.znf", SelectFirmwareModel("ZN-CV3200")->path);
}

TEST(FirmwareFetch, ServerAddressBecomesTheModelsUrl) {
  const FirmwareModel& model = kFirmwareModels[0];
  struct Case {
    const char* server;
    const char* url;  // null: refused
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/downloads/zn-CV3100/ZN-CV3100.znf"},
      {"files.example.org", "https://files.example.org/downloads/zn-CV3100/ZN-CV3100.znf"},
      {"https://h.example/mirror/", "https://h.example/mirror/downloads/zn-CV3100/ZN-CV3100.znf"},
      {"ftp://h.example", nullptr},
      {"file:///etc", nullptr},
      {"http://user:secret@h.example", nullptr},
      {"http://h.example/?x=1", nullptr},
      {"http://h.example/#top", nullptr},
      {"http://", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    std::string reason;
    const auto url = FirmwareUrl(c.server, model, &reason);
    if (c.url) {
      ASSERT_TRUE(url) << reason;
      EXPECT_EQ(c.url, *url);
    } else {
      EXPECT_FALSE(url);
      EXPECT_FALSE(reason.empty());
    }
  }
  const auto fallback = FirmwareUrl("", model);
  ASSERT_TRUE(fallback);
  EXPECT_EQ(0u, fallback->rfind("https://", 0));
}

TEST(FirmwareFetch, ServerSettingPrefersOptionThenEnvironment) {
  ::unsetenv(kFirmwareServerVariable);
  EXPECT_EQ(kDefaultFirmwareServer, FirmwareServerAddress());
  ::setenv(kFirmwareServerVariable, "http://127.0.0.1:9", 1);
  EXPECT_EQ("http://127.0.0.1:9", FirmwareServerAddress());
  EXPECT_EQ("https://mirror.example", FirmwareServerAddress("https://mirror.example"));
  ::unsetenv(kFirmwareServerVariable);
}

TEST(FirmwareFetch, DownloadedBytesMustBeTheModelsFirmware) {
  const FirmwareModel& cv3200 = kFirmwareModels[1];
  const std::string html = "<html><body><h1>404 Not Found</h1></body></html>";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    DownloadResult result;
  };
  const Case cases[] = {
      {"valid", test::FirmwareBytes("ZN-CV3200", 600), DownloadResult::kSuccessful},
      {"empty", {}, DownloadResult::kFileNotFound},
      {"html page", std::vector<std::uint8_t>(html.begin(), html.end()),
       DownloadResult::kFileNotFound},
      {"no image", test::FirmwareBytes("ZN-CV3200", 0), DownloadResult::kFileNotFound},
      {"other model", test::FirmwareBytes("ZN-CV3100", 600), DownloadResult::kFileNotFound},
      {"name only starts alike", test::FirmwareBytes("ZN-CV3200X", 600),
       DownloadResult::kFileNotFound},
      {"truncated", test::FirmwareBytes("ZN-CV3200", 600, 599), DownloadResult::kFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FirmwareDownload d = CheckDownloadedFirmware(c.bytes, cv3200);
    EXPECT_EQ(c.result, d.result) << d.detail;
    if (c.result == DownloadResult::kSuccessful) {
      EXPECT_EQ("Download Successful", d.resultText);
      EXPECT_EQ("ZN-CV3200", d.header.DeviceName());
      EXPECT_EQ(test::PatternImage(600), d.image.bytes);
    } else {
      EXPECT_EQ("The file was not found", d.resultText);
      EXPECT_FALSE(d.detail.empty());
      EXPECT_TRUE(d.image.Empty());
    }
  }
}

TEST(WebGrabSession, StatusEventsBecomeTheirTexts) {
  std::vector<std::string> shown;
  CWebGrabSession session([&](const std::string& text) { shown.push_back(text); });
  session.OnStatusCallback(kStatusResolvingName, "fw.example");
  session.OnStatusCallback(kStatusNameResolved, "fw.example");
  session.OnStatusCallback(kStatusReceivingResponse);  // no text
  session.OnStatusCallback(kStatusHandleClosing);      // no text
  session.OnStatusCallback(kStatusHandleCreated);
  const std::uint32_t result[2] = {0, 0x1c};
  session.OnStatusCallback(kStatusRequestComplete, {}, result);
  session.OnStatusCallback(kStatusRequestComplete);
  session.OnStatusCallback(99);
  const std::vector<std::string> expected = {
      "Resolving name for fw.example",
      "Resolved name for fw.example",
      "",
      "Request complete, dwResult = 00000000, dwError = 0000001C",
      "Request complete",
      "Unknown status: 99",
  };
  EXPECT_EQ(expected, shown);

  session.SetStatus("%s", std::string(600, 'x').c_str());
  EXPECT_EQ(511u, session.LastStatus().size());
}

}  // namespace
}  // namespace cv
