/*
 * Turns a recorded file fault into a sentence for the user in Traditional Chinese, Vietnamese and
 * English. The fault selects three templates, and one helper fills the same path, key and number
 * into each of them. No file is touched here: the wording depends on the fields of the given
 * problem alone.
 */
#include "core/app/LocalFileProblem.h"

namespace {
// The templates come in the order LocalText is given them. Key and number default to empty, so a
// template that uses %key or %n needs its caller to pass the value.
LocalText forPath(const QString& zhHant, const QString& vi, const QString& en, const QString& path, const QString& key = {},
                  const QString& number = {}) {
    // The path last: a path may hold what looks like a placeholder.
    const auto fill = [&](QString text) {
        // With the path "/tmp/%n.json", the template's own %n is already replaced when the path
        // goes in, so the name appears unchanged.
        return text.replace(QStringLiteral("%key"), key).replace(QStringLiteral("%n"), number).replace(QStringLiteral("%path"), path);
    };
    return LocalText(fill(zhHant), fill(vi), fill(en));
}
}  // namespace

LocalText localFileProblemText(const LocalFileProblem& p) {
    // There is no default case, so a compiler can warn when a new fault has no sentence.
    switch (p.fault) {
    case LocalFileFault::unreadable:
        return forPath(QStringLiteral("無法讀取檔案 %path。"), QStringLiteral("Không thể đọc tệp %path."),
                       QStringLiteral("The file %path cannot be read."), p.path);
    case LocalFileFault::tooLarge:
        // Whole KiB, rounded down: a limit of 1048576 bytes reads as 1024, one of 1535 as 1. The
        // empty braces skip the key.
        return forPath(QStringLiteral("檔案 %path 大於 %n KiB。"), QStringLiteral("Tệp %path lớn hơn %n KiB."),
                       QStringLiteral("The file %path is larger than %n KiB."), p.path, {}, QString::number(p.limitBytes / 1024));
    case LocalFileFault::notJson:
        return forPath(QStringLiteral("檔案 %path 已損壞：不是有效的 JSON。"), QStringLiteral("Tệp %path bị hỏng: không phải JSON hợp lệ."),
                       QStringLiteral("The file %path is damaged: it is not valid JSON."), p.path);
    case LocalFileFault::notAnObject:
        return forPath(QStringLiteral("檔案 %path 已損壞：不是 JSON 物件。"), QStringLiteral("Tệp %path bị hỏng: không phải đối tượng JSON."),
                       QStringLiteral("The file %path is damaged: it is not a JSON object."), p.path);
    case LocalFileFault::missingKey:
        // The problem must carry its key here and for wrongValue, or the quotes in the sentence
        // stay empty.
        return forPath(QStringLiteral("檔案 %path 不完整：缺少 \"%key\"。"), QStringLiteral("Tệp %path không đầy đủ: thiếu \"%key\"."),
                       QStringLiteral("The file %path is incomplete: \"%key\" is missing."), p.path, p.key);
    case LocalFileFault::wrongValue:
        return forPath(QStringLiteral("檔案 %path 中 \"%key\" 的值不正確。"), QStringLiteral("Tệp %path có giá trị sai ở \"%key\"."),
                       QStringLiteral("The file %path holds a wrong value in \"%key\"."), p.path, p.key);
    case LocalFileFault::undecryptable:
        return forPath(QStringLiteral("檔案 %path 已損壞：無法解密。"), QStringLiteral("Tệp %path bị hỏng: không thể giải mã."),
                       QStringLiteral("The file %path is damaged: it cannot be decrypted."), p.path);
    case LocalFileFault::wrongContent:
        return forPath(QStringLiteral("檔案 %path 已損壞：內容不正確。"), QStringLiteral("Tệp %path bị hỏng: nội dung không đúng."),
                       QStringLiteral("The file %path is damaged: its content is not what it should be."), p.path);
    }
    // Reached just for a value outside the enumerators; the bare path still tells which file is
    // meant.
    return LocalText(p.path);
}

LocalText logHasTheDetailsText() {
    return LocalText(QStringLiteral("詳細資訊請見日誌。"), QStringLiteral("Nhật ký có thông tin chi tiết."),
                     QStringLiteral("The log has the details."));
}
