#pragma once

#include <QIcon>
#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

// A picture drawn from a square SVG file once, at each of pixelSizes, into
// pixmaps that every copy of the icon shares. Unlike QIcon(svgFile) it loads
// no icon engine plugin and draws nothing again when a widget shows it; a size
// not drawn is scaled from the nearest one. A null icon when the file is no
// SVG picture.
QIcon SvgPicture(const QString &svgFile, std::initializer_list<int> pixelSizes);

struct SvgPictureRequest
{
    QString svgFile;
    std::vector<int> pixelSizes;
};

// Starts drawing the pictures on a worker thread, in the order given, while
// the caller goes on. A later SvgPicture call for the same file and sizes
// takes the drawn images (or draws them itself when the worker has not begun
// that one yet); the result is the same as without this call. Needs a
// QGuiApplication. Only the first call in a process starts a batch. first,
// when given, runs on the worker before it draws.
void PrepareSvgPictures(std::vector<SvgPictureRequest> requests, std::function<void()> first = {});
