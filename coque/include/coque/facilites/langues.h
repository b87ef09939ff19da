// The user's preferred interface languages, as the desktop session gives them. Any thread.
#pragma once

#include <string>
#include <vector>

namespace coque {

class Langues {
public:
    virtual ~Langues() = default;
    // Most preferred first (e.g. "fr-FR").
    [[nodiscard]] virtual std::vector<std::string> langues_preferees() const = 0;
};

} // namespace coque
