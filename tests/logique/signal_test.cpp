#include "logique/signal.h"

#include <gtest/gtest.h>

namespace {

using logique::Signal;

TEST(Signal, DetailsEtScripts) {
    const struct {
        Signal signal;
        std::string_view detail;
    } cas[] = {
        {Signal::composer, R"({"type":"composer"})"},
        {Signal::repondre, R"({"action":"repondre","type":"action"})"},
        {Signal::refuser, R"({"action":"refuser","type":"action"})"},
        {Signal::ouvrir, R"({"action":"ouvrir","type":"action"})"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(logique::detail_signal(c.signal), c.detail);
        EXPECT_EQ(logique::script_signal(c.signal),
                  "window.dispatchEvent(new CustomEvent('coque-bureau', { detail: " +
                      std::string(c.detail) + " }))");
    }
    EXPECT_EQ(
        logique::script_signal(Signal::composer),
        R"(window.dispatchEvent(new CustomEvent('coque-bureau', { detail: {"type":"composer"} })))");
}

} // namespace
