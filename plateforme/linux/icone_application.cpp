/*
 * Serves the application's icon from the images embedded in the program, once as a multi-size Qt
 * icon and once as raw pixels for code that does not use Qt's icon type.
 */
#include "icone_application.h"

#include <QImage>

namespace plateforme {

QIcon icone_application() {
    QIcon icone;
    for (const int taille : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icone.addFile(QStringLiteral(":/icons/telephone-%1.png").arg(taille),
                      QSize(taille, taille));
    }
    return icone;
}

std::optional<coque::ImageIcone> image_icone_application() {
    const QImage image =
        QImage(QStringLiteral(":/icons/telephone-32.png")).convertToFormat(QImage::Format_RGBA8888);
    // A resource that failed to load stays null through the conversion, so this one test covers
    // both steps.
    if (image.isNull()) {
        return std::nullopt;
    }
    coque::ImageIcone icone{
        static_cast<std::uint32_t>(image.width()), static_cast<std::uint32_t>(image.height()), {}};
    // Four bytes a pixel: a 32 by 32 image takes 4096.
    icone.pixels.reserve(static_cast<std::size_t>(image.width()) * 4u *
                         static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto* ligne = image.constScanLine(y);
        icone.pixels.insert(icone.pixels.end(), ligne,
                            ligne + static_cast<std::ptrdiff_t>(image.width()) * 4);
    }
    return icone;
}

} // namespace plateforme
