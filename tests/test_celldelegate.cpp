#include "UniformPixels.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "ui/CellDelegate.h"
#include "ui/CellText.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>

#include <memory>

namespace {

constexpr int PriceColumn = 2;
constexpr int StockColumn = 5;
constexpr int NameColumn = 1;

// The pixels of a cell and of the 40 right of it, as the grid draws them.
struct Drawn
{
    QImage cell;
    QImage right;
};

Drawn drawnCells(ItemGrid &grid, int column)
{
    const QRect cell = grid.visualRect(grid.model()->index(0, column));
    const QRect right(cell.right() + 1, cell.top(), 40, cell.height());
    return {grid.viewport()->grab(cell).toImage(), grid.viewport()->grab(right).toImage()};
}

// The pixel columns of `image` that hold any ink: where a text stands along its line, whatever its
// height on it.
QList<bool> inkedColumns(const QImage &image)
{
    QList<bool> inked(image.width(), false);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            inked[x] = inked[x] || image.pixel(x, y) != qRgb(255, 255, 255);
    }
    return inked;
}

QImage whiteCanvas(QSize size)
{
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    return canvas;
}

// A cell of the grid `width` pixels wide, in its font, black on white, its text from the left.
QStyleOptionViewItem cellOption(const ItemGrid &grid, int width)
{
    QStyleOptionViewItem option;
    option.initFrom(grid.viewport());
    option.font = grid.font();
    option.fontMetrics = QFontMetrics(option.font);
    option.rect = QRect(0, 0, width, 24);
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.state = QStyle::State_Enabled;
    option.palette.setColor(QPalette::Text, Qt::black);
    return option;
}

} // namespace

// Prices, stock counts and names in the grid's cells at their widths: a number keeps every digit
// before its decimal point, narrower or smaller where needed; a cell not shown whole has its whole
// text as a plain tooltip. ctest runs this at screen scales 1 and 2.
class TestCellDelegate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aCellShowsWhatItsWidthAllows_data();
    void aCellShowsWhatItsWidthAllows();
    void aCellPlacesItsTextAsTheTextLayoutDoes_data();
    void aCellPlacesItsTextAsTheTextLayoutDoes();
    void anElidingCellCutsItsTextAsTheTextLayoutDoes_data();
    void anElidingCellCutsItsTextAsTheTextLayoutDoes();

private:
    std::unique_ptr<ItemTable> m_table;
    std::unique_ptr<ItemGrid> m_grid;
};

void TestCellDelegate::init()
{
    m_table = std::make_unique<ItemTable>();
    m_table->writeHeader();
    m_table->insertRow("10:00", 1);
    m_grid = std::make_unique<ItemGrid>(*m_table);
    m_grid->resize(648, 300);
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
    QTRY_COMPARE(m_grid->model()->rowCount(), 1);
}

void TestCellDelegate::cleanup()
{
    QToolTip::hideText();
    m_grid.reset();
    m_table.reset();
}

void TestCellDelegate::aCellShowsWhatItsWidthAllows_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("width"); // 0: the column's default width
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shownFrom"); // what the shown text starts with
    QTest::addColumn<bool>("whole");

    QTest::newRow("a usual price shows whole") << PriceColumn << 0 << "￥159.00"
                                               << "￥159.00" << true;
    QTest::newRow("a five-digit price keeps its digits") << PriceColumn << 0 << "￥12999.00"
                                                         << "￥12999.00" << false;
    QTest::newRow("a price with a thousands comma keeps its digits") << PriceColumn << 0 << "￥1,299.50"
                                                                     << "￥1,299.50" << false;
    QTest::newRow("the largest price keeps its digits") << PriceColumn << 0 << "￥99,999.99"
                                                        << "￥99,999.99" << false;
    QTest::newRow("the largest price without a comma keeps its digits") << PriceColumn << 0 << "￥99999.99"
                                                                        << "￥99999.99" << false;
    QTest::newRow("a usual stock count shows whole") << StockColumn << 0 << "12345"
                                                     << "12345" << true;
    QTest::newRow("the largest stock count keeps its digits") << StockColumn << 0 << "99999999"
                                                              << "99999999" << false;
    QTest::newRow("the largest stock count with commas keeps its digits") << StockColumn << 0 << "99,999,999"
                                                                          << "99,999,999" << false;
    QTest::newRow("a price in a narrowed column loses only decimals") << PriceColumn << 44 << "￥12999.00"
                                                                      << "￥12999" << false;
    QTest::newRow("a long name is cut at its end")
        << NameColumn << 0
        << "【整点秒杀】纯棉圆领短袖T恤 男款 夏季新品 清凉透气 多色可选 宽松大码 情侣同款 包邮到家"
        << "【整点秒杀】纯棉" << false;
    QTest::newRow("a name that looks like markup shows and tips as typed")
        << NameColumn << 60 << "<b>加粗</b> & <i>斜体</i>"
        << "<b>" << false;
}

