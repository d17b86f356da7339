#pragma once

#include "core/JobMessage.h"

// The only way a job reaches the window. The window implements it with calls that are
// safe from a job thread; tests use a fake. A job says what happened as kinds and numbers, and
// the window words them.
class WindowPort
{
public:
    virtual ~WindowPort() = default;

    virtual bool sourceFilterChecked() const = 0;
    virtual int sourceIndex() const = 0; // -1 when nothing is selected
    virtual bool priceFilterChecked() const = 0;
    virtual int priceIndex() const = 0;

    virtual void setStatus(const JobStatus &status) = 0;
    virtual void setProgress(long long position) = 0;
    // Shows a message box titled "信息：" as a job's last act: returns at once and the box
    // stays open on its own, so that the next job does not wait for the user.
    virtual void showClosingMessage(const JobMessage &message) = 0;
};
