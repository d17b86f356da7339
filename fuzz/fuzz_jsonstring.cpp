// The JSON Lines export writes its strings without Qt's JSON writer; they must be Qt's bytes
// exactly, for any UTF-16 units (lone surrogates included) and for any GBK bytes of a cell.
#include "core/Gbk.h"
#include "export/JsonString.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Qt's JSON text of a string: that of a one-value array without its brackets.
QByteArray qtJson(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.sliced(1, array.size() - 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString units(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, size_t(units.size()) * sizeof(QChar));
    QByteArray written = "prefix";
    JsonString::append(written, units);
    if (written != "prefix" + qtJson(units))
        std::abort();
    written.clear();
    JsonString::appendGbk(written, bytes);
    if (written != qtJson(gbkToUnicode(bytes)))
        std::abort();
    return 0;
}
