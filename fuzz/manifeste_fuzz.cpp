// Any text as an update manifest: an error, or a manifest whose version, url and signature are
// usable as they are; the same text as a version never breaks the ordering's reflexivity.
#include "logique/mise_a_jour/manifeste.h"
#include "logique/mise_a_jour/minisign.h"
#include "logique/mise_a_jour/version.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    const auto manifeste = logique::lire_manifeste(texte, "linux-x86_64");
    if (manifeste) {
        if (!logique::lire_version(manifeste->version) || manifeste->url.empty() ||
            !logique::lire_signature_minisign(manifeste->signature)) {
            std::abort();
        }
    }
    // A manifest that reads is always comparable with the running version. The text is parsed
    // once: each JSON parse under the sanitizers is most of an execution's time.
    if (manifeste && !logique::mise_a_jour_annoncee(*manifeste, "0.1.0")) {
        std::abort();
    }
    if (const auto version = logique::lire_version(texte)) {
        if (logique::comparer_versions(*version, *version) != 0) {
            std::abort();
        }
    }
    return 0;
}
