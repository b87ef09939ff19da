// Whether an update package is a program for this machine: the test's own executable is one,
// and each change to its header that makes it another machine's, or no program, is refused.
#include "logique/mise_a_jour/executable.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace {

using logique::machine_courante;
using logique::verifier_executable;
using Octets = std::vector<std::uint8_t>;

// Reads the running test binary through the link Linux keeps in /proc. If it cannot be opened the
// result is empty, which the size check in the first test reports.
Octets ce_programme() {
    std::ifstream flux("/proc/self/exe", std::ios::binary);
    return {std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
}

TEST(Executable, LeProgrammeDeCeTestEstAccepte) {
    const auto octets = ce_programme();
    ASSERT_GT(octets.size(), 64u);
    EXPECT_TRUE(verifier_executable(octets, machine_courante()).has_value());
}

// Each altered row changes one byte of a genuine header, so the reason returned must come from the
// check on that byte.
TEST(Executable, AutreChoseEstRefuseAvecLaRaison) {
    const auto programme = ce_programme();
    // 64 bytes is the size of a 64-bit ELF header. The header alone is enough to reach the
    // architecture check, the last one in the table.
    const Octets entete(programme.begin(), programme.begin() + 64);
    // Positions are offsets in the ELF header: 1 is in the magic, 4 the class, 5 the byte order, 6
    // the version, 16 the file type and 18 the machine.
    const auto modifie = [&](std::size_t position, std::uint8_t valeur) {
        auto copie = entete;
        copie[position] = valeur;
        return copie;
    };
    // Padded past 64 bytes so that the script is refused for its content and not for its length.
    const std::string script = "#!/bin/sh\nexit 0\n" + std::string(64, ' ');
    // Another architecture than this machine's: AArch64, or x86-64 on an AArch64 machine.
    const std::uint16_t autre = machine_courante().architecture == 183 ? 62 : 183;
    const auto prefixe = "package is not an executable for this machine: ";
    const struct {
        const char* nom;
        Octets octets;
        std::string raison;
    } cas[] = {
        {"vide", {}, "not an ELF file"},
        {"script", Octets(script.begin(), script.end()), "not an ELF file"},
        {"magie abimee", modifie(1, 'e'), "not an ELF file"},
        {"tronque", Octets(entete.begin(), entete.begin() + 60), "truncated or unknown ELF header"},
        {"32 bits", modifie(4, 1), "not 64-bit"},
        {"grand-boutiste", modifie(5, 2), "other byte order"},
        {"version d'en-tete", modifie(6, 0), "truncated or unknown ELF header"},
        {"objet relogeable", modifie(16, 1), "ELF file of type 1, not a program"},
        {"fichier core", modifie(16, 4), "ELF file of type 4, not a program"},
        {"autre architecture", modifie(18, static_cast<std::uint8_t>(autre)),
         "built for ELF machine " + std::to_string(autre) + ", not " +
             std::to_string(machine_courante().architecture)},
    };
    for (const auto& c : cas) {
        const auto resultat = verifier_executable(c.octets, machine_courante());
        // Stops here on an accepted package, since error() may only be read when there is no
        // value.
        ASSERT_FALSE(resultat.has_value()) << c.nom;
        EXPECT_EQ(resultat.error(), prefixe + c.raison) << c.nom;
    }
}

// The reverse of the table above: the program is left intact and the expected machine changes.
TEST(Executable, UneAutreMachineRefuseCeProgramme) {
    auto autre = machine_courante();
    autre.architecture = 9999;
    EXPECT_EQ(verifier_executable(ce_programme(), autre).error(),
              "package is not an executable for this machine: built for ELF machine " +
                  std::to_string(machine_courante().architecture) + ", not 9999");
}

} // namespace
