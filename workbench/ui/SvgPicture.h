#pragma once

#include <QIcon>
#include <QString>

#include <initializer_list>

// A picture drawn from a square SVG file once, at each of pixelSizes, into
// pixmaps that every copy of the icon shares. Unlike QIcon(svgFile) it loads
// no icon engine plugin and draws nothing again when a widget shows it; a size
// not drawn is scaled from the nearest one. A null icon when the file is no
// SVG picture.
QIcon SvgPicture(const QString &svgFile, std::initializer_list<int> pixelSizes);
