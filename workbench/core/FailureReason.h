#pragma once

#include "result.h"

#include <QString>

// What kind of fault ended an item.
enum class FailureKind
{
    None,        // the item did not fail
    Source,      // the source names nothing that can be fetched, cannot be read or is empty
    Http,        // the server answered with a status that carries no resource
    Network,     // the connection or the transfer failed
    Certificate, // the server's certificate is not trusted
    Target,      // the item cannot be stored: folder missing or read-only, disk full, bad name
    Cancelled,   // the user cancelled the transfer
    Module,      // the download module cannot be loaded
    Confinement, // the transfer cannot be kept from writing outside the item's folder
};

// Why an item failed: its kind and a short text for the user, such as
// "HTTP 404 Not Found" or "cannot write: No space left on device", in the
// words of libcurl and of the system where they have them. An item that did
// not fail has kind None and no text.
using FailureReason = vbase::Error<FailureKind>;

// An item's transfer: stored, or why not.
using ItemResult = vbase::Result<void, FailureKind>;

// A failed write of an item's file as an item's failure: Cancelled when the
// write was cancelled, Target otherwise.
inline FailureReason TargetFailure(const vbase::Error<> &error)
{
    return {error.kind == vbase::ErrorKind::Cancelled ? FailureKind::Cancelled
                                                      : FailureKind::Target,
            error.text};
}
