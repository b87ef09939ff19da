/*
 * Keeps the desktop awake on request and reports wakes. empecher() tries the portal first and
 * falls back to the screen saver and logind when it fails; wakes come from logind_ and horloge_,
 * merged so that one wake is reported once.
 */
#include "veille_bureau.h"

#include "systeme/conversions.h"

#include <chrono>

namespace plateforme {
namespace {

using namespace std::chrono_literals;
constexpr auto meme_reveil = 60s;

} // namespace

VeilleBureau::VeilleBureau()
    : logind_([this](bool debut) {
          if (debut) {
              return;
          }
          horloge_.repartir(); // this wake is told: the clocks need not tell it again
          // The clocks may have noticed it first, on a look just after the wake.
          if (!vu_par_horloge_.isValid() ||
              std::chrono::milliseconds(vu_par_horloge_.elapsed()) >= meme_reveil) {
              reveille();
          }
          vu_par_horloge_.invalidate();
      }),
      horloge_([this] {
          vu_par_horloge_.start();
          reveille();
      }) {}

VeilleBureau::~VeilleBureau() {
    permettre();
}

void VeilleBureau::empecher(const std::string& application, const std::string& raison) {
    if (empechee_) {
        return;
    }
    empechee_ = true;
    const auto demande = ++demande_;
    portail_.prendre(en_qstring(raison), [this, demande, application = en_qstring(application),
                                          raison = en_qstring(raison)](bool tenue) {
        // After empecher(), permettre(), empecher(), demande_ is 3: a late answer to request 1
        // finds empechee_ true but must not start the fallback.
        if (!tenue && empechee_ && demande == demande_) {
            ecran_.prendre(application, raison);
            logind_.prendre(application, raison);
        }
    });
}

void VeilleBureau::permettre() {
    if (!empechee_) {
        return;
    }
    empechee_ = false;
    ++demande_;
    portail_.rendre();
    ecran_.rendre();
    logind_.rendre();
}

void VeilleBureau::sur_reveil(std::function<void()> reveil) {
    reveil_ = std::move(reveil);
}

void VeilleBureau::reveille() {
    if (reveil_) {
        reveil_();
    }
}

} // namespace plateforme
