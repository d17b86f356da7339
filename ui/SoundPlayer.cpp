#include "ui/SoundPlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace {

QtMessageHandler g_nextHandler = nullptr;

// Without a sound server (or device) the sound stays silent, as it should; the media stack's
// warnings about it would only be noise on the terminal the program was started from.
void dropSoundWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool fromMedia =
        QByteArrayView(context.category ? context.category : "").startsWith("qt.multimedia") ||
        message.startsWith(QLatin1String("PulseAudioService:"));
    if (type == QtWarningMsg && fromMedia)
        return;
    g_nextHandler(type, context, message);
}

void silenceSoundWarnings()
{
    static const bool installed = [] {
        g_nextHandler = qInstallMessageHandler(dropSoundWarnings);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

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
        silenceSoundWarnings();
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
