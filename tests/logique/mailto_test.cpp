// Only recipients, copies, subject and body of a mailto: link reach the mail program.
#include "logique/mailto.h"

#include <gtest/gtest.h>

namespace {

TEST(Mailto, SeulsLesChampsDuMessageRestent) {
    const struct {
        std::string_view lien;
        std::string_view epure;
    } cas[] = {
        {"mailto:marie@exemple.test", "mailto:marie@exemple.test"},
        {"mailto:marie@exemple.test?subject=Bonjour&body=%C3%A0%20demain",
         "mailto:marie@exemple.test?subject=Bonjour&body=%C3%A0%20demain"},
        {"mailto:a@x.test,b@x.test?cc=c@x.test&bcc=d@x.test&to=e@x.test",
         "mailto:a@x.test,b@x.test?cc=c@x.test&bcc=d@x.test&to=e@x.test"},
        {"mailto:marie@exemple.test?attach=.ssh/id_rsa&subject=Salut",
         "mailto:marie@exemple.test?subject=Salut"},
        {"mailto:m@x.test?ATTACHMENT=~/a&Attach=b&%61ttach=c&from=pdg@x.test&X-Mailer=y",
         "mailto:m@x.test"},
        // Names in any case, or percent-encoded, still name the same allowed field.
        {"mailto:m@x.test?Subject=A&%62ody=B&CC=c@x.test",
         "mailto:m@x.test?Subject=A&%62ody=B&CC=c@x.test"},
        {"mailto:?to=m@x.test&&body&attach", "mailto:?to=m@x.test&body"},
        {"mailto:m@x.test?subject=a#attach=b", "mailto:m@x.test?subject=a"},
    };
    for (const auto& c : cas) {
        const auto url = logique::analyser_url(c.lien);
        ASSERT_TRUE(url.has_value()) << c.lien;
        EXPECT_EQ(logique::mailto_epure(*url), c.epure) << c.lien;
    }
}

} // namespace
