#pragma once
// What an engine shows of its conversation to a front end's trace (cvctl --trace): every command
// as written and every completed reply's content. Transfer bytes are not traced.
#include <functional>
#include <string_view>

namespace cv {

enum class TraceDirection { kSent, kReceived };
using EngineTraceHook = std::function<void(TraceDirection, std::string_view)>;

}  // namespace cv
