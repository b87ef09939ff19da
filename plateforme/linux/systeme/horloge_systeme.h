// The system's wall clock, as the core's clock facility.
#pragma once

#include "coque/facilites/horloge.h"

namespace plateforme {

class HorlogeSysteme final : public coque::Horloge {
public:
    std::int64_t secondes_unix() const override;
};

} // namespace plateforme
