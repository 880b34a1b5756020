/*
 * A test fixture that gives each test its own scratch folder, named from the process id and the
 * test name so parallel runs and separate tests do not collide. AddUnit starts a TCP server for
 * each unit, and m_servers owns every server it starts. TearDown destroys the servers before it
 * removes the folder.
 */
#pragma once
// Simulated units on loopback TCP, each its own server, and a scratch folder for the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sim/SimServer.h"

namespace cv::test {

class SimFleetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = "/tmp/cvctl-fleet-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override {
    // The servers are destroyed before the folder is removed, and this order is kept deliberately.
    m_servers.clear();
    std::filesystem::remove_all(m_dir);
  }

  CSimServer& AddUnit(CSimUnit unit = CSimUnit()) {
    SimServerOptions options;
    options.transport = SimServerOptions::Transport::kTcp;
    options.restartDelayMs = 300;
    m_servers.push_back(std::make_unique<CSimServer>(options, std::move(unit)));
    std::string error;
    // EXPECT rather than ASSERT: a failed start records the failure but still returns the server
    // to the caller.
    EXPECT_TRUE(m_servers.back()->Start(&error)) << error;
    return *m_servers.back();
  }
  static std::string Address(const CSimServer& s) { return "127.0.0.1:" + std::to_string(s.Port()); }

  std::string m_dir;
  std::vector<std::unique_ptr<CSimServer>> m_servers;
};

}  // namespace cv::test
