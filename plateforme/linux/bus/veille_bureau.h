// The desktop's sleep and screen lock: the portal where one runs, else the screen saver's and
// logind's inhibitors together; the wake from logind, or from the clocks when logind said nothing.
#pragma once

#include "bus/inhibition_ecran.h"
#include "bus/inhibition_portail.h"
#include "bus/logind_dbus.h"
#include "coque/facilites/veille.h"
#include "systeme/surveillance_horloge.h"

#include <QElapsedTimer>

namespace plateforme {

class VeilleBureau final : public coque::Veille {
public:
    // On the UI thread.
    VeilleBureau();
    ~VeilleBureau() override;
    VeilleBureau(const VeilleBureau&) = delete;
    VeilleBureau& operator=(const VeilleBureau&) = delete;

    void empecher(const std::string& application, const std::string& raison) override;
    void permettre() override;
    void sur_reveil(std::function<void()> reveil) override;

private:
    void reveille();

    InhibitionPortail portail_;
    InhibitionEcran ecran_;
    LogindDbus logind_;
    SurveillanceHorloge horloge_;
    bool empechee_ = false;
    std::uint64_t demande_ = 0; // the empecher() a portal answer belongs to
    std::function<void()> reveil_;
    QElapsedTimer vu_par_horloge_; // a wake the clocks told, which logind may tell again
};

} // namespace plateforme
