#pragma once

#include <QByteArray>

// A real feed is a few kilobytes. json-c spends several hundred bytes on every value it holds,
// so a body packed with values ("[{},{},…]", three bytes a value) would take gigabytes: bodies
// beyond these bounds are read as unreadable, with the address "null".
inline constexpr qsizetype MaxFeedBytes = 1 << 20;
// Counted as the bytes ',', ':' and '[' outside strings and comments: every JSON value but the
// outermost follows one of them, so the count plus one bounds the values json-c makes.
inline constexpr qsizetype MaxFeedValues = 50000;

// The bytes ',', ':' and '[' that json-c reads as separators, those inside strings and comments
// left out, as its tokener tells them apart: strings in double or single quotes, where a
// backslash escapes the byte after it, and comments from "/*" to "*/" or from "//" to the end
// of the line. Counting stops at MaxFeedValues.
qsizetype feedValueSeparators(const QByteArray &body);

// The feed body without its JSONP callback wrapper; a body without the opening marker
// comes back unchanged.
QByteArray unwrapFeed(const QByteArray &body);

// The listing address a feed names: the member "more" of the feed's JSON object as json-c
// prints it, escaped slashes and double quotes then cleaned away. "null" when the body is
// not an object with a non-null "more", or lies beyond the bounds above.
QByteArray listingAddressFromFeed(const QByteArray &unwrappedBody);

// The listing address of a feed body as fetched: unwrapped and read as above. A body beyond
// MaxFeedBytes is not unwrapped at all. The body is taken over and, when it was large, the
// memory it and its parse took is handed back to the system before this returns.
QByteArray feedListingAddress(QByteArray body);
