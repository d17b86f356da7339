#pragma once

#include <QByteArray>
#include <QStringView>

// JSON strings written byte for byte as Qt's JSON writer writes them (QJsonDocument, compact),
// without building a document for each value: UTF-8, the quote, the backslash and control
// characters escaped, a UTF-16 unit that is no part of a valid pair as \uXXXX.
namespace JsonString {
// Appends `text` quoted.
void append(QByteArray &out, QStringView text);
// Appends the GBK text `gbk` quoted.
void appendGbk(QByteArray &out, const QByteArray &gbk);
} // namespace JsonString
