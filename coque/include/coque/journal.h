// The program's diary: one time-stamped line per event in bureau.log, for support.
#pragma once

#include "coque/facilites/dossiers.h"
#include "coque/facilites/horloge.h"
#include "coque/verrouille.h"
#include "logique/texte/texte_journal.h"

#include <string_view>

namespace coque {

// Above this size the file is emptied before the next line is written.
inline constexpr std::uintmax_t taille_max_journal = 524288;

// The file is the user's alone: created 0600 in folders created 0700, and an existing folder or
// file that others may read is narrowed to these modes before the next line is written.
class Journal {
public:
    Journal(const Dossiers& dossiers, const Horloge& horloge)
        : dossiers_(dossiers), horloge_(horloge) {}
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;
    // Writes the counts of merged lines still pending.
    ~Journal();

    // From any thread. Appends "<seconds> <texte>\n", control characters of `texte` escaped (see
    // ligne_journal); outside text goes in through logique::extrait_journal. Never fails towards
    // the caller: a line that cannot be written is lost, and the next call starts afresh.
    void journaliser(std::string_view texte) const noexcept;
    // The same for an event that outside input can repeat at will (a page, a server, another
    // program): lines of one `genre` are merged, at most one a minute plus a count (see
    // logique::FusionJournal). `genre` is a fixed text of the program, usually the message's
    // prefix, such as "navigation refusée".
    void journaliser_exterieur(std::string_view genre, std::string_view texte) const noexcept;

private:
    void ecrire(std::string_view genre, std::string_view texte) const noexcept;
    void ecrire_lignes(std::int64_t secondes, const std::vector<std::string>& messages) const;

    const Dossiers& dossiers_;
    const Horloge& horloge_;
    mutable Verrouille<logique::FusionJournal> fusion_;
};

} // namespace coque
