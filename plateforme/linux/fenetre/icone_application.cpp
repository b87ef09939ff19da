#include "icone_application.h"

#include "logique/image/reduction.h"

#include <QImage>

namespace plateforme {
namespace {

QString fichier_icone(int taille) {
    return QStringLiteral(":/icons/telephone-%1.png").arg(taille);
}

} // namespace

QIcon icone_application() {
    QIcon icone;
    for (const int taille : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icone.addFile(fichier_icone(taille), QSize(taille, taille));
    }
    return icone;
}

std::vector<coque::ImageIcone> images_icone_application() {
    std::vector<coque::ImageIcone> images;
    for (const auto taille : logique::cotes_zone) {
        const QImage image = QImage(fichier_icone(static_cast<int>(taille)))
                                 .convertToFormat(QImage::Format_RGBA8888);
        if (image.isNull()) {
            continue;
        }
        coque::ImageIcone icone{static_cast<std::uint32_t>(image.width()),
                                static_cast<std::uint32_t>(image.height()),
                                {}};
        icone.pixels.reserve(static_cast<std::size_t>(image.width()) * 4u *
                             static_cast<std::size_t>(image.height()));
        for (int y = 0; y < image.height(); ++y) {
            const auto* ligne = image.constScanLine(y);
            icone.pixels.insert(icone.pixels.end(), ligne,
                                ligne + static_cast<std::ptrdiff_t>(image.width()) * 4);
        }
        images.push_back(std::move(icone));
    }
    return images;
}

} // namespace plateforme
