/*
 * Sends message-box text to a replaceable hook kept in a function-local static and guarded by a
 * mutex. With no hook set, the text goes to stderr.
 */
#include "msg/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace cv {
namespace {

std::mutex& HookMutex() {
  static std::mutex m;
  return m;
}

MessageBoxHook& Hook() {
  static MessageBoxHook hook;
  return hook;
}

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) {
  std::lock_guard lock(HookMutex());
  Hook() = std::move(hook);
}

void ShowMessageBox(const std::string& text) {
  MessageBoxHook hook;
  {
    std::lock_guard lock(HookMutex());
    // The hook is copied under the lock and called outside it, so a hook that calls
    // SetMessageBoxHook does not deadlock.
    hook = Hook();
  }
  if (hook) {
    hook(text);
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

}  // namespace cv
