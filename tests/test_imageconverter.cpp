/*
 * Tests convertImage, which decodes image bytes and re-encodes them in the format chosen by a
 * numeric code: 1 BMP, 2 JPEG, 3 GIF, 4 TIFF, 5 PNG. When a path is given, the result is also
 * written there. Each test runs in a fresh temporary directory that is also the current directory,
 * so a write to a relative blank name would show up as a file in it. The returned ok flag and
 * bytes are checked against the disk: failures give no bytes and leave an existing file as it was,
 * while a blank or unwritable path still gives bytes.
 */
#include "ui/ImageConverter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QImage sampleImage()
{
    // Red with a blue stripe across the left half of row 3, so the picture is not one flat colour.
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    for (int x = 0; x < 12; ++x)
        image.setPixel(x, 3, qRgb(10, 10, 220));
    return image;
}

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The write's result is ignored; with no writer for the format the bytes stay empty, which
    // decodesCommonFormats treats as a reason to skip.
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

QByteArray formatOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format is read from the content rather than a file name, so output in the wrong format
    // is caught.
    return QImageReader::imageFormat(&buffer);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestImageConverter : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A new directory for every test, removed again in cleanup.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QDir::setCurrent(m_dir->path()); // a relative path of blanks would land here
    }
    void cleanup()
    {
        // Leaves the directory before removing it, since it is still the current one.
        QDir::setCurrent(QDir::tempPath());
        m_dir.reset();
    }

    void encodesEachFormatCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("code 1 gives a BMP") << 1 << QByteArray("bmp");
        QTest::newRow("code 2 gives a JPEG") << 2 << QByteArray("jpeg");
        QTest::newRow("code 3 gives a GIF") << 3 << QByteArray("gif");
        QTest::newRow("code 4 gives a TIFF") << 4 << QByteArray("tiff");
        QTest::newRow("code 5 gives a PNG") << 5 << QByteArray("png");
    }
    void encodesEachFormatCode()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, format);
        const QString path = m_dir->filePath("out." + QString::fromLatin1(format));
        const ConvertedImage result = convertImage(encode(sampleImage(), "png"), code, path);
        // Without a writer the conversion must fail and leave no file; this is checked before the
        // skip.
        if (!QImageWriter::supportedImageFormats().contains(format)) {
            QVERIFY(!result.ok);
            QVERIFY(!QFile::exists(path));
            QSKIP("this platform has no writer for the format");
        }
        QVERIFY(result.ok);
        QCOMPARE(formatOf(result.bytes), format);
        QCOMPARE(QImage::fromData(result.bytes).size(), sampleImage().size());
        // The file on disk holds exactly the returned bytes.
        QCOMPARE(readFile(path), result.bytes);
    }

    void decodesCommonFormats_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("a PNG is read") << encode(sampleImage(), "png");
        QTest::newRow("a JPEG is read") << encode(sampleImage(), "jpeg");
        QTest::newRow("a BMP is read") << encode(sampleImage(), "bmp");
        QTest::newRow("a TIFF is read") << encode(sampleImage(), "tiff");
    }
    void decodesCommonFormats()
    {
        QFETCH(QByteArray, input);
        if (input.isEmpty())
            QSKIP("this platform cannot make the input format");
        // Code 2 with an empty path: only the returned bytes are checked, and they must be JPEG.
        const ConvertedImage result = convertImage(input, 2, QString());
        QVERIFY(result.ok);
        QCOMPARE(formatOf(result.bytes), QByteArray("jpeg"));
    }

    void blankPathConvertsWithoutWriting_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("an empty path") << QString();
        QTest::newRow("a path of blanks") << QStringLiteral("   ");
        // U+3000 full-width spaces count as blank too.
        QTest::newRow("a path of full-width blanks") << QStringLiteral("\u3000 \u3000");
    }
    void blankPathConvertsWithoutWriting()
    {
        QFETCH(QString, path);
        const ConvertedImage result = convertImage(encode(sampleImage(), "png"), 2, path);
        QVERIFY(result.ok);
        QCOMPARE(formatOf(result.bytes), QByteArray("jpeg"));
        // The directory stays empty, so nothing was written under a blank relative name either.
        QVERIFY(QDir(m_dir->path()).isEmpty());
    }

    void failureWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("code");
        // Codes outside 1 to 5, here 0, 6 and 7, name no format and must fail.
        QTest::newRow("code 7 names no format") << encode(sampleImage(), "png") << 7;
        QTest::newRow("code 0 names no format") << encode(sampleImage(), "png") << 0;
        QTest::newRow("code 6 names no format") << encode(sampleImage(), "png") << 6;
        QTest::newRow("bytes that are no picture") << QByteArray("<html>not found</html>") << 2;
        QTest::newRow("no bytes at all") << QByteArray() << 2;
        // The first 30 bytes of a valid PNG: the start of the data is right but the picture is cut
        // off.
        QTest::newRow("a cut-off PNG") << encode(sampleImage(), "png").left(30) << 2;
    }
    void failureWritesNothing()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, code);
        const QString path = m_dir->filePath("goods.jpg");
        // An existing file that every failing case must leave reading "earlier".
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier");
        old.close();

        const ConvertedImage result = convertImage(input, code, path);
        QVERIFY(!result.ok);
        QVERIFY(result.bytes.isEmpty());
        QCOMPARE(readFile(path), QByteArray("earlier"));
    }

    void longerFileIsReplacedWhole()
    {
        const QString path = m_dir->filePath("goods.jpg");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // 1 MiB of x, far longer than the JPEG; a write that only overwrote the start would leave
        // x bytes behind and fail the comparison below.
        old.write(QByteArray(1 << 20, 'x'));
        old.close();
        const ConvertedImage result = convertImage(encode(sampleImage(), "png"), 2, path);
        QVERIFY(result.ok);
        QCOMPARE(readFile(path), result.bytes);
    }

    void unwritablePathStillGivesTheBytes()
    {
        // The folder does not exist, so no file can be created, yet the conversion still counts as
        // done and returns JPEG bytes.
        const QString path = m_dir->filePath("missing-folder/goods.jpg");
        const ConvertedImage result = convertImage(encode(sampleImage(), "png"), 2, path);
        QVERIFY(result.ok);
        QCOMPARE(formatOf(result.bytes), QByteArray("jpeg"));
        QVERIFY(!QFile::exists(path));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestImageConverter)
#include "test_imageconverter.moc"
