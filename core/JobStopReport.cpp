/*
 * Reports a stopped job, taking the table's row count less one as its offer count for both the
 * label and the box.
 */
#include "core/JobStopReport.h"

#include "core/ItemTable.h"
#include "core/WindowPort.h"

void reportStoppedJob(const ItemTable &table, WindowPort &window, JobMessage::Job job)
{
    const int offers = table.rowCount() - 1;
    window.setStatus({JobStatus::OfferCount, offers});
    window.setProgress(100);
    window.showClosingMessage({.kind = JobMessage::Stopped, .offers = offers, .job = job});
}
