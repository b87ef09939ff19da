// The tests run inside a QCoreApplication, on a private session bus started before any
// connection is made (never the user's own bus).
#include "bus_de_test.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

class BusPrive final : public ::testing::Environment {
public:
    void SetUp() override { essais::demarrer_bus(); }
    void TearDown() override { essais::arreter_bus(); }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new BusPrive);
    return RUN_ALL_TESTS();
}
