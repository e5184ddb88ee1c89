#pragma once
// The language a test shows its views in, for the test's scope: the language before it is put
// back when the scope ends, whatever way the test leaves it (a failed check returns early).

#include "core/app/Localization.h"

namespace testsupport {

class ScopedLanguage {
public:
    explicit ScopedLanguage(KVLocalizations::Kind kind) : m_before(currentLanguage()) {
        setCurrentLanguage(KVLocalizations(kind));
    }
    ~ScopedLanguage() { setCurrentLanguage(m_before); }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

private:
    KVLocalizations m_before;
};

}  // namespace testsupport
