// Another program than the tests': the single-copy helper in an executable of its own. To the
// guard of the test program it is a stranger, whatever it does on the bus.
#include "bus_de_test.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    return essais::aide_copie_unique(std::vector<std::string>(argv, argv + argc));
}
