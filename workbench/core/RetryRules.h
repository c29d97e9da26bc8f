#pragma once

// When and how a download that broke off is tried again: the waits, the
// validator a range request is bound to, and what a reply to it may be.

#include <QByteArray>
#include <QString>

// Retries in a row that bring no byte beyond what the file already had; a
// try that brings new bytes starts the count again.
inline constexpr int kMaxRetries = 5;

// Milliseconds to wait before retry number retry (1 to kMaxRetries) of a run:
// 1, 2, 4, 8 and 16 seconds, or the retryAfterSeconds the server asked for
// (-1: it asked for none), never more than 30 seconds.
qint64 RetryWaitMs(int retry, qint64 retryAfterSeconds);

// What a range request is bound to ("If-Range"): the ETag when it is a strong
// one, else Last-Modified; empty when the reply had neither, and the file is
// then fetched again from its first byte.
QByteArray RangeValidator(const QByteArray &etag, const QByteArray &lastModified);

// What a reply's body is to the file being written.
enum class ReplyFit
{
    Continues,  // its first byte is the next byte of the file
    StartsOver, // it is the whole resource again: the file starts over
    Refused,    // it cannot be part of the file; the item fails
};

struct ReplyVerdict
{
    ReplyFit fit = ReplyFit::Continues;
    QString why; // for Refused: what is wrong, in the user's words
};

// The verdict on a reply with status to a request for the bytes from
// offset from on (0: the whole resource; more only with a validator sent),
// by the reply's Content-Range (rangeFirst, rangeTotal; -1 for none or
// unknown) and ETag, against the validator sent and the resource's length
// known from earlier replies (-1: unknown). Only a 206 that begins at from,
// for the same length and the same ETag, continues; any other success status
// to a range request starts over; a status that is no success is left to the
// status checks (Continues).
ReplyVerdict JudgeReply(qint64 from, long status, qint64 rangeFirst, qint64 rangeTotal,
                        const QByteArray &etag, const QByteArray &validatorSent, qint64 knownTotal);
