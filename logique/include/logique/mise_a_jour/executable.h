// Whether a file is a program this machine can run: an ELF executable of its class, byte order
// and architecture. Checked before an update package replaces the running program, so that a
// wrong or broken file never takes its place.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace logique {

struct MachineElf {
    std::uint8_t classe = 0;      // EI_CLASS: 1 for 32-bit, 2 for 64-bit
    std::uint8_t ordre = 0;       // EI_DATA: 1 little-endian, 2 big-endian
    std::uint16_t architecture{}; // e_machine (62 for x86-64, 183 for AArch64...)
};

// The machine this program was built for.
[[nodiscard]] MachineElf machine_courante() noexcept;

// Succeeds when `fichier` starts with an ELF header of an executable or position-independent
// executable for `machine`; otherwise says what does not match.
[[nodiscard]] std::expected<void, std::string>
verifier_executable(std::span<const std::uint8_t> fichier, const MachineElf& machine);

} // namespace logique
