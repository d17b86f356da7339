#pragma once

#include "cli/CollectCommand.h"
#include "core/WindowPort.h"

// The window as the command line's collection sees it: the filter controls stand as the
// command set them. The boxes the window would show are left to the command, which says the
// same in its own words and language from what the job tells it.
class ConsolePort : public WindowPort
{
public:
    explicit ConsolePort(const CollectCommand &command);

    bool sourceFilterChecked() const override { return m_sourceFilter; }
    int sourceIndex() const override { return m_sourceIndex; }
    bool priceFilterChecked() const override { return m_priceFilter; }
    int priceIndex() const override { return m_priceIndex; }

    void setStatus(const JobStatus &) override {}
    void setProgress(long long) override {}
    void showClosingMessage(const JobMessage &) override {}

private:
    const bool m_sourceFilter;
    const int m_sourceIndex;
    const bool m_priceFilter;
    const int m_priceIndex;
};
