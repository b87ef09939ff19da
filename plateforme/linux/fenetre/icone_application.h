// The application's own icon, embedded in the program.
#pragma once

#include "coque/facilites/zone_notification.h"

#include <QIcon>
#include <vector>

namespace plateforme {

QIcon icone_application();
// The images at the tray's sizes as RGBA pixels, the base of the tray images when no operator
// icon is known.
std::vector<coque::ImageIcone> images_icone_application();

} // namespace plateforme
