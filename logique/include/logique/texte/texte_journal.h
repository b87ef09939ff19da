// Text on its way into the log, which a page, a server or a file must not be able to forge or
// flood: a message stays one line, and outside text has a bounded length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace logique {

// Longest outside text (in characters) a log message carries.
inline constexpr std::size_t longueur_max_exterieur = 300;

// Outside text as a message may quote it: its first 300 characters, then "…" when it was longer.
// Never cuts a UTF-8 sequence in two.
[[nodiscard]] std::string extrait_journal(std::string_view texte);

// The message as one line: control characters (C0, DEL, C1, line and paragraph separators)
// written as \n, \r, \t or \xHH / \uHHHH escapes. Text without them is returned unchanged.
[[nodiscard]] std::string ligne_journal(std::string_view texte);

// Lines that outside input can repeat at will (a page's refused navigations, its toggles) are
// merged by kind: the first line of a kind is written, the next ones within a minute are only
// counted, and the count goes out as "<last merged message> (N fois de plus)" with the first line
// logged once that minute is over. A flood that goes on right after its minute gets twice as long
// a wait each time, up to an hour: a page flooding for days writes a few lines an hour per kind,
// and cannot push older lines out of the log.
inline constexpr std::int64_t duree_fusion_journal = 60;
inline constexpr std::int64_t duree_fusion_max_journal = 3600;

class FusionJournal {
public:
    // The messages to write now, in order, for `texte` logged at `secondes`: first the counts of
    // the kinds whose minute is over, then `texte` itself unless it is merged. `genre` names the
    // kind (a fixed text of the program, such as the message's prefix); empty for a line that is
    // never merged, which still lets the counts due go out.
    [[nodiscard]] std::vector<std::string> recevoir(std::string_view genre, std::string texte,
                                                    std::int64_t secondes);
    // The counts not written yet, whatever their minute (the program is leaving).
    [[nodiscard]] std::vector<std::string> vider();

private:
    struct Genre {
        std::string nom;
        std::int64_t debut = 0; // when its written line was logged
        std::int64_t duree = duree_fusion_journal;
        std::uint64_t fusionnees = 0;
        std::string derniere; // the last merged message
        bool inonde = false;  // the last wait ended with merged lines
    };
    std::vector<Genre> genres_; // every kind seen: a fixed text of the program each
};

} // namespace logique
