// Who may call which command: the shell's first-run page gets the set-up commands, its page for an
// unreachable portal gets the retry, the origin the bridge was granted to gets the softphone
// commands, and nobody else gets anything.
#pragma once

#include "logique/pont/arguments_pont.h"

#include <optional>
#include <string>
#include <string_view>

namespace logique {

// The calling document's origin as the web engine reports it ("https://h:8443", "https://h/",
// "coque://local", "coque://hors-ligne", "null"), reduced to one comparable text; "null" for
// anything unusable.
[[nodiscard]] std::string normaliser_origine(std::string_view origine);

// Whether a document of `origine_appelant` (normalised) may call `commande`, given the origin
// text the bridge was granted to, if any.
[[nodiscard]] bool appel_autorise(Commande commande, std::string_view origine_appelant,
                                  const std::optional<std::string>& origine_accordee);

} // namespace logique
