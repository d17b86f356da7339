#pragma once

#include <QTimer>
#include <QWidget>

class QMenu;
class QTableView;
class ShopperListController;
class ShopperListModel;

// 我的清单: every chosen and watched offer of the shopper's list in a window of its own, whether
// or not the table holds it, with its start, a countdown updated each second, its name, price,
// last known stock and what is asked for it. Enter or a double click opens the offer's page; the
// Menu key, Shift+F10 or a right click open the entry's menu (打开商品页, 复制商品链接, 取消提醒,
// 取消关注, 到点打开); Delete takes the entry off the list. Esc closes the window.
//
// Whether it was open, and where, is the shopper's state: kept in a small file beside the list,
// so that a start opens it again where it stood.
class ShopperListWindow : public QWidget
{
    Q_OBJECT

public:
    explicit ShopperListWindow(ShopperListController &controller, QWidget *parent = nullptr);
    ~ShopperListWindow() override;

    QTableView *view() const { return m_view; }
    ShopperListModel *model() const { return m_model; }

    // Reads where the window stood from `path` and opens it there if it was open when the
    // program last ended; from now on its state is written there.
    void keepStateIn(const QString &path);
    // The state file beside the list at `listPath`.
    static QString statePathBeside(const QString &listPath);

    // Ctrl+L, the row menu and the tray menu: shows the window (again) and brings it forward.
    void open();
    // The program ends: its state is kept as it is, open or not, and the window goes.
    void endWithProgram();

    // The countdowns at the controller's time; the window's timer calls it each second.
    void tick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void reload();
    void popUp(const QModelIndex &index, QPoint globalPos);
    void openPage(const QModelIndex &index) const;
    void saveState(bool open);

    ShopperListController &m_controller;
    ShopperListModel *m_model;
    QTableView *m_view;
    QTimer m_ticks;
    QString m_statePath;
};
