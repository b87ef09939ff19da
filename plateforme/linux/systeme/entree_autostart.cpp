/*
 * Turns a program path and its arguments into the text of a desktop entry, and reads such text
 * back to tell whether it is switched on. Writing goes through two layers in a fixed order: each
 * word is first quoted for the command line, then the finished line takes the escapes of string
 * values. Reading scans line by line and keeps no state between calls.
 */
#include "entree_autostart.h"

#include "logique/texte/utf8.h"

#include <optional>

namespace plateforme {
namespace {

constexpr std::string_view reserves = " \t\n\"'\\><~|&;$*?#()`=";

// The text is valid when decoding it and encoding the result gives back the same bytes.
bool utf8_valide(std::string_view texte) {
    const auto points = logique::decoder_utf8(texte);
    std::string retour;
    for (const char32_t c : points) {
        logique::ajouter_utf8(retour, c);
    }
    return retour == texte;
}

// One word of the command line, quoted when needed, with "%" escaped for the field codes.
std::string mot_exec(std::string_view mot) {
    // An empty word is quoted too: as "" it stays an argument, where a bare nothing would vanish
    // between two blanks.
    const bool citer = mot.empty() || mot.find_first_of(reserves) != std::string_view::npos;
    std::string sortie;
    if (citer) {
        sortie.push_back('"');
    }
    for (const char c : mot) {
        // These four stay special inside double quotes; the other reserved characters need only
        // the quotes. So a$b becomes "a\$b", while a&b becomes "a&b".
        if (citer && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            sortie.push_back('\\');
        }
        if (c == '%') {
            sortie.push_back('%');
        }
        sortie.push_back(c);
    }
    if (citer) {
        sortie.push_back('"');
    }
    return sortie;
}

// The escapes of a desktop entry string value, applied after the Exec quoting.
std::string valeur_chaine(std::string_view texte) {
    std::string sortie;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        switch (texte[i]) {
        case '\\':
            sortie += "\\\\";
            break;
        case '\n':
            sortie += "\\n";
            break;
        case '\t':
            sortie += "\\t";
            break;
        case '\r':
            sortie += "\\r";
            break;
        case ' ':
            sortie += i == 0 ? "\\s" : " "; // a leading blank would be trimmed by readers
            break;
        default:
            sortie.push_back(texte[i]);
        }
    }
    return sortie;
}

std::optional<bool> booleen(std::string_view valeur) {
    for (const auto vrai : {"true", "1", "yes", "on"}) {
        if (logique::egal_sans_casse_ascii(valeur, vrai)) {
            return true;
        }
    }
    for (const auto faux : {"false", "0", "no", "off"}) {
        if (logique::egal_sans_casse_ascii(valeur, faux)) {
            return false;
        }
    }
    return std::nullopt;
}

} // namespace

std::expected<std::string, std::string> valeur_exec(std::string_view programme,
                                                    const std::vector<std::string>& arguments) {
    std::string ligne;
    for (std::size_t i = 0; i <= arguments.size(); ++i) {
        // Word 0 is the program and word i is argument i - 1, hence the <= that runs the loop once
        // even without arguments.
        const std::string_view mot = i == 0 ? programme : std::string_view(arguments[i - 1]);
        if (!utf8_valide(mot)) {
            return std::unexpected("chemin ou argument illisible (pas en UTF-8) : " +
                                   std::string(mot));
        }
        if (i > 0) {
            ligne.push_back(' ');
        }
        ligne += mot_exec(mot);
    }
    // The argument a\b leaves mot_exec as "a\\b" and ends here as "a\\\\b": a reader undoes the
    // two layers in the opposite order.
    return valeur_chaine(ligne);
}

// The Exec value is inserted as it stands, so it must already come from valeur_exec; escaping it
// again would double its backslashes.
std::string contenu_entree(std::string_view nom, std::string_view exec) {
    std::string contenu = "[Desktop Entry]\nType=Application\nName=";
    contenu += valeur_chaine(nom);
    contenu += "\nExec=";
    contenu += exec;
    contenu += "\nX-GNOME-Autostart-enabled=true\n";
    return contenu;
}

bool entree_active(std::string_view contenu) {
    bool groupe_vu = false;
    bool dans_groupe = false;
    bool cachee = false;
    bool activee = true;
    while (!contenu.empty()) {
        const auto fin = contenu.find('\n');
        auto ligne = logique::rogner(contenu.substr(0, fin));
        // Without a final line feed, the last line is still read and the empty view then ends the
        // loop.
        contenu = fin == std::string_view::npos ? std::string_view() : contenu.substr(fin + 1);
        if (ligne.empty() || ligne.front() == '#') {
            continue;
        }
        if (ligne.front() == '[') {
            // Another group switches reading off until [Desktop Entry] comes back; groupe_vu stays
            // set once seen.
            dans_groupe = ligne == "[Desktop Entry]";
            groupe_vu = groupe_vu || dans_groupe;
            continue;
        }
        const auto egal = ligne.find('=');
        if (!dans_groupe || egal == std::string_view::npos) {
            continue;
        }
        const auto cle = logique::rogner(ligne.substr(0, egal));
        const auto valeur = booleen(logique::rogner(ligne.substr(egal + 1)));
        // An unknown word such as Hidden=maybe changes nothing; of several valid lines for one
        // key, the last wins.
        if (!valeur) {
            continue;
        }
        if (cle == "Hidden") {
            cachee = *valeur;
        } else if (cle == "X-GNOME-Autostart-enabled") {
            activee = *valeur;
        }
    }
    return groupe_vu && !cachee && activee;
}

} // namespace plateforme
