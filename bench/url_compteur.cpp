// The driver that bench/url.sh runs under callgrind to count instructions per URL: it reads a
// file of URLs, one a line, and with "analyser" parses and serialises each line once. Without
// it, it does everything else (reading, the loop, the checksum), so the difference of the two
// runs' instruction counts is the parser's and serialiser's cost alone.
#include "logique/url/url.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3 ||
        (std::string_view(argv[2]) != "analyser" && std::string_view(argv[2]) != "lire")) {
        std::fprintf(stderr, "usage: %s FILE analyser|lire\n", argv[0]);
        return 2;
    }
    std::ifstream fichier(argv[1], std::ios::binary);
    if (!fichier) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    std::vector<std::string> lignes;
    for (std::string ligne; std::getline(fichier, ligne);) {
        if (!ligne.empty()) {
            lignes.push_back(std::move(ligne));
        }
    }
    const bool analyser = std::string_view(argv[2]) == "analyser";
    std::size_t somme = 0;
    std::size_t echecs = 0;
    for (const auto& ligne : lignes) {
        if (!analyser) {
            somme += ligne.size();
            continue;
        }
        const auto url = logique::analyser_url(ligne);
        if (url) {
            somme += logique::serialiser_url(*url).size();
        } else {
            ++echecs;
        }
    }
    // Printed so that neither loop can be optimised away; the line count divides the difference.
    std::printf("%zu URLs, %zu failed, checksum %zu\n", lignes.size(), echecs, somme);
    return 0;
}
