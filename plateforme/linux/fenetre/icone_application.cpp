#include "icone_application.h"

#include "logique/image/png.h"
#include "logique/image/reduction.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <optional>
#include <span>

namespace plateforme {
namespace {

// Decoded here rather than by Qt's image reader, which looks through every image-format plugin
// and icon engine on the way: the icon is needed before the first page.
std::optional<logique::ImageRgba> lire_icone(int taille) {
    QFile fichier(QStringLiteral(":/icons/telephone-%1.png").arg(taille));
    if (!fichier.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray octets = fichier.readAll();
    auto image =
        logique::decoder_png(std::span(reinterpret_cast<const std::uint8_t*>(octets.constData()),
                                       static_cast<std::size_t>(octets.size())));
    if (!image) {
        return std::nullopt;
    }
    return std::move(*image);
}

} // namespace

QIcon icone_application() {
    QIcon icone;
    for (const int taille : {16, 22, 24, 32, 48, 64, 128, 256}) {
        if (const auto image = lire_icone(taille)) {
            const auto largeur = static_cast<int>(image->largeur);
            const QImage vue(image->pixels.data(), largeur, static_cast<int>(image->hauteur),
                             qsizetype{largeur} * 4, QImage::Format_RGBA8888);
            icone.addPixmap(QPixmap::fromImage(vue)); // a copy: `vue` borrows the pixels
        }
    }
    return icone;
}

std::vector<coque::ImageIcone> images_icone_application() {
    std::vector<coque::ImageIcone> images;
    for (const auto taille : logique::cotes_zone) {
        if (auto image = lire_icone(static_cast<int>(taille))) {
            images.push_back({image->largeur, image->hauteur, std::move(image->pixels)});
        }
    }
    return images;
}

} // namespace plateforme
