#pragma once
// Giving freed memory back to the system. The C library keeps what a large reply's text and
// tree took once they are freed (glibc returns only the top of its heap by itself), so after
// one reply, or one page with large pictures or charts, the client would stay that much larger
// for the rest of its run.

#include <QtGlobal>

// Replies larger than this are followed by a release of freed memory.
inline constexpr qint64 kLargeReplyBytes = 4 * 1024 * 1024;

// Returns the freed memory of the process's heap to the system now (glibc's malloc_trim);
// nothing where the C library has no such call. True when memory was returned.
bool releaseFreedMemory();

// Releases freed memory shortly after, once the event loop is back and what the caller let go
// of is gone (a page left: its widgets, charts and pictures). Releases asked in quick
// succession are one.
void releaseMemorySoon();

// After a reply of that many bytes: when it is over kLargeReplyBytes, releases freed memory
// soon (releaseMemorySoon), once the reply's text and tree are gone.
void releaseMemoryAfterReply(qint64 replyBytes);
