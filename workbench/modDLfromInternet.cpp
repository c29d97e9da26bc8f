/*
 * Runs each download on its own object, with cleanup left to scope exit.
 */
#include "modDLfromInternet.h"

#include "BusyCursor.h"
#include "clsDownload.h"

#include <memory>

bool DownloadFile(const QString &source, const QString &target, FailureReason *failure)
{
    const auto download = std::make_unique<clsDownload>();
    // Destroyed before download, so the cursor is restored first, even if Get_File throws.
    const BusyCursor busy;
    return download->Get_File(source, target, failure);
}
