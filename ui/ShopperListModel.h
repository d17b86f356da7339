#pragma once

#include "shopperlist/ShopperList.h"

#include <QAbstractTableModel>

#include <vector>

class ShopperListController;

// The entries of the shopper's list as the list window shows them: the next to start first, the
// started ones below (the latest first), those without a start time last. The countdowns follow
// tick(): one second's update tells the view that one column changed, and a start passing moves
// the rows that started below the coming ones.
class ShopperListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Columns { Start, Countdown, Name, Price, Stock, Asked, ColumnCount };
    // True for the rows of offers that have started.
    static constexpr int StartedRole = Qt::UserRole;
    // The entry's item address, as its GBK bytes.
    static constexpr int AddressRole = Qt::UserRole + 1;

    explicit ShopperListModel(const ShopperListController &controller, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Reads the list again (after each change) at the controller's time.
    void reload();
    // The countdowns at `now` (seconds since the epoch).
    void tick(qint64 now);
    const ShopperList::Entry &entry(int row) const { return m_rows[std::size_t(row)].entry; }
    int rowOf(const QByteArray &address) const;

    // "还有 4 分 32 秒", "还有 2 小时 5 分", "已开始 3 分": from `now` to `start`.
    static QString countdownText(qint64 start, qint64 now);

private:
    struct Row
    {
        ShopperList::Entry entry;
        bool hasStart = false;
        bool missing = false;      // not found by the last completed collection
        mutable QString startText; // made when first shown: it reads the time zone
    };
    bool started(const Row &row) const { return row.hasStart && row.entry.start <= m_now; }
    bool moveStartedHead(int count);
    void reorder();
    void sortRows();
    int startedCount() const;
    QString cellText(const Row &row, int column) const;
    QString spokenRow(const Row &row) const;

    const ShopperListController &m_controller;
    std::vector<Row> m_rows;
    qint64 m_now = 0;
    int m_started = 0;
};
