#include "ui/MainWindowPort.h"

#include "core/Gbk.h"
#include "ui/InfoMessageBox.h"
#include "ui/JobMessageText.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>

MainWindowPort::MainWindowPort(QWidget *window, QLabel *label, QProgressBar *progress)
    : m_window(window), m_label(label), m_progress(progress)
{
}

// Writes go through the window's event loop; the window outlives every job (it stops the
// job queue before it goes), so it is a safe receiver from any thread.
void MainWindowPort::setStatus(const JobStatus &status)
{
    const QString caption = gbkToUnicode(JobMessageText::ofStatus(status));
    QMetaObject::invokeMethod(m_window, [label = m_label, caption] {
        if (label)
            label->setText(caption);
    });
}

void MainWindowPort::setProgress(long long position)
{
    const int value = int(std::clamp(position, 0LL, 100LL));
    QMetaObject::invokeMethod(m_window, [progress = m_progress, value] {
        if (progress)
            progress->setValue(value);
    });
}

void MainWindowPort::showClosingMessage(const JobMessage &message)
{
    showBox(JobMessageText::of(message));
}

void MainWindowPort::showBox(const QByteArray &text)
{
    if (m_released)
        return;
    QMetaObject::invokeMethod(
        m_window, [this, text] { openBox(text); }, Qt::QueuedConnection);
}

// On the window thread: a box that leaves the window usable and closes itself when answered.
void MainWindowPort::openBox(const QByteArray &text)
{
    if (m_released)
        return;
    showInfoBox(text, m_window);
}

void MainWindowPort::release()
{
    m_released = true;
    // An open box would keep the program running after its window has gone.
    for (QMessageBox *box : m_window->findChildren<QMessageBox *>(QString(), Qt::FindDirectChildrenOnly))
        box->close();
}
