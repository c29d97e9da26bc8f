#pragma once

#include <QString>

// One download: fetches a URL or copies a local file into a named file.
// An instance lives for one call of Get_File.
class clsDownload
{
public:
    // Copies a local file (absolute path or file: URL) or downloads an http,
    // https or ftp address into sSaveFileName, synchronously. True only when
    // the whole resource was stored (http/https: with a 2xx status) and it
    // held at least one byte; the target is replaced atomically, so a failure
    // never leaves a partial file under that name nor destroys an earlier one.
    // A symbolic link under the target name is replaced, never followed. Only
    // regular files are copied, to the end of their data; a FIFO or a device
    // fails at once. Never throws.
    bool Get_File(const QString &sURLFileName, const QString &sSaveFileName);
};

// For tests only: a transfer that receives no byte for this many seconds is
// given up (a minute unless set; 0 or less restores that). Process-wide. The
// program itself never calls it: a stalled server is waited for a minute.
void SetStallLimitForTests(long seconds);
