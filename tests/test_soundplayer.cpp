/*
 * Checks SoundPlayer on top of Qt Multimedia. A path that cannot be played must leave its
 * QMediaPlayer absent or stopped, and a real chime must play, start again from the beginning on a
 * second play, and stop at its end. failOnWarning with a pattern that matches everything turns any
 * warning into a failure. main picks the GStreamer backend before the application is built.
 */
#include "ui/SoundPlayer.h"

#include <QApplication>
#include <QMediaPlayer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestSoundPlayer : public QObject
{
    Q_OBJECT

private slots:
    void aFileThatCannotBePlayedPlaysNothingAndSaysNothing_data();
    void aFileThatCannotBePlayedPlaysNothingAndSaysNothing();
    void theChimePlaysOnceAndPlayingAgainRestartsItAndSaysNothing();
};

void TestSoundPlayer::aFileThatCannotBePlayedPlaysNothingAndSaysNothing_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("a missing file") << QString("/nonexistent/folder/sound.mp3");
    QTest::newRow("a folder in place of the file") << QString(TESSARINE_TEST_DATA);
    QTest::newRow("an empty path") << QString();
}

void TestSoundPlayer::aFileThatCannotBePlayedPlaysNothingAndSaysNothing()
{
    QFETCH(QString, path);
    QTest::failOnWarning(QRegularExpression(".*"));
    SoundPlayer player;
    player.play(path);
    // Some paths may leave no media player at all, so a null one passes as well as a stopped one.
    QVERIFY(!player.mediaPlayer() || player.mediaPlayer()->playbackState() == QMediaPlayer::StoppedState);
}

// Nothing is said either without a sound server (as on the machines that run the tests).
void TestSoundPlayer::theChimePlaysOnceAndPlayingAgainRestartsItAndSaysNothing()
{
    const QString chime = QString(TESSARINE_TEST_DATA) + "/../../reminder/sound.mp3";
    QTest::failOnWarning(QRegularExpression(".*"));
    SoundPlayer player;
    player.play(chime);
    QMediaPlayer *media = player.mediaPlayer();
    QVERIFY(media);
    QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::PlayingState, 30000);
    // Waiting for at least 400 ms of playback makes a restart visible as a smaller position.
    QTRY_VERIFY_WITH_TIMEOUT(media->position() >= 400, 30000);
    const qint64 before = media->position();

    player.play(chime);
    QCOMPARE(media->playbackState(), QMediaPlayer::PlayingState);
    // A second play of the same file keeps the state at Playing but moves the position back below
    // where it was.
    QTRY_VERIFY_WITH_TIMEOUT(media->position() < before, 30000);

    // Once through to the end, then silence: no loop.
    QTRY_COMPARE_WITH_TIMEOUT(media->mediaStatus(), QMediaPlayer::EndOfMedia, 10000);
    QCOMPARE(media->playbackState(), QMediaPlayer::StoppedState);
}

int main(int argc, char *argv[])
{
    // The FFmpeg backend of this Qt crashes on hosts without a sound device.
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    QApplication app(argc, argv);
    TestSoundPlayer test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_soundplayer.moc"
