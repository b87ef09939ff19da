// The URL-scheme facility: which arguments are call links of the configured schemes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace coque {

// The link handed over by a launch: present only when exactly one argument follows the program
// path and it is an absolute address of scheme "tel" or "callto", as the URL parser writes it.
[[nodiscard]] std::optional<std::string> lien_transmis(const std::vector<std::string>& arguments);

// The links that launched this process (none, or the one of lien_transmis).
[[nodiscard]] std::vector<std::string>
liens_de_lancement(const std::vector<std::string>& arguments);

} // namespace coque
