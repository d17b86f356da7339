#include "ui/DetailPanel.h"

#include "core/CancelToken.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "core/PageFetcher.h"
#include "core/Text.h"
#include "ui/BrowserOpener.h"
#include "ui/ImageConverter.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

namespace {

void showImage(QLabel *box, const QImage &image)
{
    if (!box)
        return;
    if (!image.isNull())
        box->setPixmap(QPixmap::fromImage(image));
    // An empty box is left alone: clearing it again would redraw it and the frame behind it.
    else if (!box->pixmap().isNull() || !box->text().isEmpty())
        box->clear();
}

} // namespace

DetailPanel::DetailPanel(ItemTable &table, QWidget *groupBox, QString programFolder)
    : QObject(groupBox), m_table(table), m_programFolder(std::move(programFolder)),
      m_price(groupBox->findChild<QLineEdit *>(QStringLiteral("编辑框秒杀价"))),
      m_regularPrice(groupBox->findChild<QLineEdit *>(QStringLiteral("编辑框原价"))),
      m_stock(groupBox->findChild<QLineEdit *>(QStringLiteral("编辑框总库存"))),
      m_startTime(groupBox->findChild<QLineEdit *>(QStringLiteral("编辑框秒杀时间"))),
      m_address(groupBox->findChild<QLineEdit *>(QStringLiteral("编辑框秒杀地址"))),
      m_picture(groupBox->findChild<QLabel *>(QStringLiteral("图片框1"))),
      m_qrCode(groupBox->findChild<QLabel *>(QStringLiteral("图片框二维码"))),
      m_cancel(std::make_shared<CancelToken>())
{
    // The picture fills its box; the QR code keeps its own size from the top-left corner.
    if (m_picture)
        m_picture->setScaledContents(true);
    if (m_qrCode) {
        m_qrCode->setScaledContents(false);
        m_qrCode->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    m_pool.setMaxThreadCount(4);
}

DetailPanel::~DetailPanel()
{
    m_cancel->cancel();
    m_pool.waitForDone();
}

QString DetailPanel::goodsPicturePath() const
{
    return QDir(m_programFolder).filePath(QStringLiteral("goods.jpg"));
}

// Each read takes the cursor row of its own moment; a cell of no row (no cursor, or the row
// removed by a job meanwhile) reads as the empty text, so the panel is cleared rather than
// left showing another row.
QByteArray DetailPanel::cursorCell(int column) const
{
    return m_table.getCell(m_table.cursorRow(), column).value_or(QByteArray());
}

namespace {
constexpr qsizetype ShownBytes = 4096;
} // namespace

QByteArray DetailPanel::setEdit(QLineEdit *edit, int column)
{
    const QByteArray text = cursorCell(column);
    if (!edit)
        return text;
    // A box shows one short line; laying out a hostile page's megabytes would freeze the
    // window at each click. The table keeps the whole text. A box already showing the text is
    // not redrawn.
    const QString shown = gbkToUnicode(gbkPrefix(text, ShownBytes));
    if (shown != edit->text())
        edit->setText(shown);
    return text;
}

void DetailPanel::dropPendingFetches()
{
    ++m_generation;
    m_cancel->cancel(); // the pictures of the previous move are no longer wanted
    m_cancel = std::make_shared<CancelToken>();
}

void DetailPanel::clearIfRowGone()
{
    if (m_shownRowId == 0 || m_table.rowOf(m_shownRowId) >= 0)
        return;
    m_shownRowId = 0;
    dropPendingFetches();
    for (QLineEdit *edit : {m_price, m_regularPrice, m_stock, m_startTime, m_address})
        if (edit)
            edit->clear();
    m_wholeAddress.clear();
    m_addressShown.clear();
    showImage(m_picture, {});
    showImage(m_qrCode, {});
}

void DetailPanel::showDetail()
{
    dropPendingFetches();
    m_shownRowId = m_table.rowId(m_table.cursorRow());

    setEdit(m_price, Column::Price);
    setEdit(m_regularPrice, Column::RegularPrice);
    setEdit(m_stock, Column::Stock);
    setEdit(m_startTime, Column::StartTime);
    m_wholeAddress = setEdit(m_address, Column::ItemUrl);
    m_addressShown = m_address ? m_address->text() : QString();

    const QByteArray pictureUrl = cleanJsonUrl(cursorCell(Column::PictureUrl));
    fetchPicture(pictureUrl);

    if (!textEquals(cursorCell(Column::MobileFlag), GBK("是"))) {
        showImage(m_qrCode, {});
        return;
    }
    if (pictureUrl.isEmpty())
        return; // the QR code box keeps what it shows
    fetchQrCode(cursorCell(Column::QrcodeUrl));
}

template <typename Prepare, typename Result>
void DetailPanel::fetchInBackground(const QByteArray &address, Prepare prepare,
                                    void (DetailPanel::*apply)(const Result &))
{
    const quint64 generation = m_generation;
    m_pool.start([this, generation, address, prepare, apply, cancel = m_cancel] {
        std::optional<Result> result;
        // Not worth fetching or preparing for a row the cursor has left.
        if (!cancel->isCancelled()) {
            const QByteArray bytes = fetchBytes(address, cancel.get());
            if (!cancel->isCancelled())
                result = prepare(bytes);
        }
        QMetaObject::invokeMethod(
            this, [this, generation, result, apply] { settle(generation, result, apply); },
            Qt::QueuedConnection);
    });
}

template <typename Result>
void DetailPanel::settle(quint64 generation, const std::optional<Result> &result,
                         void (DetailPanel::*apply)(const Result &))
{
    if (result && generation == m_generation)
        (this->*apply)(*result);
}

void DetailPanel::fetchPicture(const QByteArray &address)
{
    // Cleared at once, so the new row's fields never stand beside the old row's picture.
    showImage(m_picture, {});
    if (address.isEmpty())
        return;
    fetchInBackground(
        address, [](const QByteArray &bytes) { return QImage::fromData(bytes); }, &DetailPanel::applyPicture);
}

// goods.jpg is written here, beside the fetch, not on the window thread: a slow disk would hold
// the window. Only the latest move writes it, one writer at a time, so it ends as the QR code
// of the row shown last.
void DetailPanel::fetchQrCode(const QByteArray &address)
{
    showImage(m_qrCode, {});
    fetchInBackground(
        address,
        [this, cancel = m_cancel](const QByteArray &bytes) {
            const ConvertedImage converted = convertImage(bytes, 2, QString());
            if (converted.ok) {
                std::lock_guard lock(m_goodsFile);
                if (!cancel->isCancelled())
                    writeFileAtomically(goodsPicturePath(), converted.bytes);
            }
            return QImage::fromData(converted.bytes, "JPEG");
        },
        &DetailPanel::applyQrCode);
}

void DetailPanel::applyPicture(const QImage &image)
{
    showImage(m_picture, image);
    emit pictureShown();
}

// The box shows this row's own conversion or nothing: never an older goods.jpg, which would
// be another row's QR code when this conversion failed or the folder is not writable.
void DetailPanel::applyQrCode(const QImage &image)
{
    showImage(m_qrCode, image);
    emit qrCodeShown();
}

void DetailPanel::openCursorRow()
{
    const std::optional<QByteArray> address = m_table.getCell(m_table.cursorRow(), Column::ItemUrl);
    if (address)
        openInBrowser(gbkToUnicode(*address));
}

void DetailPanel::openShownAddress()
{
    if (!m_address || m_address->text().isEmpty())
        return;
    const QString text = m_address->text();
    openInBrowser(text == m_addressShown ? gbkToUnicode(m_wholeAddress) : text);
}
