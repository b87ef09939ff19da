/*
 * Checks that a block of bytes starts with an ELF header fit for a given machine. The expected
 * class, byte order and architecture come from a MachineElf, which machine_courante fills from the
 * build's own target. Nothing past the header is examined.
 */
#include "logique/mise_a_jour/executable.h"

#include <bit>

namespace logique {
namespace {

constexpr std::uint8_t classe_64 = 2;
constexpr std::uint8_t classe_32 = 1;
constexpr std::uint8_t petit_boutiste = 1;
constexpr std::uint8_t grand_boutiste = 2;
// Offsets in the identification and the header, the same for both classes up to e_version.
constexpr std::size_t position_classe = 4;
constexpr std::size_t position_ordre = 5;
constexpr std::size_t position_version_ident = 6;
constexpr std::size_t position_type = 16;
constexpr std::size_t position_machine = 18;
constexpr std::size_t taille_entete_32 = 52;
constexpr std::size_t taille_entete_64 = 64;
constexpr std::uint16_t type_executable = 2; // ET_EXEC
constexpr std::uint16_t type_partage = 3;    // ET_DYN: position-independent executables

// The caller must have checked that position + 1 is inside the span. The bytes 3e 00 read as
// little-endian give 62, and read as big-endian 15872.
std::uint16_t lire_16(std::span<const std::uint8_t> octets, std::size_t position,
                      std::uint8_t ordre) {
    const auto a = octets[position];
    const auto b = octets[position + 1];
    return static_cast<std::uint16_t>(ordre == petit_boutiste ? (b << 8) | a : (a << 8) | b);
}

std::unexpected<std::string> refus(const std::string& raison) {
    return std::unexpected("package is not an executable for this machine: " + raison);
}

} // namespace

MachineElf machine_courante() noexcept {
    MachineElf machine;
    // Pointer size follows the build, so a 32-bit program on a 64-bit system asks for 32-bit
    // packages.
    machine.classe = sizeof(void*) == 8 ? classe_64 : classe_32;
    machine.ordre = std::endian::native == std::endian::little ? petit_boutiste : grand_boutiste;
#if defined(__x86_64__)
    machine.architecture = 62;
#elif defined(__aarch64__)
    machine.architecture = 183;
#elif defined(__i386__)
    machine.architecture = 3;
#elif defined(__arm__)
    machine.architecture = 40;
#elif defined(__riscv)
    machine.architecture = 243;
#elif defined(__powerpc64__)
    machine.architecture = 21;
#else
#error "unknown machine: add its ELF e_machine value"
#endif
    return machine;
}

std::expected<void, std::string> verifier_executable(std::span<const std::uint8_t> fichier,
                                                     const MachineElf& machine) {
    // 52 bytes is the smaller header size, and the fixed offsets read below end at byte 19, so
    // they are in range for either class.
    if (fichier.size() < taille_entete_32 || fichier[0] != 0x7f || fichier[1] != 'E' ||
        fichier[2] != 'L' || fichier[3] != 'F') {
        return refus("not an ELF file");
    }
    if (fichier[position_classe] != machine.classe) {
        return refus(fichier[position_classe] == classe_64 ? "64-bit, not 32-bit" : "not 64-bit");
    }
    // The class is now known to match, so the full header size can be required: 60 bytes pass the
    // first test but are refused for a 64-bit machine.
    const auto taille = machine.classe == classe_64 ? taille_entete_64 : taille_entete_32;
    if (fichier.size() < taille || fichier[position_version_ident] != 1) {
        return refus("truncated or unknown ELF header");
    }
    // This must precede the 16-bit reads, which decode the file using the machine's byte order.
    if (fichier[position_ordre] != machine.ordre) {
        return refus("other byte order");
    }
    const auto type = lire_16(fichier, position_type, machine.ordre);
    // Object files (type 1) and core dumps (type 4), for example, stop here.
    if (type != type_executable && type != type_partage) {
        return refus("ELF file of type " + std::to_string(type) + ", not a program");
    }
    const auto architecture = lire_16(fichier, position_machine, machine.ordre);
    if (architecture != machine.architecture) {
        return refus("built for ELF machine " + std::to_string(architecture) + ", not " +
                     std::to_string(machine.architecture));
    }
    return {};
}

} // namespace logique
