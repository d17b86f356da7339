#pragma once

#include <QByteArray>
#include <QString>

struct ConvertedImage
{
    bool ok = false;
    QByteArray bytes; // the encoding; empty when the conversion failed
};

// Decodes a picture of any common format from memory and encodes it by format code: 1 BMP,
// 2 JPEG (the codec's default quality), 3 GIF, 4 TIFF, 5 PNG. Unless the path is blank the
// encoding also replaces the file at path, atomically; a failed write is not reported.
// Any other code, bytes that are no picture, or a format this platform cannot write fail
// and write nothing.
ConvertedImage convertImage(const QByteArray &bytes, int formatCode, const QString &path);

// Creates or replaces the file as a whole, so a reader never sees half of it; in a folder
// where no new file may be made, an existing file that may be written is rewritten in place.
bool writeFileAtomically(const QString &path, const QByteArray &bytes);
