#pragma once

#include "core/PageFailure.h"

// What a job writes into the window's status label, as a kind and its number: the window
// words it in its own language.
struct JobStatus
{
    enum Kind {
        Collecting,      // a collection reads the marketplace
        RefreshingStock, // the stock refresh reads the item pages
        OfferCount,      // the job has ended; the table holds `offers`
    };
    Kind kind = OfferCount;
    int offers = 0;
    friend bool operator==(const JobStatus &, const JobStatus &) = default;
};

// A job's last message, as a kind and its details: the window words it in its own language.
struct JobMessage
{
    enum Kind {
        Stopped,          // `job` was stopped before its end; the table keeps `offers`
        RowBoundReached,  // the collection stopped at its bound on rows or text with `offers`
        PagesLeftUnread,  // a walk left pages unread at its bounds; `offers` were collected
        IndexUnreadable,  // `failure` says why; with `tableKept`, the earlier `offers` stay
        NothingToRefresh, // the stock refresh found no rows
        NothingToFilter,  // the zero-stock filter found no rows
        StockRefreshed,
    };
    enum class Job { Collection, StockRefresh };
    Kind kind = StockRefreshed;
    int offers = 0;
    Job job = Job::Collection;
    PageFailure failure = {};
    bool tableKept = false;
    friend bool operator==(const JobMessage &, const JobMessage &) = default;
};
