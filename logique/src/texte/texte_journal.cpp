/*
 * Keeps log messages short, on one line and few in number. extrait_journal cuts a text by
 * characters, ligne_journal spells out control characters and line separators as visible escapes,
 * and FusionJournal merges messages of one kind. It lets the first through, counts those that
 * follow during a wait, and reports the count when a later call finds the wait over, or in vider.
 * No timer runs: time is what the caller passes in secondes.
 */
#include "logique/texte/texte_journal.h"

#include <algorithm>
#include <array>

namespace logique {
namespace {

// Length of the UTF-8 sequence that starts with `octet` (1 for a stray byte).
std::size_t longueur_sequence(unsigned char octet) {
    // Bytes 0x80 to 0xc1, and those from 0xf5 up, start no valid sequence and count as 1.
    if (octet >= 0xf0 && octet <= 0xf4) {
        return 4;
    }
    if (octet >= 0xe0) {
        return octet <= 0xef ? 3 : 1;
    }
    return octet >= 0xc2 ? 2 : 1;
}

void ajouter_hex(std::string& sortie, unsigned valeur, int chiffres) {
    static constexpr std::array<char, 16> hex{'0', '1', '2', '3', '4', '5', '6', '7',
                                              '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    // Most significant digit first, padded with zeros: 0x85 on 4 digits gives 0085.
    for (int i = chiffres - 1; i >= 0; --i) {
        sortie += hex[(valeur >> (4 * i)) & 0xfu];
    }
}

} // namespace

std::string extrait_journal(std::string_view texte) {
    std::size_t position = 0;
    for (std::size_t caracteres = 0; position < texte.size(); ++caracteres) {
        if (caracteres == longueur_max_exterieur) {
            return std::string(texte.substr(0, position)) + "…";
        }
        // Only the lead byte is read, so a sequence cut short at the end can move position past
        // the text; the loop then ends and the whole text is returned.
        position += longueur_sequence(static_cast<unsigned char>(texte[position]));
    }
    return std::string(texte);
}

std::string ligne_journal(std::string_view texte) {
    std::string sortie;
    sortie.reserve(texte.size());
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const auto octet = static_cast<unsigned char>(texte[i]);
        // 0 stands for a byte past the end and matches none of the ranges tested below.
        const auto suivant = i + 1 < texte.size() ? static_cast<unsigned char>(texte[i + 1]) : 0u;
        const auto troisieme = i + 2 < texte.size() ? static_cast<unsigned char>(texte[i + 2]) : 0u;
        if (octet == '\n') {
            sortie += "\\n";
        } else if (octet == '\r') {
            sortie += "\\r";
        } else if (octet == '\t') {
            sortie += "\\t";
        } else if (octet < 0x20 || octet == 0x7f) {
            sortie += "\\x";
            ajouter_hex(sortie, octet, 2);
        } else if (octet == 0xc2 && suivant >= 0x80 && suivant <= 0x9f) {
            // C1 controls, U+0080..U+009F (U+0085 is a line break to some readers).
            sortie += "\\u";
            // After 0xc2 the second byte equals the code point: 0xc2 0x85 is U+0085.
            ajouter_hex(sortie, suivant, 4);
            ++i;
        } else if (octet == 0xe2 && suivant == 0x80 && (troisieme == 0xa8 || troisieme == 0xa9)) {
            // U+2028 and U+2029, the line and paragraph separators.
            sortie += troisieme == 0xa8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            sortie += static_cast<char>(octet);
        }
    }
    return sortie;
}

namespace {

std::string ligne_de_compte(const std::string& derniere, std::uint64_t fusionnees) {
    return derniere + " (" + std::to_string(fusionnees) + " fois de plus)";
}

} // namespace

std::vector<std::string> FusionJournal::recevoir(std::string_view genre, std::string texte,
                                                 std::int64_t secondes) {
    std::vector<std::string> lignes;
    // A clock set back ends the wait too: a kind is never silenced for longer than it.
    const auto terminee = [&](const Genre& g) {
        // With debut at 100 and duree at 60, the wait covers 100 to 159.
        return secondes >= g.debut + g.duree || secondes < g.debut;
    };
    // Each known kind is checked, whatever genre arrives, so the count of a kind gone quiet still
    // comes out, ahead of the new message.
    for (auto& g : genres_) {
        if (terminee(g) && g.fusionnees > 0) {
            lignes.push_back(ligne_de_compte(g.derniere, g.fusionnees));
            g.fusionnees = 0;
            g.inonde = true;
        }
    }
    if (genre.empty()) {
        lignes.push_back(std::move(texte));
        return lignes;
    }
    const auto g = std::ranges::find(genres_, genre, &Genre::nom);
    if (g == genres_.end()) {
        Genre nouveau;
        nouveau.nom = std::string(genre);
        nouveau.debut = secondes;
        genres_.push_back(std::move(nouveau));
    } else if (!terminee(*g)) {
        ++g->fusionnees;
        g->derniere = std::move(texte);
        return lignes;
    } else {
        // Still flooding right after its wait: the next wait is twice as long.
        const bool suite = g->inonde && secondes >= g->debut && secondes < g->debut + 2 * g->duree;
        // With duree at 60 and debut at 0, a flooded kind back at 90 next waits 120, if the
        // maximum allows; back at 120 or later, it returns to duree_fusion_journal.
        g->duree = suite ? std::min(2 * g->duree, duree_fusion_max_journal) : duree_fusion_journal;
        g->debut = secondes;
        g->inonde = false;
    }
    lignes.push_back(std::move(texte));
    return lignes;
}

// Forgets the kinds as well as reporting their counts, so the next message of any kind goes
// through at once.
std::vector<std::string> FusionJournal::vider() {
    std::vector<std::string> lignes;
    for (const auto& g : genres_) {
        if (g.fusionnees > 0) {
            lignes.push_back(ligne_de_compte(g.derniere, g.fusionnees));
        }
    }
    genres_.clear();
    return lignes;
}

} // namespace logique
