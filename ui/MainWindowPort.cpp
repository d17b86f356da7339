#include "ui/MainWindowPort.h"

#include "core/Gbk.h"
#include "ui/InfoMessageBox.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QThread>

#include <memory>

MainWindowPort::MainWindowPort(QWidget *window, QLabel *label, QProgressBar *progress)
    : m_window(window), m_label(label), m_progress(progress)
{
}

// Writes go through the window's event loop; the window outlives every job (it stops the
// job queue before it goes), so it is a safe receiver from any thread.
void MainWindowPort::setStatusLabel(const QByteArray &text)
{
    QMetaObject::invokeMethod(m_window, [label = m_label, caption = gbkToUnicode(text)] {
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

void MainWindowPort::showMessage(const QByteArray &text)
{
    std::unique_lock lock(m_mutex);
    if (m_released)
        return;
    if (QThread::currentThread() == m_window->thread()) {
        // The window thread itself can only wait inside a modal box.
        lock.unlock();
        std::unique_ptr<QMessageBox> box(makeInfoBox(text, m_window));
        box->exec();
        return;
    }
    const int ticket = ++m_nextTicket;
    m_waiting.insert(ticket);
    lock.unlock();
    QMetaObject::invokeMethod(
        m_window, [this, text, ticket] { openBox(text, ticket); }, Qt::QueuedConnection);
    lock.lock();
    m_answered.wait(lock, [&] { return m_released || !m_waiting.contains(ticket); });
    m_waiting.erase(ticket);
}

void MainWindowPort::showClosingMessage(const QByteArray &text)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_released)
            return;
    }
    QMetaObject::invokeMethod(
        m_window, [this, text] { openBox(text, 0); }, Qt::QueuedConnection);
}

// On the window thread: a box that leaves the window usable; the job waits for its answer.
void MainWindowPort::openBox(const QByteArray &text, int ticket)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_released)
            return;
    }
    QMessageBox *box = makeInfoBox(text, m_window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    if (ticket != 0)
        QObject::connect(box, &QMessageBox::finished, box, [this, ticket] { answer(ticket); });
    box->show();
}

void MainWindowPort::answer(int ticket)
{
    {
        std::lock_guard lock(m_mutex);
        m_waiting.erase(ticket);
    }
    m_answered.notify_all();
}

void MainWindowPort::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
    }
    m_answered.notify_all();
    // An open box would keep the program running after its window has gone.
    for (QMessageBox *box : m_window->findChildren<QMessageBox *>(QString(), Qt::FindDirectChildrenOnly))
        box->close();
}
