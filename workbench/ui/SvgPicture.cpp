/*
 * Parses the SVG once, then paints it into a square image for each requested size and collects the
 * results in one icon.
 */
#include "SvgPicture.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

QIcon SvgPicture(const QString &svgFile, std::initializer_list<int> pixelSizes)
{
    QSvgRenderer renderer(svgFile);
    if (!renderer.isValid())
        return {};
    QIcon icon;
    for (const int side : pixelSizes) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        // A new QImage's pixels are uninitialised until filled.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
