#pragma once

#include "core/FetchResult.h"

#include <QByteArray>

// A page that a run could not read, as its fetch ended: an error, or an error page (status 400
// or more) in place of the page. The window and the command line word it, each in its language.
struct PageFailure
{
    FetchError error = FetchError::None;
    long status = 0;
    QByteArray address = {}; // the page's address, as it was asked for
    bool failed() const { return error != FetchError::None || status >= 400; }
    // The address to name in a message: a page can name one of megabytes.
    QByteArray shownAddress() const;
    friend bool operator==(const PageFailure &, const PageFailure &) = default;
};
