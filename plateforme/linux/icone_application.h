// The application's own icon, embedded in the program.
#pragma once

#include "coque/zone_notification.h"

#include <QIcon>
#include <optional>

namespace plateforme {

QIcon icone_application();
// The 32-pixel image as RGBA pixels, the base of the tray image when no operator icon is known.
std::optional<coque::ImageIcone> image_icone_application();

} // namespace plateforme
