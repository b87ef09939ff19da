/*
 * Turns the tray icon's appearance into what the panel reads over D-Bus, and hands the panel's
 * clicks to the program. definir converts the images and tooltip, stores them for the property
 * getters and signals only what differs from the stored copy. A token received before a click
 * waits in jeton_ until Activate takes it for the click handler.
 */
#include "element_sni.h"

#include "fenetre/jeton_activation.h"
#include "systeme/fil_principal.h"
#include "telephone/configuration.h"

#include <limits>

namespace plateforme {
namespace {

// The size goes along because a string_view need not end with a null character.
QString depuis(std::string_view texte) {
    return QString::fromUtf8(texte.data(), static_cast<qsizetype>(texte.size()));
}

} // namespace

// A rejected image is skipped and the others keep their order, so the result may be shorter than
// the input, or empty.
QList<PixmapSni> images_sni(const std::vector<coque::ImageIcone>& images) {
    QList<PixmapSni> resultat;
    for (const auto& image : images) {
        constexpr auto limite = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
        const std::uint64_t largeur = image.largeur;
        const std::uint64_t hauteur = image.hauteur;
        // Four bytes per pixel: a 16 x 16 image must bring exactly 1024 bytes. The copy loop
        // relies on it, reading four bytes at each step.
        if (largeur == 0 || hauteur == 0 || largeur * hauteur * 4 > limite ||
            image.pixels.size() != largeur * hauteur * 4) {
            continue;
        }
        QByteArray octets(static_cast<qsizetype>(image.pixels.size()), Qt::Uninitialized);
        const auto* source = image.pixels.data();
        auto* cible = octets.data();
        // The protocol wants each pixel as a 32-bit ARGB word sent big-endian: A, R, G, B.
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
            // Alpha moves from last to first: R=10, G=20, B=30, A=255 is written as 255, 10, 20,
            // 30.
            cible[i] = static_cast<char>(source[i + 3]);
            cible[i + 1] = static_cast<char>(source[i]);
            cible[i + 2] = static_cast<char>(source[i + 1]);
            cible[i + 3] = static_cast<char>(source[i + 2]);
        }
        resultat.push_back(
            PixmapSni{static_cast<int>(largeur), static_cast<int>(hauteur), std::move(octets)});
    }
    return resultat;
}

InfobulleSni infobulle_sni(const std::string& infobulle) {
    InfobulleSni resultat;
    const auto fin_ligne = infobulle.find('\n');
    if (fin_ligne == std::string::npos) {
        resultat.titre = depuis(infobulle);
    } else {
        resultat.titre = depuis(std::string_view(infobulle).substr(0, fin_ligne));
        // Panels read the description as markup: it is plain text here.
        resultat.texte = depuis(std::string_view(infobulle).substr(fin_ligne + 1))
                             .replace(QLatin1Char('&'), QLatin1String("&amp;"))
                             .replace(QLatin1Char('<'), QLatin1String("&lt;"))
                             .replace(QLatin1Char('>'), QLatin1String("&gt;"));
    }
    return resultat;
}

AdaptateurSni::AdaptateurSni(QObject* porteur, QDBusObjectPath menu, JetonPanneau& jeton)
    : QDBusAbstractAdaptor(porteur), menu_(std::move(menu)), jeton_(jeton) {}

void AdaptateurSni::definir(const coque::ApparenceIcone& apparence, bool annoncer) {
    auto images = images_sni(apparence.images);
    auto infobulle = infobulle_sni(apparence.infobulle);
    // Both comparisons must come before the moves below, which overwrite the old values.
    const bool nouvelle_image = images != images_;
    const bool nouvelle_infobulle = infobulle != infobulle_;
    images_ = std::move(images);
    infobulle_ = std::move(infobulle);
    // Signals follow the store, so a panel that reads the property on NewIcon gets the new image.
    if (annoncer && nouvelle_image) {
        emit NewIcon();
    }
    if (annoncer && nouvelle_infobulle) {
        emit NewToolTip();
    }
}

QString AdaptateurSni::categorie() const {
    return QStringLiteral("Communications");
}

QString AdaptateurSni::id() const {
    return depuis(configuration::identifiant);
}

QString AdaptateurSni::titre() const {
    return depuis(configuration::nom_produit);
}

QString AdaptateurSni::statut() const {
    return QStringLiteral("Active");
}

void AdaptateurSni::ContextMenu(int, int) {
    // The panel shows the menu of the Menu property itself.
}

// The token is taken while the call is served, not when the queued work runs, since another could
// have replaced it by then.
void AdaptateurSni::Activate(int, int) {
    // Queued: the panel gets its answer before the window work starts.
    sur_fil_principal(
        [this, jeton = jeton_.prendre()] {
            if (clic_) {
                avec_jeton_activation(jeton, clic_);
            }
        },
        this);
}

void AdaptateurSni::ProvideXdgActivationToken(const QString& token) {
    jeton_.recevoir(token);
}

void AdaptateurSni::SecondaryActivate(int, int) {}

void AdaptateurSni::Scroll(int, const QString&) {}

} // namespace plateforme
