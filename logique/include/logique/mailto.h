// What a mailto: link may hand the desktop's mail program: recipients, copies, subject and body.
// Other header fields ("attach=", "from=", mail-program extensions) could attach local files or
// send on the user's behalf, so they are left out.
#pragma once

#include "logique/url/url.h"

#include <string>

namespace logique {

// The mailto: address with only its recipients and the "to", "cc", "bcc", "subject" and "body"
// fields of its query (names compared after percent-decoding, in any letter case), each kept as
// written; no fragment. `url` must be a mailto: URL.
[[nodiscard]] std::string mailto_epure(const Url& url);

} // namespace logique
