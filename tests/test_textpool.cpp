/*
 * Checks when TextPool::share returns a copy that shares its data with an equal text shared
 * before. Sharing needs a text of at most MaxTextBytes, and the pool must not already hold
 * MaxTexts texts when it is first seen.
 */
#include "collect/TextPool.h"

#include <QTest>

// Short texts of a collection are shared; long ones, and new ones once the pool is full, stay
// copies of their own.
class TestTextPool : public QObject
{
    Q_OBJECT

private slots:
    void equalTextsShareOneCopy_data();
    void equalTextsShareOneCopy();
};

void TestTextPool::equalTextsShareOneCopy_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("textsBefore");
    QTest::addColumn<bool>("shared");

    QTest::newRow("a short text seen before is shared") << QByteArray("10:00") << 0 << true;
    // MaxTextBytes is an inclusive bound: a text of exactly that size is still shared, and one
    // byte more is not.
    QTest::newRow("a text of the longest shared size is shared")
        << QByteArray(TextPool::MaxTextBytes, 'a') << 0 << true;
    QTest::newRow("a longer text is not") << QByteArray(TextPool::MaxTextBytes + 1, 'a') << 0 << false;
    QTest::newRow("a text first seen when the pool is full is not")
        << QByteArray("10:00") << int(TextPool::MaxTexts) << false;
}

void TestTextPool::equalTextsShareOneCopy()
{
    QFETCH(QByteArray, text);
    QFETCH(int, textsBefore);
    QFETCH(bool, shared);

    TextPool pool;
    for (int k = 0; k < textsBefore; ++k)
        pool.share(QByteArray::number(k));
    // Each call gets a fresh copy of the bytes, so the second result can share data with the first
    // only through the pool.
    const QByteArray first = pool.share(QByteArray(text.constData(), text.size()));
    const QByteArray second = pool.share(QByteArray(text.constData(), text.size()));
    QCOMPARE(second, text);
    // isSharedWith compares data pointers, so this checks the pool's behaviour rather than the
    // content.
    QCOMPARE(second.isSharedWith(first), shared);
}

QTEST_APPLESS_MAIN(TestTextPool)
#include "test_textpool.moc"
