/*
 * Compares the pixels of a RowHeader with those of a plain vertical QHeaderView that is set up the
 * same way over a model with the same labels. The comparison is made on a first paint and again
 * after a label change, so RowHeader must paint exactly as the style does, repaints included.
 */
#include "ui/RowHeader.h"

#include <QImage>
#include <QStandardItemModel>
#include <QTest>

#include <functional>

namespace {

using Change = std::function<void(QStandardItemModel &)>;

// A row header and the view's own, over models with the same times, painted the same way.
struct Headers
{
    QStandardItemModel model;
    QStandardItemModel plainModel;
    RowHeader header;
    QHeaderView plain{Qt::Vertical};

    explicit Headers(const QStringList &times)
    {
        // Both models get the same rows and labels, and both views the same alignment, section
        // height and size, so any pixel difference comes from the header class alone.
        for (QStandardItemModel *rows : {&model, &plainModel}) {
            rows->setRowCount(int(times.size()));
            rows->setColumnCount(1);
            rows->setVerticalHeaderLabels(times);
        }
        for (QHeaderView *view : {static_cast<QHeaderView *>(&header), &plain}) {
            view->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            view->setDefaultSectionSize(18);
            view->resize(45, int(times.size()) * 18);
        }
        header.setModel(&model);
        plain.setModel(&plainModel);
    }
};

QImage shown(QWidget &widget)
{
    // Both grabs are converted to one format, so the QImage comparison cannot fail on a format
    // difference alone.
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestRowHeader : public QObject
{
    Q_OBJECT

private slots:
    void sectionsLookAsTheStyleDrawsThem_data();
    void sectionsLookAsTheStyleDrawsThem();
};

void TestRowHeader::sectionsLookAsTheStyleDrawsThem_data()
{
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<Change>("change");
    const QStringList times{"10:00", "10:00", "13:30", "10:00", "09:59", "13:30"};
    QTest::newRow("sections showing the same time, painted twice")
        << times << Change([](QStandardItemModel &) {});
    QTest::newRow("a section whose time changed after it was painted")
        << times
        << Change([](QStandardItemModel &m) { m.setHeaderData(1, Qt::Vertical, QStringLiteral("21:45")); });
    // 200 copies of one character far exceed the 45-pixel width, so the style cuts the text, and
    // the header must match that cut too.
    QTest::newRow("a text too long to keep, cut by the style")
        << QStringList{QString(200, QChar(u'时')), "10:00"} << Change([](QStandardItemModel &) {});
}

// Painted once, then again after the change: the second painting copies what the first drew.
void TestRowHeader::sectionsLookAsTheStyleDrawsThem()
{
    QFETCH(QStringList, times);
    QFETCH(Change, change);
    Headers headers(times);
    QCOMPARE(shown(headers.header), shown(headers.plain));
    change(headers.model);
    change(headers.plainModel);
    QCOMPARE(shown(headers.header), shown(headers.plain));
}

QTEST_MAIN(TestRowHeader)
#include "test_rowheader.moc"
