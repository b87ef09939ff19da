#include "logique/pont/portee_pont.h"

#include <gtest/gtest.h>

namespace {

TEST(PorteePont, AdressesCouvertesParOrigineEtoile) {
    const struct {
        std::string_view origine, adresse;
        bool couverte;
    } cas[] = {
        {"https://portail.example.com", "https://portail.example.com/", true},
        {"https://portail.example.com", "https://portail.example.com", true},
        {"https://portail.example.com", "https://portail.example.com/telephone/?a=b#c", true},
        {"https://portail.example.com", "https://portail.example.com:443/x", true},
        {"https://portail.example.com", "https://PORTAIL.Example.com/x", true},
        {"https://portail.example.com", "https://jean:mdp@portail.example.com/x", true},
        {"https://portail.example.com", "https://portail.example.com:8443/", false},
        {"https://portail.example.com", "http://portail.example.com/", false},
        {"https://portail.example.com", "wss://portail.example.com/", false},
        {"https://portail.example.com", "https://portail.example.com.autre.example/", false},
        {"https://portail.example.com", "https://portail.example.com@autre.example/", false},
        {"https://portail.example.com", "https://autre.example\\@portail.example.com/", false},
        {"https://portail.example.com", "https://autre.example/?https://portail.example.com/",
         false},
        {"https://portail.example.com", "blob:https://portail.example.com/uuid", false},
        {"https://portail.example.com", "pas une adresse", false},
        {"https://portail.example.com:8443", "https://portail.example.com:8443/x", true},
        {"https://portail.example.com:8443", "https://portail.example.com/x", false},
        {"https://[2001:db8::1]:8443", "https://[2001:db8:0:0::1]:8443/x?y", true},
        {"https://[2001:db8::1]:8443", "https://[2001:db8::1]/x", false},
        {"https://[2001:db8::1]", "https://[2001:db8::2]/", false},
        {"https://192.0.2.10", "https://192.0.2.10/x", true},
        // Not origin texts: they cover nothing.
        {"", "https://portail.example.com/", false},
        {"null", "https://portail.example.com/", false},
        {"https://portail.example.com/", "https://portail.example.com/x", false},
        {"https://portail.example.com/telephone", "https://portail.example.com/telephone/x", false},
        {"https://jean@portail.example.com", "https://portail.example.com/", false},
        {"data:text/plain,x", "data:text/plain,x", false},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(logique::dans_portee_pont(c.origine, c.adresse), c.couverte)
            << c.origine << "/* contre " << c.adresse;
    }
}

} // namespace
