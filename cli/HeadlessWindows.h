#pragma once
// The command-line tool's stand-ins for a wizard's frame and pages: they receive exactly what the
// GUI's frame and pages receive, and post exactly what those post.
#include <functional>
#include <string>
#include <utility>

#include "cli/Waiter.h"
#include "msg/Messages.h"
#include "protocol/WizardFrame.h"

namespace cv::cli {

class CHeadlessFrame final : public IWizardFrame {
 public:
  explicit CHeadlessFrame(CWaiter& waiter) : m_waiter(waiter) {}

  void SetStatusText(const std::string& text) override {
    m_status = text;
    if (onStatus) onStatus(text);
    m_waiter.Check();
  }
  void EnableNext(bool enable) override {
    m_next = enable;
    m_waiter.Check();
  }
  void EnableBack(bool enable) override { m_back = enable; }
  void EnableFinish(bool enable) override {
    m_finish = enable;
    m_waiter.Check();
  }
  int CurrentPageIndex() const override { return m_page; }

  void SetPage(int index) {
    m_page = index;
    m_next = false;
  }
  bool NextEnabled() const { return m_next; }
  bool FinishEnabled() const { return m_finish; }
  const std::string& Status() const { return m_status; }

  std::function<void(const std::string&)> onStatus;

 private:
  CWaiter& m_waiter;
  std::string m_status;
  bool m_next = false;
  bool m_back = false;
  bool m_finish = false;
  int m_page = 0;
};

// A page: hands every message it receives to its handler (which copies any text at once).
class CHeadlessPage final : public CWindow {
 public:
  CHeadlessPage(CWaiter& waiter, std::function<void(const Message&)> handler)
      : m_waiter(waiter), m_handler(std::move(handler)) {}

  void Attach(IMessageLoop& loop, WindowId owner) {
    m_loop = &loop;
    m_window = loop.AddWindow(*this, owner);
  }
  ~CHeadlessPage() override {
    if (m_loop) m_loop->RemoveWindow(m_window);
  }
  CHeadlessPage(const CHeadlessPage&) = delete;
  CHeadlessPage& operator=(const CHeadlessPage&) = delete;

  // Posts to the page's own window, as the GUI's pages do; the engine sees it in pre-translation.
  void Post(unsigned id, WParam wParam = 0, LParam lParam = 0) {
    m_loop->Post(m_window, id, wParam, lParam);
  }
  WindowId Window() const { return m_window; }

  void OnMessage(const Message& msg) override {
    if (m_handler) m_handler(msg);
    m_waiter.Check();
  }

 private:
  CWaiter& m_waiter;
  std::function<void(const Message&)> m_handler;
  IMessageLoop* m_loop = nullptr;
  WindowId m_window = 0;
};

}  // namespace cv::cli
