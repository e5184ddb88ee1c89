/*
 * Decides from a picture's header whether it may be decoded, and words the refusal for the user.
 * decodeImageWithin reads the header first, compares its pixel count with the caller's limit, and
 * only then lets the same reader decode. The two limit texts format their numbers once and leave
 * the choice of language to a later call.
 */
#include "shell/ui/ImageChecks.h"

#include "core/app/Formatting.h"

#include <QImageReader>

#include <cmath>

ImageHeader readImageHeader(QImageReader& reader) {
    ImageHeader header;
    header.format = reader.format();
    header.size = reader.size();
    return header;
}

QImage decodeImageWithin(QImageReader& reader, qint64 maxPixels) {
    const ImageHeader header = readImageHeader(reader);
    // A header without a usable size is refused too, since there is nothing to measure; exactly
    // maxPixels still passes.
    if (!header.isImage() || header.pixels() > maxPixels) return {};
    // The decoder refuses a picture whose pixels need more than its ceiling (MiB); it is raised,
    // never lowered, to what the largest picture allowed takes at 8 bytes a pixel (16 bits a
    // channel).
    const qint64 neededMiB = (maxPixels * 8 + (1 << 20) - 1) / (1 << 20);
    // The division above rounds up: 40,000,000 pixels need 320,000,000 bytes, about 305.2 MiB, so
    // 306. A limit of 0 means no limit in Qt and is left alone, as setting a number would lower
    // it. The setting is process-wide and stays raised after this call.
    if (QImageReader::allocationLimit() != 0 && QImageReader::allocationLimit() < neededMiB)
        QImageReader::setAllocationLimit(int(neededMiB));
    QImage image;
    if (!reader.read(&image)) return {};
    return image;
}

namespace {
QString megapixels(qint64 pixels) { return formatNumber(double(pixels) / 1e6, 1); }
QString mebibytes(qint64 bytes) { return formatNumber(double(bytes) / double(1 << 20), 1); }
}  // namespace

LocalText imageTooLargeTitle() {
    return LocalText(QStringLiteral("圖片過大"), QStringLiteral("Ảnh quá lớn"), QStringLiteral("Image too large"));
}

LocalText imageOverPixelLimitText(QSize size, qint64 maxPixels) {
    const QString dimensions = QString::number(size.width()) + QStringLiteral(" × ") + QString::number(size.height());
    // Widened before multiplying: 65536 × 65536 would overflow an int.
    const QString area = megapixels(qint64(size.width()) * qint64(size.height()));
    const QString limit = megapixels(maxPixels);
    // The strings are captured by value because the lambda can run after this function has
    // returned.
    return LocalText([dimensions, area, limit](const KVLocalizations& language) {
        return localText(language,
                         dimensions + QStringLiteral(" 像素（") + area + QStringLiteral(" 百萬像素）超過 ") + limit +
                             QStringLiteral(" 百萬像素的上限。"),
                         dimensions + QStringLiteral(" điểm ảnh (") + area + QStringLiteral(" megapixel) vượt quá giới hạn ") +
                             limit + QStringLiteral(" megapixel."),
                         dimensions + QStringLiteral(" pixels (") + area + QStringLiteral(" megapixels) is over the limit of ") +
                             limit + QStringLiteral(" megapixels."));
    });
}

LocalText imageFileOverLimitText(qint64 bytes, qint64 maxBytes) {
    const QString size = mebibytes(bytes);
    const QString limit = mebibytes(maxBytes);
    return LocalText([size, limit](const KVLocalizations& language) {
        return localText(language,
                         QStringLiteral("檔案大小為 ") + size + QStringLiteral(" MiB，超過 ") + limit + QStringLiteral(" MiB 的上限。"),
                         QStringLiteral("Tệp có dung lượng ") + size + QStringLiteral(" MiB, vượt quá giới hạn ") + limit +
                             QStringLiteral(" MiB."),
                         QStringLiteral("The file is ") + size + QStringLiteral(" MiB, over the limit of ") + limit +
                             QStringLiteral(" MiB."));
    });
}
