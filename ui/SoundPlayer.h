#pragma once

#include <QObject>
#include <QString>

class QAudioOutput;
class QMediaPlayer;

// Plays a sound file once without blocking. Asked to play while a sound is still playing,
// it stops that one and starts again from the beginning. A file that is missing or cannot
// be read plays nothing and reports nothing.
class SoundPlayer : public QObject
{
    Q_OBJECT

public:
    explicit SoundPlayer(QObject *parent = nullptr);

    void play(const QString &path);

    // The player underneath, made on the first play of a readable file; null before.
    QMediaPlayer *mediaPlayer() const { return m_player; }

private:
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
};
