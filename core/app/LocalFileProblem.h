#pragma once
// What is wrong with a local file the client reads at start or keeps reading (the configuration
// file, the services' session files): damaged, incomplete, too large or unreadable. The owner of
// the file keeps its problem while the file stays as it is; the welcome page names it, so a
// damaged file is not taken for a stopped service. The log holds the details.

#include "core/app/Localization.h"

#include <QString>

enum class LocalFileFault {
    unreadable,     // cannot be opened or read
    tooLarge,       // larger than the client reads
    notJson,        // not valid JSON
    notAnObject,    // JSON, but not an object
    missingKey,     // a required key is missing (key)
    wrongValue,     // a key holds a value of the wrong kind (key)
    undecryptable,  // cannot be decrypted with the passphrase
    wrongContent,   // decrypted JSON of the wrong shape
};

struct LocalFileProblem {
    QString path;
    LocalFileFault fault = LocalFileFault::unreadable;
    QString key;             // the key of missingKey and wrongValue
    qint64 limitBytes = 0;   // the limit of tooLarge
    bool operator==(const LocalFileProblem&) const = default;
};

// "The file <path> is damaged: it is not valid JSON." and the like, in each language.
LocalText localFileProblemText(const LocalFileProblem& problem);
// "The log has the details."
LocalText logHasTheDetailsText();
