#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <mutex>
#include <optional>

class CancelToken;
class ItemTable;
class QLabel;
class QLineEdit;
class QWidget;

// The right-hand panel 分组框1: the cursor row's fields, picture and QR code, and the two ways
// of opening an offer in the browser. The edit boxes are filled at once; the pictures are
// fetched on worker threads and shown only if no newer cursor move came in meanwhile, so a
// late reply for an earlier row never replaces the cursor row's.
class DetailPanel : public QObject
{
    Q_OBJECT

public:
    DetailPanel(ItemTable &table, QWidget *groupBox, QString programFolder);
    ~DetailPanel() override;

    // The handler of the grid's cursor move.
    void showDetail();
    // The handler of rows leaving the grid (a collection, the zero-stock filter, a deletion):
    // once the row shown has left the table, the panel shows nothing rather than a stale offer.
    void clearIfRowGone();
    // The handler of a double click in the grid: the cursor row's item address.
    void openCursorRow();
    // The handler of 查看物品: the address 编辑框秒杀地址 shows, whole even where the box shows
    // only its start; once the user has changed the box, the text as typed.
    void openShownAddress();

    QString goodsPicturePath() const;

signals:
    // A fetched picture (or its absence) has been put in its box for the cursor row; stale
    // replies raise nothing.
    void pictureShown();
    void qrCodeShown();

private:
    void dropPendingFetches();
    QByteArray cursorCell(int column) const;
    // Returns the whole text of the cell.
    QByteArray setEdit(QLineEdit *edit, int column);
    // Fetches on the pool and hands what `prepare` makes of the bytes to `apply` on the window
    // thread; nothing is fetched or prepared once a newer cursor move has come in.
    template <typename Prepare, typename Result>
    void fetchInBackground(const QByteArray &address, Prepare prepare,
                           void (DetailPanel::*apply)(const Result &));
    void fetchPicture(const QByteArray &address);
    void fetchQrCode(const QByteArray &address);
    // Ends one fetch on the window thread: `apply` runs only for a result of the latest move.
    template <typename Result>
    void settle(quint64 generation, const std::optional<Result> &result,
                void (DetailPanel::*apply)(const Result &));
    void applyPicture(const QImage &image);
    void applyQrCode(const QImage &image);

    ItemTable &m_table;
    const QString m_programFolder;
    QLineEdit *m_price, *m_regularPrice, *m_stock, *m_startTime, *m_address;
    QLabel *m_picture, *m_qrCode;
    quint64 m_shownRowId = 0;  // the identity of the row shown, 0 for none
    QByteArray m_wholeAddress; // the address of the row shown, of which the box may show the start
    QString m_addressShown;    // the text the box was given for it
    quint64 m_generation = 0;
    std::shared_ptr<CancelToken> m_cancel; // the fetches of the latest move
    std::mutex m_goodsFile;                // held while goods.jpg is written
    QThreadPool m_pool;
};
