#pragma once

#include <QByteArray>

// The only way a job reaches the window. The window implements it with calls that are
// safe from a job thread; tests use a fake.
class WindowPort
{
public:
    virtual ~WindowPort() = default;

    virtual bool sourceFilterChecked() const = 0;
    virtual int sourceIndex() const = 0; // -1 when nothing is selected
    virtual bool priceFilterChecked() const = 0;
    virtual int priceIndex() const = 0;

    virtual void setStatusLabel(const QByteArray &text) = 0;
    virtual void setProgress(long long position) = 0;
    // Shows a message box titled "信息：" and returns when the user has closed it.
    virtual void showMessage(const QByteArray &text) = 0;
    // The same box as a job's last act: returns at once and the box stays open on its own,
    // so that the job, having nothing left to do but wait for it, does not hold up the next.
    virtual void showClosingMessage(const QByteArray &text) { showMessage(text); }
};
