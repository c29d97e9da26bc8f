#pragma once

#include <QString>

// Get_File of a new clsDownload with the busy cursor shown around it.
bool DownloadFile(const QString &source, const QString &target);
