// Restarts the program decides on its own wait for the end of any call: here, the session bus lost.
#include "faux.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(Relance, BusPerduRelanceApresLAppel) {
    essais::Bureau bureau;
    ASSERT_TRUE(bureau.creer().preparer(false, {"telephone-bureau"}));
    bureau.attendre(); // the update schedule, planned once the kind of installation is known
    bureau.executeur.oublier_differees();
    auto& telephone = bureau.application->etat().telephone;
    telephone.ecrire({0, logique::StatutLigne::pret, true});

    bureau.application->bus_session_perdu();
    bureau.attendre();
    EXPECT_NE(bureau.journal().find(" bus de session perdu\n"), std::string::npos);
    for (std::size_t i = 0; i < 2; ++i) { // still in the call: looked at again 30 s later
        ASSERT_EQ(bureau.executeur.delais(), std::vector<std::chrono::milliseconds>(i + 1, 30s));
        EXPECT_EQ(bureau.processus.relances, 0);
        ASSERT_TRUE(bureau.executeur.executer_un());
    }
    telephone.ecrire({0, logique::StatutLigne::pret, false});
    ASSERT_TRUE(bureau.executeur.executer_un());
    EXPECT_EQ(bureau.processus.relances, 1);
    EXPECT_NE(bureau.journal().find(" bus de session perdu : relance\n"), std::string::npos);
}

TEST(Relance, BusPerduHorsAppelRelanceAussitot) {
    essais::Bureau bureau;
    ASSERT_TRUE(bureau.creer().preparer(false, {"telephone-bureau"}));
    bureau.attendre(); // the update schedule, planned once the kind of installation is known
    bureau.executeur.oublier_differees();
    bureau.application->bus_session_perdu();
    bureau.attendre();
    EXPECT_EQ(bureau.processus.relances, 1);
    EXPECT_EQ(bureau.executeur.differees(), 0u);
}

} // namespace
