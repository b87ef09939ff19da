// The core's tests run inside a Qt application object: the test thread's event loop is the UI
// thread that the core hands work to.
#include "fils_essai.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#if defined(__SANITIZE_THREAD__)
// Qt's own allocations, frees and waits happen in code the sanitizer does not instrument, and
// synchronise through futexes it cannot see (fils_essai.h explains how our data avoids them).
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n";
}
#endif

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    essais::FilPrincipal::instance(); // on this thread, the UI thread
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
