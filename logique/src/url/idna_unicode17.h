// Version quirk: the UTS #46 mapping of Unicode 17 over an older ICU. Remove with ICU 78 or later
// (Unicode 17), where uidna_openUTS46 maps these code points itself.
#pragma once

#include <string>
#include <string_view>

namespace logique {

// The domain with the code points that Unicode 15.1 to 17 map or ignore, and that ICU 72's
// Unicode 15.0 data disallows or maps otherwise, replaced as Unicode 17 does.
[[nodiscard]] std::string mapper_uts46_unicode17(std::string_view domaine_utf8);

} // namespace logique
