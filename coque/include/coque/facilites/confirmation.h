// Questions the program asks the user in a window of its own, which no web content can draw or
// answer. Called on the UI thread; nothing waits for the answer.
#pragma once

#include "logique/texte/catalogue.h"

#include <functional>
#include <string>

namespace coque {

class Confirmation {
public:
    virtual ~Confirmation() = default;
    // Shows `numero` as it will be dialled with the question and its two buttons; `fin` later
    // gets true for the call button only (cancel, closing the window: false), on the UI thread.
    virtual void confirmer_appel(const logique::TextesConfirmationAppel& textes,
                                 const std::string& numero, std::function<void(bool)> fin) = 0;
};

} // namespace coque
