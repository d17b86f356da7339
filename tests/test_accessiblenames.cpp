/*
 * Checks what Qt's accessibility tree reports for the main window's controls and for the reminder
 * balloon: role, name, description, and which label names an edit box. Each test function builds
 * its own MainWindow over the one empty feed table the class holds, looks a widget up by object
 * name, and reads its QAccessibleInterface. The window is never shown or clicked, so only what its
 * construction sets is tested. The balloon is built on its own and shown, with no window around
 * it.
 */
#include "collect/FeedTable.h"
#include "ui/BalloonTip.h"
#include "ui/MainWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

// Searches every descendant of the window, not only its direct children. It gives null when no
// widget has the name, so the callers' QVERIFY fails cleanly instead of calling through a null
// pointer.
QAccessibleInterface *accessibleOf(QWidget *window, const char *objectName)
{
    auto *widget = window->findChild<QWidget *>(QString::fromUtf8(objectName));
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

} // namespace

// What a screen reader is told about the window's controls, read from Qt's accessibility tree.
// That the balloon is announced as it opens is seen through the accessibility bus by
// screenreader_test.py.
class TestAccessibleNames : public QObject
{
    Q_OBJECT

private slots:
    void everyControlHasAName_data();
    void everyControlHasAName();
    void theEditBoxesAreLabelledByTheCaptionsBeforeThem_data();
    void theEditBoxesAreLabelledByTheCaptionsBeforeThem();
    void theComboBoxesSayWhatTheyFilterBy();
    void theStatusPanesSayWhichPaneTheyAre();
    void theBalloonIsAnAlertThatSpeaksItsText();

private:
    // One empty feed table serves every test function. Each window made over it is a local of its
    // test function, so it is destroyed before the next one is built.
    FeedTable m_feeds;
};

void TestAccessibleNames::everyControlHasAName_data()
{
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");

    // Each row is named after the control's object name, so a failing row says which widget is
    // wrong.
    auto row = [](const char *control, QAccessible::Role role, const char *name) {
        QTest::newRow(control) << QByteArray(control) << role << QString::fromUtf8(name);
    };
    row("高级表格1", QAccessible::Table, "秒杀商品");
    row("图片框1", QAccessible::StaticText, "商品图片");
    row("图片框二维码", QAccessible::StaticText, "手机秒杀二维码");
    row("进度条1", QAccessible::ProgressBar, "载入进度");
    row("分组框1", QAccessible::Grouping, "商品详情");
    row("按钮Link", QAccessible::Button, "作者主页");
    row("按钮刷新", QAccessible::Button, "刷新");
    row("单选框来源过滤", QAccessible::RadioButton, "来源过滤");
    row("提醒选择框", QAccessible::CheckBox, "到点提醒");
    row("状态条1", QAccessible::StatusBar, "状态条");
}

void TestAccessibleNames::everyControlHasAName()
{
    QFETCH(QByteArray, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    MainWindow window(m_feeds, {"http://127.0.0.1:9/", "https://velmo.example/"});
    QAccessibleInterface *accessible = accessibleOf(&window, control.constData());
    QVERIFY(accessible);
    // The role is compared before the name, so a control of the wrong kind fails on its kind.
    QCOMPARE(accessible->role(), role);
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

void TestAccessibleNames::theEditBoxesAreLabelledByTheCaptionsBeforeThem_data()
{
    QTest::addColumn<QByteArray>("edit");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QString>("name");

    // Each row pairs a box with the caption label before it. The expected name is the caption's
    // characters with its blanks dropped, as the row names say.
    QTest::newRow("秒 杀 价 is read without its blanks")
        << QByteArray("编辑框秒杀价") << QByteArray("标签1") << QString::fromUtf8("秒杀价");
    QTest::newRow("原    价 is read without its four blanks")
        << QByteArray("编辑框原价") << QByteArray("标签4") << QString::fromUtf8("原价");
    QTest::newRow("总 库 存") << QByteArray("编辑框总库存") << QByteArray("标签2")
                              << QString::fromUtf8("总库存");
    QTest::newRow("秒杀时间") << QByteArray("编辑框秒杀时间") << QByteArray("标签3")
                              << QString::fromUtf8("秒杀时间");
    QTest::newRow("秒杀地址") << QByteArray("编辑框秒杀地址") << QByteArray("标签5")
                              << QString::fromUtf8("秒杀地址");
}

void TestAccessibleNames::theEditBoxesAreLabelledByTheCaptionsBeforeThem()
{
    QFETCH(QByteArray, edit);
    QFETCH(QByteArray, label);
    QFETCH(QString, name);
    MainWindow window(m_feeds, {"http://127.0.0.1:9/", "https://velmo.example/"});
    QAccessibleInterface *box = accessibleOf(&window, edit.constData());
    QVERIFY(box);
    QCOMPARE(box->role(), QAccessible::EditableText);
    QCOMPARE(box->text(QAccessible::Name), name);
    // Exactly one interface must label the box, and it must be the label named in the row.
    const auto labelledBy = box->relations(QAccessible::Label);
    QCOMPARE(labelledBy.size(), 1);
    QCOMPARE(labelledBy.first().first->object(), window.findChild<QLabel *>(QString::fromUtf8(label)));
    // The caption on screen stays as it was.
    QVERIFY(window.findChild<QLabel *>(QString::fromUtf8(label))->text().endsWith(QString::fromUtf8("：")));
}

void TestAccessibleNames::theComboBoxesSayWhatTheyFilterBy()
{
    MainWindow window(m_feeds, {"http://127.0.0.1:9/", "https://velmo.example/"});
    // These boxes are checked by their description, not by their name.
    QCOMPARE(accessibleOf(&window, "组合框来源")->text(QAccessible::Description), QString::fromUtf8("来源"));
    QCOMPARE(accessibleOf(&window, "组合框价格")->text(QAccessible::Description), QString::fromUtf8("价格"));
}

void TestAccessibleNames::theStatusPanesSayWhichPaneTheyAre()
{
    MainWindow window(m_feeds, {"http://127.0.0.1:9/", "https://velmo.example/"});
    // Pane n is the widget whose name is the prefix followed by n, for n from 0 to 2, and its
    // description is descriptions[n].
    const char *descriptions[] = {"系统时间", "版本", "作者"};
    for (int pane = 0; pane < 3; ++pane) {
        const QByteArray name = "状态条1窗格" + QByteArray::number(pane);
        QAccessibleInterface *accessible = accessibleOf(&window, name.constData());
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Description), QString::fromUtf8(descriptions[pane]));
        // The name is what the pane shows, so the clock is read as it ticks.
        QCOMPARE(accessible->text(QAccessible::Name), window.paneText(pane));
    }
}

void TestAccessibleNames::theBalloonIsAnAlertThatSpeaksItsText()
{
    BalloonTip balloon;
    // The text holds a full-width digit and full-width punctuation; the accessible name must give
    // it back unchanged, character for character.
    const QString text = QString::fromUtf8("注意，还有５分钟就有秒杀了");
    balloon.showMessage(text, QPoint(100, 100));

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&balloon);
    QVERIFY(accessible);
    // The balloon itself is the interface queried. Its role must be AlertMessage, and its name
    // must be the whole text it shows.
    QCOMPARE(accessible->role(), QAccessible::AlertMessage);
    QCOMPARE(accessible->text(QAccessible::Name), text);
}

QTEST_MAIN(TestAccessibleNames)
#include "test_accessiblenames.moc"
