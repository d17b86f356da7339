#include "ui/SoundPlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

SoundPlayer::SoundPlayer(QObject *parent) : QObject(parent) {}

void SoundPlayer::play(const QString &path)
{
    if (m_player)
        m_player->stop();
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable())
        return;
    if (!m_player) {
        // Made on first use, so that a window that never alerts never starts the media stack.
        m_player = new QMediaPlayer(this);
        m_output = new QAudioOutput(this);
        m_player->setAudioOutput(m_output);
    }
    const QUrl source = QUrl::fromLocalFile(file.absoluteFilePath());
    if (m_player->source() != source)
        m_player->setSource(source);
    else
        m_player->setPosition(0);
    m_player->play();
}
