/*
 * Maps a format code to a Qt writer name, re-encodes the decoded picture into an in-memory buffer
 * and, when given a path, saves the result through the atomic writer.
 */
#include "ui/ImageConverter.h"

#include "core/Gbk.h"
#include "core/Text.h"
#include "files/AtomicFile.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace {

QByteArray writerFormat(int formatCode)
{
    switch (formatCode) {
    case 1:
        return "bmp";
    case 2:
        return "jpeg";
    case 3:
        return "gif";
    case 4:
        return "tiff";
    case 5:
        return "png";
    default:
        return {};
    }
}

} // namespace

ConvertedImage convertImage(const QByteArray &bytes, int formatCode, const QString &path)
{
    const QByteArray format = writerFormat(formatCode);
    if (format.isEmpty())
        return {};
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return {};

    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // An empty encoding counts as failure even when the writer reports success.
    if (!writer.write(image) || encoded.isEmpty())
        return {};

    // The path is judged blank after converting it to GBK and trimming; the write's result is
    // ignored and ok stays true.
    if (!trimText(unicodeToGbk(path)).isEmpty())
        writeFileAtomically(path, encoded);
    return {true, encoded};
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    // Wraps the bytes in a one-element list for the list overload and returns true unless that
    // reports failure.
    return !writeFileAtomically(path, QByteArrayList{bytes}).failed();
}
