/*
 * Installs a QtChineseTranslator application-wide, with the default locale forced to US English,
 * and checks that selected Qt texts come out containing CJK characters. The texts are first asked
 * for through QCoreApplication::translate, using the context and source text a Qt widget would
 * use. They are then read from a real non-native save QFileDialog and a QMessageBox: the title,
 * the folder label and the buttons. initTestCase must run first because every check depends on the
 * installed translator, and cleanupTestCase removes it.
 */
#include "ui/QtChineseTranslator.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

// True when any character lies in U+4E00..U+9FFF, the CJK Unified Ideographs block; "保存" passes,
// while "Save" and an empty string do not.
bool isChinese(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

} // namespace

class TestQtChineseTranslator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void qtTextsReadInChinese_data();
    void qtTextsReadInChinese();
    void saveDialogAndMessageBoxShowChinese();

private:
    // Parented to the test object; installed in initTestCase and removed in cleanupTestCase.
    QtChineseTranslator *m_translator = nullptr;
};

void TestQtChineseTranslator::initTestCase()
{
    // The host's language must not matter.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_translator = new QtChineseTranslator(this);
    // An empty translator means no Chinese catalogue was loaded, and every later check would fail,
    // so the test stops here with the package hint.
    QVERIFY2(!m_translator->isEmpty(), "Qt's Chinese translations are not installed (qt6-translations-l10n)");
    // Installed on the application, so translate() calls and widgets built afterwards all go
    // through it.
    QApplication::installTranslator(m_translator);
}

void TestQtChineseTranslator::cleanupTestCase()
{
    QApplication::removeTranslator(m_translator);
}

void TestQtChineseTranslator::qtTextsReadInChinese_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("english");
    QTest::newRow("the save dialog's title") << "QFileDialog"
                                             << "Save As";
    QTest::newRow("the save dialog's folder box") << "QFileDialog"
                                                  << "Look in:";
    QTest::newRow("the save dialog's file name box") << "QFileDialog"
                                                     << "File &name:";
    // Source texts must match Qt's exactly, including the '&' accelerator and the newlines, or no
    // translation is found.
    QTest::newRow("the question before a file is replaced")
        << "QFileDialog"
        << "%1 already exists.\nDo you want to replace it?";
    QTest::newRow("the refusal of a folder that does not exist")
        << "QFileDialog"
        << "%1\nDirectory not found.\nPlease verify the correct directory name was given.";
    // The standard button texts are looked up in the QPlatformTheme context.
    QTest::newRow("a message box's Yes") << "QPlatformTheme"
                                         << "&Yes";
    QTest::newRow("a message box's No") << "QPlatformTheme"
                                        << "&No";
    QTest::newRow("a message box's OK") << "QPlatformTheme"
                                        << "OK";
    QTest::newRow("a dialog's Save") << "QPlatformTheme"
                                     << "Save";
    QTest::newRow("a dialog's Cancel") << "QPlatformTheme"
                                       << "Cancel";
}

void TestQtChineseTranslator::qtTextsReadInChinese()
{
    QFETCH(QString, context);
    QFETCH(QString, english);
    const QString shown = QCoreApplication::translate(context.toLatin1(), english.toLatin1());
    // The shown text doubles as the failure message, so a missing translation prints the English
    // that translate fell back to.
    QVERIFY2(isChinese(shown), qPrintable(shown));
}

void TestQtChineseTranslator::saveDialogAndMessageBoxShowChinese()
{
    QFileDialog dialog;
    // Qt's own dialog widget is used, so its texts pass through the translator and its children
    // can be found by object name.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QVERIFY2(isChinese(dialog.windowTitle()), qPrintable(dialog.windowTitle()));
    auto *lookIn = dialog.findChild<QLabel *>("lookInLabel");
    QVERIFY(lookIn);
    QVERIFY2(isChinese(lookIn->text()), qPrintable(lookIn->text()));
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    for (QAbstractButton *button : buttons->buttons())
        QVERIFY2(isChinese(button->text()), qPrintable(button->text()));

    // Empty title and text; only the three standard buttons are checked.
    QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
    for (QAbstractButton *button : box.buttons())
        QVERIFY2(isChinese(button->text()), qPrintable(button->text()));
}

// QTEST_MAIN builds the QApplication the widgets need.
QTEST_MAIN(TestQtChineseTranslator)
#include "test_qtchinesetranslator.moc"
