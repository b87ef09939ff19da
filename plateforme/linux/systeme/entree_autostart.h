// The XDG autostart entry (a desktop entry file) that starts the program at sign-in: writing its
// Exec line and reading whether an existing entry is switched on. Pure text functions.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace plateforme {

// The value of an Exec key that runs `programme` with `arguments`: each word quoted when it
// holds a reserved character (inside the quotes ", `, $ and \ are escaped), "%" doubled for the
// field codes, then the escapes of string values applied (a backslash is written twice, a line
// feed as \n...). An error when a word is not UTF-8.
[[nodiscard]] std::expected<std::string, std::string>
valeur_exec(std::string_view programme, const std::vector<std::string>& arguments);

// The whole entry: type Application, the name, the Exec value, enabled for GNOME.
[[nodiscard]] std::string contenu_entree(std::string_view nom, std::string_view exec);

// True when the entry's content starts the program: a [Desktop Entry] group that neither says
// Hidden=true nor X-GNOME-Autostart-enabled=false. Read tolerantly (blanks around "=", CR LF
// line ends, any letter case in booleans, comments and other groups skipped).
[[nodiscard]] bool entree_active(std::string_view contenu);

} // namespace plateforme
