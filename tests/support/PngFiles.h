#pragma once
// PNG pictures of any size built without drawing them: a transparent grey picture whose rows are
// all zero, so even a large one is small on disk and quick to make, and decodes to 4 bytes a
// pixel (grey with alpha).

#include <QByteArray>
#include <QtEndian>

namespace testsupport {
inline QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray body = QByteArray(type, 4) + data;
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : body) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    chunk += body;
    QByteArray tail(4, '\0');
    qToBigEndian(crc ^ 0xFFFFFFFFu, tail.data());
    return chunk + tail;
}

inline QByteArray blankPng(quint32 width, quint32 height) {
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8;  // bits a channel
    header[9] = 4;  // grey with alpha
    // Each row: filter byte 0, then two zero bytes a pixel. qCompress writes a zlib stream after
    // a 4-byte length of its own.
    const QByteArray rows(qsizetype(height) * (1 + 2 * qsizetype(width)), '\0');
    const QByteArray deflated = qCompress(rows, 1).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", deflated) +
           pngChunk("IEND", QByteArray());
}
}  // namespace testsupport
