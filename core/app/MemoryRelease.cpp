#include "core/app/MemoryRelease.h"

#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// Long enough for the caller to have dropped what it let go of (a reply read, a page deleted).
constexpr int kReleaseDelayMs = 500;
}  // namespace

bool releaseFreedMemory() {
#if defined(__GLIBC__)
    return malloc_trim(0) == 1;
#else
    return false;
#endif
}

void releaseMemorySoon() {
    static QTimer* timer = [] {
        auto* t = new QTimer;  // lives until the process ends
        t->setSingleShot(true);
        t->setInterval(kReleaseDelayMs);
        QObject::connect(t, &QTimer::timeout, [] { releaseFreedMemory(); });
        return t;
    }();
    timer->start();
}

void releaseMemoryAfterReply(qint64 replyBytes) {
    if (replyBytes > kLargeReplyBytes) releaseMemorySoon();
}
