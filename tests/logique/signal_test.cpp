#include "logique/pont/signal.h"

#include <gtest/gtest.h>

namespace {

using logique::ActionAppel;
using logique::Signal;

TEST(Signal, DetailsEtScripts) {
    const struct {
        Signal signal;
        std::string_view detail;
    } cas[] = {
        {logique::Composer{}, R"({"type":"composer"})"},
        {ActionAppel::repondre, R"({"action":"repondre","type":"action"})"},
        {ActionAppel::refuser, R"({"action":"refuser","type":"action"})"},
        {ActionAppel::ouvrir, R"({"action":"ouvrir","type":"action"})"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(logique::detail_signal(c.signal), c.detail);
        // The script is rebuilt from the expected detail, so both functions must agree on the same
        // JSON; the literal check after the loop does not depend on that assembly.
        EXPECT_EQ(logique::script_signal(c.signal),
                  "window.dispatchEvent(new CustomEvent('coque-bureau', { detail: " +
                      std::string(c.detail) + " }))");
    }
    EXPECT_EQ(
        logique::script_signal(logique::Composer{}),
        R"(window.dispatchEvent(new CustomEvent('coque-bureau', { detail: {"type":"composer"} })))");
}

TEST(Signal, ActionsEtLeursTextes) {
    // Walking the shared table covers an action added to it later, in both directions.
    for (const auto& [action, texte] : logique::textes_actions) {
        EXPECT_EQ(logique::texte_action(action), texte);
        EXPECT_EQ(logique::action_de(texte), action);
    }
    // Whatever else a notification server sends is not an action of ours.
    for (const std::string_view autre : {"default", "", "Repondre", "repondre ", "inline-reply"}) {
        EXPECT_EQ(logique::action_de(autre), std::nullopt) << autre;
    }
}

} // namespace
