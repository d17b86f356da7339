#pragma once

#include "core/WindowPort.h"

// A window port for benchmarks that run jobs without a window: both filters off, nothing shown.
class QuietWindow : public WindowPort
{
public:
    bool sourceFilterChecked() const override { return false; }
    int sourceIndex() const override { return 0; }
    bool priceFilterChecked() const override { return true; }
    int priceIndex() const override { return 0; }
    void setStatus(const JobStatus &) override {}
    void setProgress(long long) override {}
    void showClosingMessage(const JobMessage &) override {}
};
