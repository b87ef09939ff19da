// The shell's own address spaces, kept in one place: the local origin that serves the embedded
// pages, and the scheme through which pages call the shell's commands. The build reads
// origine_ipc and origine_clics from this file for the local pages' security policies and the
// injected scripts (cmake/OriginesCoque.cmake), and so do the page and end-to-end tests: keep
// each of them on one line, as written.
#pragma once

#include <string_view>

namespace logique::origines_coque {

// Embedded pages: coque://local/index.html and its siblings, coque://hors-ligne/index.html.
inline constexpr std::string_view schema_pages = "coque";
inline constexpr std::string_view hote_pages = "local";
inline constexpr std::string_view origine_pages = "coque://local";
inline constexpr std::string_view premiere_page = "coque://local/index.html";

// The page shown while the portal cannot be reached: an origin of its own, so that the bridge
// can give it its one command and nothing of the first-run page's.
inline constexpr std::string_view hote_hors_ligne = "hors-ligne";
inline constexpr std::string_view origine_hors_ligne = "coque://hors-ligne";
inline constexpr std::string_view page_hors_ligne = "coque://hors-ligne/index.html";

// Bridge transport: coque-ipc://pont/<command>?<arguments>.
inline constexpr std::string_view schema_ipc = "coque-ipc";
inline constexpr std::string_view hote_ipc = "pont";
inline constexpr std::string_view origine_ipc = "coque-ipc://pont";
// The shell's click witness reports through the same scheme:
// coque-ipc://clic/<secret>/<haut|cadre>?<address>.
inline constexpr std::string_view hote_clics = "clic";
inline constexpr std::string_view origine_clics = "coque-ipc://clic";

// Each origin is its scheme and host.
consteval bool origine_de(std::string_view origine, std::string_view schema,
                          std::string_view hote) {
    return origine.size() == schema.size() + 3 + hote.size() && origine.starts_with(schema) &&
           origine.substr(schema.size(), 3) == "://" && origine.ends_with(hote);
}
static_assert(origine_de(origine_pages, schema_pages, hote_pages));
static_assert(origine_de(origine_hors_ligne, schema_pages, hote_hors_ligne));
static_assert(origine_de(origine_ipc, schema_ipc, hote_ipc));
static_assert(origine_de(origine_clics, schema_ipc, hote_clics));

} // namespace logique::origines_coque