void TestCellDelegate::aCellShowsWhatItsWidthAllows()
{
    QFETCH(int, column);
    QFETCH(int, width);
    QFETCH(QString, text);
    QFETCH(QString, shownFrom);
    QFETCH(bool, whole);
    if (width > 0)
        m_grid->setColumnWidth(column, width);
    const Drawn empty = drawnCells(*m_grid, column);
    m_table->setCell(1, column, unicodeToGbk(text));
    QTRY_VERIFY(!m_grid->itemModel()->hasPendingChanges());

    // Less the grid line and the padding on both sides.
    const int textWidth = m_grid->columnWidth(column) - 5;
    const CellText shown = fitCellText(text, m_grid->font(), textWidth);
    QVERIFY2(shown.text.startsWith(shownFrom), qPrintable(shown.text));
    QCOMPARE(shown.whole, whole);
    QVERIFY(QFontMetricsF(shown.font).horizontalAdvance(shown.text) <= textWidth);
    QVERIFY(QFontInfo(shown.font).pixelSize() >= 10);

    // The text is drawn in its cell and nowhere else.
    const Drawn filled = drawnCells(*m_grid, column);
    QVERIFY(!uniform(filled.cell));
    QCOMPARE(filled.right, empty.right);

    const QRect cell = m_grid->visualRect(m_grid->model()->index(0, column));
    QHelpEvent tip(QEvent::ToolTip, cell.center(), m_grid->viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(m_grid->viewport(), &tip);
    if (whole) {
        QVERIFY(!QToolTip::isVisible());
        return;
    }
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), text);
}

void TestCellDelegate::aCellPlacesItsTextAsTheTextLayoutDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<Qt::Alignment>("alignment");
    QTest::newRow("a price") << "￥1,299.50" << Qt::LeftToRight << Qt::Alignment(Qt::AlignLeft);
    QTest::newRow("Latin letters the font kerns")
        << "AVATAR To Ty P.Yo" << Qt::LeftToRight << Qt::Alignment(Qt::AlignLeft);
    QTest::newRow("a name of ideographs and Latin letters")
        << "纯棉T恤 Wa, Ye." << Qt::LeftToRight << Qt::Alignment(Qt::AlignLeft);
    QTest::newRow("a price right to left") << "￥159.00" << Qt::RightToLeft << Qt::Alignment(Qt::AlignLeft);
    QTest::newRow("a channel right to left") << "聚划算" << Qt::RightToLeft << Qt::Alignment(Qt::AlignLeft);
    QTest::newRow("a price aligned right") << "￥159.00" << Qt::LeftToRight << Qt::Alignment(Qt::AlignRight);
    QTest::newRow("a stock count centred") << "12345" << Qt::LeftToRight << Qt::Alignment(Qt::AlignHCenter);
}

// Along its line, a cell's text stands where the text layout puts it, kerning and direction
// included.
void TestCellDelegate::aCellPlacesItsTextAsTheTextLayoutDoes()
{
    QFETCH(QString, text);
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(Qt::Alignment, alignment);
    QStyleOptionViewItem option = cellOption(*m_grid, 200);
    option.direction = direction;
    option.displayAlignment = alignment | Qt::AlignVCenter;
    m_table->setCell(1, NameColumn, unicodeToGbk(text));
    QTRY_VERIFY(!m_grid->itemModel()->hasPendingChanges());

    QImage drawn = whiteCanvas(option.rect.size());
    {
        QPainter painter(&drawn);
        m_grid->itemDelegate()->paint(&painter, option, m_grid->model()->index(0, NameColumn));
    }
    QImage laidOut = whiteCanvas(option.rect.size());
    {
        QPainter painter(&laidOut);
        painter.setFont(option.font);
        painter.setLayoutDirection(direction);
        // Less the padding on both sides and the grid line.
        painter.drawText(option.rect.adjusted(2, 0, -3, -1),
                         int(QStyle::visualAlignment(direction, alignment) | Qt::AlignVCenter), text);
    }
    QCOMPARE(inkedColumns(drawn), inkedColumns(laidOut));
}

void TestCellDelegate::anElidingCellCutsItsTextAsTheTextLayoutDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("a long name of ideographs and digits")
        << QStringLiteral("限时秒杀商品第 12 号 加长的名字以便占满名称列还要更长一些");
    QTest::newRow("a long name of Latin letters the font kerns")
        << QStringLiteral("AVATAR To Ty P.Yo AVATAR To Ty P.Yo AVATAR To Ty P.Yo");
    QTest::newRow("a name that fits stays whole") << QStringLiteral("纯棉短袖");
}

// A text wider than its cell shows its start and an ellipsis, where the text layout's elision
// puts them, whether drawn from glyphs or laid out.
void TestCellDelegate::anElidingCellCutsItsTextAsTheTextLayoutDoes()
{
    QFETCH(QString, text);
    const CellDelegate eliding(nullptr, CellDelegate::Overflow::Elide);
    const QStyleOptionViewItem option = cellOption(*m_grid, 160);
    m_table->setCell(1, NameColumn, unicodeToGbk(text));
    QTRY_VERIFY(!m_grid->itemModel()->hasPendingChanges());

    QImage drawn = whiteCanvas(option.rect.size());
    {
        QPainter painter(&drawn);
        eliding.paint(&painter, option, m_grid->model()->index(0, NameColumn));
    }
    QImage laidOut = whiteCanvas(option.rect.size());
    {
        QPainter painter(&laidOut);
        painter.setFont(option.font);
        // Less the padding on both sides and the grid line.
        const QRect area = option.rect.adjusted(2, 0, -3, -1);
        painter.drawText(area, int(Qt::AlignLeft | Qt::AlignVCenter),
                         option.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
    }
    QCOMPARE(inkedColumns(drawn), inkedColumns(laidOut));
}

QTEST_MAIN(TestCellDelegate)
#include "test_celldelegate.moc"
