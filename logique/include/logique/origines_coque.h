// The shell's own address spaces, kept in one place: the local origin that serves the embedded
// pages, and the scheme through which pages call the shell's commands.
#pragma once

#include <string_view>

namespace logique::origines_coque {

// Embedded pages: coque://local/index.html and its siblings.
inline constexpr std::string_view schema_pages = "coque";
inline constexpr std::string_view hote_pages = "local";
inline constexpr std::string_view origine_pages = "coque://local";
inline constexpr std::string_view premiere_page = "coque://local/index.html";

// Bridge transport: coque-ipc://pont/<command>?<arguments>.
inline constexpr std::string_view schema_ipc = "coque-ipc";
inline constexpr std::string_view hote_ipc = "pont";
inline constexpr std::string_view origine_ipc = "coque-ipc://pont";

} // namespace logique::origines_coque
