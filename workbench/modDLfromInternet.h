#pragma once

#include "FailureReason.h"

#include <QString>

// Fetches source (a link address or a local file path) into the file target
// (a full path) with Get_File of a new clsDownload, showing the busy cursor
// meanwhile. True when the file was stored; false on any failure, which
// *failure (when given) then explains.
bool DownloadFile(const QString &source, const QString &target, FailureReason *failure = nullptr);
