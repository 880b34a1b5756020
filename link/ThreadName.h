#pragma once
// Names the link threads ("cv-..."), so that debuggers, ps and the tests can tell them from
// threads of the runtime and of other libraries. Named by the creator, so the name is there as
// soon as the call that started the thread returns.
#include <pthread.h>

#include <thread>

namespace cv {

inline void NameThread(std::thread& thread, const char* name) {
  pthread_setname_np(thread.native_handle(), name);
}

}  // namespace cv
