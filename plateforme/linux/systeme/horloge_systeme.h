// The system's wall and monotonic clocks, as the core's clock facility.
#pragma once

#include "coque/facilites/horloge.h"

namespace plateforme {

class HorlogeSysteme final : public coque::Horloge {
public:
    std::int64_t secondes_unix() const override;
    std::int64_t millisecondes_monotones() const override;
};

} // namespace plateforme
