// The command line: the options the program knows, each an exact argument, byte for byte.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace coque {

namespace options {
// Start with the window hidden (launch at sign-in).
inline constexpr std::string_view minimise = "--minimise";
// Quit the running copy, as the tray menu's Quit entry does; a first launch just ends.
inline constexpr std::string_view quitter = "--quitter";
// Show the window at the portal set-up page, as the tray menu's entry does.
inline constexpr std::string_view portail = "--portail";
// Answer or refuse the call that rings in the running copy, as the notification's buttons do; a
// first launch just ends (nothing rings).
inline constexpr std::string_view repondre = "--repondre";
inline constexpr std::string_view refuser = "--refuser";
} // namespace options

// True when any argument, the program path included, is exactly `option`.
[[nodiscard]] inline bool demande(const std::vector<std::string>& arguments,
                                  std::string_view option) {
    return std::ranges::find(arguments, option) != arguments.end();
}

[[nodiscard]] inline bool demande_minimise(const std::vector<std::string>& arguments) {
    return demande(arguments, options::minimise);
}

// The arguments of a restart (program path left out): only --minimise. The one-time orders were
// carried out by the running copy, and a call link that started this run would dial again.
[[nodiscard]] inline std::vector<std::string>
arguments_de_relance(const std::vector<std::string>& arguments) {
    if (demande_minimise(arguments)) {
        return {std::string(options::minimise)};
    }
    return {};
}

} // namespace coque
