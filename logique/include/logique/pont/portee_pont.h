// The reach of the bridge granted to the instance: the pattern "<origin>/*", that is any path,
// query and fragment of exactly that origin.
#pragma once

#include <string_view>

namespace logique {

// True when `adresse` lies under the pattern made of `origine` (an origin text such as
// "https://example.com:8443") followed by "/*". Scheme, host and port must match, the port
// after defaults; user information in the address changes nothing. An origin text that is not
// one (a path, a query, credentials, an opaque origin) covers nothing.
[[nodiscard]] bool dans_portee_pont(std::string_view origine, std::string_view adresse);

} // namespace logique
