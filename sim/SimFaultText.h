#pragma once
// Phase faults written as text, for cvsim's command line and its fault file:
//   KIND@MNEMONIC        the first command with that mnemonic ("silence@ReadUN")
//   KIND@MNEMONIC#N      the N-th one ("wrong@OpenUB#3")
//   KIND@start           the "A" that answers "S" in a transfer
//   KIND@echo:K          the K-th echoed character of a transfer
// KIND is silence, wrong, tear or noise.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/SimUnit.h"

namespace cv {

std::optional<SimPhaseFault> ParsePhaseFault(std::string_view written, std::string* error = nullptr);
// One fault a line; blank lines and lines starting with '#' are skipped. Empty with *error on the
// first line that does not read.
std::optional<std::vector<SimPhaseFault>> ParsePhaseFaults(std::string_view text,
                                                           std::string* error = nullptr);
std::string PhaseFaultText(const SimPhaseFault& fault);

}  // namespace cv
