#pragma once
// Pictures read from outside (a picked file, a file the configuration names) are measured before
// they are decoded: the file's size before it is read, and the width and height its header gives
// (read without decoding) before any pixel memory is taken. Only what is within the limits is
// decoded; the decoder's own allocation ceiling is raised to what the pixel limit needs, so a
// picture within the limits is never refused by it.

#include "core/app/Localization.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

class QImageReader;

struct ImageLimits {
    qint64 maxFileBytes = 0;
    qint64 maxPixels = 0;
};

// What a picture's header says, read without decoding.
struct ImageHeader {
    QByteArray format;  // empty: no picture the decoder knows
    QSize size;         // invalid or empty when the header gives none
    bool isImage() const { return !format.isEmpty() && size.isValid() && !size.isEmpty(); }
    qint64 pixels() const { return qint64(size.width()) * qint64(size.height()); }
};
ImageHeader readImageHeader(QImageReader& reader);

// The picture, decoded only when its header gives a size of at most maxPixels; a null image
// otherwise or when the data does not decode.
QImage decodeImageWithin(QImageReader& reader, qint64 maxPixels);

// Why a picture was refused, for the user: "Image too large" as a title, and what is over which
// limit ("6500 × 6500 pixels (42.3 megapixels) is over the limit of 40 megapixels.", "The file is
// 48.5 MiB, over the limit of 32 MiB.").
LocalText imageTooLargeTitle();
LocalText imageOverPixelLimitText(QSize size, qint64 maxPixels);
LocalText imageFileOverLimitText(qint64 bytes, qint64 maxBytes);
