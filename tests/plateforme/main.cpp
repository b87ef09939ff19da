// The tests run inside a QCoreApplication, on a private session bus started before any
// connection is made (never the user's own bus). Started with --aide-copie-unique, it is the
// single-copy helper instead.
#include "bus_de_test.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <string_view>

namespace {

class BusPrive final : public ::testing::Environment {
public:
    void SetUp() override { essais::demarrer_bus(); }
    void TearDown() override { essais::arreter_bus(); }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // A second process of this very program, for the single-copy tests.
    if (argc >= 2 && std::string_view(argv[1]) == essais::option_aide_copie) {
        std::vector<std::string> arguments{argv[0]};
        arguments.insert(arguments.end(), argv + 2, argv + argc);
        return essais::aide_copie_unique(arguments);
    }
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new BusPrive);
    return RUN_ALL_TESTS();
}
