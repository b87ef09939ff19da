// The settings record and its file form: one pretty-printed JSON object with five keys in a fixed
// order. Reading and writing the file itself belong to the shell.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace logique {

struct Reglages {
    std::optional<std::string> instance; // origin of the portal, e.g. "https://pbx.example:8443"
    std::optional<std::string> marque;   // operator's brand name
    bool demarrage_initialise = false;   // launch at sign-in already switched on once
    bool fermeture_expliquee = false;    // closing-to-tray explanation already shown
    std::optional<std::string> langue;   // account language as last reported, "fr" or "en"

    friend bool operator==(const Reglages&, const Reglages&) = default;
};

// The file's content: "{", one "  \"key\": value" line per field in declaration order, "}", with no
// final line break. Absent texts are null; non-ASCII is written as UTF-8 (an invalid sequence
// becomes U+FFFD so the file always reads back).
[[nodiscard]] std::string serialiser_reglages(const Reglages& reglages);

// The record held by a file's content, or nothing when the content is not a valid settings object
// (the caller then uses the defaults). Missing keys take their default, unknown keys are ignored,
// null is allowed for the three texts only.
[[nodiscard]] std::optional<Reglages> lire_reglages_texte(std::string_view texte);

} // namespace logique
