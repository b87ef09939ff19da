// The command line: the one option the program knows.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace coque {

// True when any argument, the program path included, is exactly "--minimise", byte for byte.
[[nodiscard]] inline bool demande_minimise(const std::vector<std::string>& arguments) {
    return std::ranges::find(arguments, std::string("--minimise")) != arguments.end();
}

} // namespace coque
