// Windows toast notifications: the XML of the incoming-call and plain toasts, and the application
// id they are shown under.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace logique::windows {

// The id under which a program that is not installed (a development build) may still show
// notifications: Windows PowerShell's.
inline constexpr std::string_view identifiant_powershell =
    "{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\WindowsPowerShell\\v1.0\\powershell.exe";

// The incoming-call toast: silent, incoming-call scenario, "repondre" and "refuser" buttons.
[[nodiscard]] std::string xml_notification_appel(std::string_view titre, std::string_view corps,
                                                 std::string_view repondre,
                                                 std::string_view refuser);

// A plain two-line toast with the default sound.
[[nodiscard]] std::string xml_notification_simple(std::string_view titre, std::string_view corps);

// The application id for notifications: PowerShell's when the program's path is unknown or when it
// runs from a build folder (its parent folder ends with "\debug" or "\release"), else the
// application identifier.
[[nodiscard]] std::string identifiant_notification(std::optional<std::string_view> chemin_programme,
                                                   std::string_view identifiant_application);

} // namespace logique::windows
