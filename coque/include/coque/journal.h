// The program's diary: one time-stamped line per event in bureau.log, for support.
#pragma once

#include "coque/facilites/dossiers.h"
#include "coque/facilites/horloge.h"

#include <string_view>

namespace coque {

// Above this size the file is emptied before the next line is written.
inline constexpr std::uintmax_t taille_max_journal = 524288;

class Journal {
public:
    Journal(const Dossiers& dossiers, const Horloge& horloge)
        : dossiers_(dossiers), horloge_(horloge) {}

    // From any thread. Appends "<seconds> <texte>\n", control characters of `texte` escaped (see
    // ligne_journal); outside text goes in through logique::extrait_journal. Never fails towards
    // the caller: a line that cannot be written is lost, and the next call starts afresh.
    void journaliser(std::string_view texte) const noexcept;

private:
    const Dossiers& dossiers_;
    const Horloge& horloge_;
};

} // namespace coque
