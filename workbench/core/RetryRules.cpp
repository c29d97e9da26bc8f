/*
 * Stateless decisions for a download's retry loop: RetryWaitMs sets the pause, RangeValidator
 * picks the value that binds the next range request, and JudgeReply gets that value back as
 * validatorSent to judge the reply.
 */
#include "RetryRules.h"

#include <algorithm>

namespace {

constexpr qint64 kLongestWaitSeconds = 30;

bool isStrongEtag(const QByteArray &etag)
{
    // A lone quote both starts and ends with one, hence the length test.
    return etag.size() >= 2 && etag.startsWith('"') && etag.endsWith('"');
}

} // namespace

qint64 RetryWaitMs(int retry, qint64 retryAfterSeconds)
{
    // A server's 0 means no wait; without an answer, retry 3 gives 1 << 2 = 4 seconds.
    const qint64 seconds =
        retryAfterSeconds >= 0 ? retryAfterSeconds : qint64(1) << std::clamp(retry - 1, 0, 30);
    // Capped before multiplying, so a huge server value cannot overflow.
    return std::min(seconds, kLongestWaitSeconds) * 1000;
}

QByteArray RangeValidator(const QByteArray &etag, const QByteArray &lastModified)
{
    // A weak ETag (W/"...") may never bind a range: the parts of two
    // versions that it calls alike could be spliced together.
    if (isStrongEtag(etag))
        return etag;
    return lastModified;
}

ReplyVerdict JudgeReply(qint64 from, long status, qint64 rangeFirst, qint64 rangeTotal,
                        const QByteArray &etag, const QByteArray &validatorSent, qint64 knownTotal)
{
    if (status == 206) {
        if (rangeFirst != from)
            return {ReplyFit::Refused,
                    rangeFirst < 0
                        ? QStringLiteral("the server sent part of the file without saying which")
                        : QStringLiteral("the server sent the file from byte %1 instead of %2")
                              .arg(rangeFirst)
                              .arg(from)};
        const bool otherLength = knownTotal >= 0 && rangeTotal >= 0 && rangeTotal != knownTotal;
        // A missing ETag is no mismatch, but a weak one differs from the strong one sent.
        const bool otherVersion =
            from > 0 && isStrongEtag(validatorSent) && !etag.isEmpty() && etag != validatorSent;
        if (otherLength || otherVersion)
            return {ReplyFit::Refused, QStringLiteral("the file changed on the server")};
        return {ReplyFit::Continues, {}};
    }
    if (from > 0 && status >= 200 && status <= 299)
        return {ReplyFit::StartsOver, {}};
    // A 200 with from 0 ends here: its first byte is the file's first.
    return {ReplyFit::Continues, {}};
}
