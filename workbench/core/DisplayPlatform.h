#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

// The Qt platform plugin the workbench asks for, given its command line and
// environment: "xcb" on a Wayland session that offers XWayland, because a
// Wayland client can neither place its own window nor keep it above others;
// empty (Qt's own choice) otherwise, and whenever the user chose a platform
// (QT_QPA_PLATFORM, -platform or --platform).
QByteArray ChooseDisplayPlatform(const QStringList &arguments,
                                 const QProcessEnvironment &environment);
