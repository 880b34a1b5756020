#pragma once
// Names the link threads ("cv-..."), so that debuggers, ps and the tests can tell them from
// threads of the runtime and of other libraries.
#include <pthread.h>

namespace cv {

inline void NameThisThread(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace cv
