#pragma once

#include <QByteArray>

// The feed body without its JSONP callback wrapper; a body without the opening marker
// comes back unchanged.
QByteArray unwrapFeed(const QByteArray &body);

// The listing address a feed names: the member "more" of the feed's JSON object as json-c
// prints it, escaped slashes and double quotes then cleaned away. "null" when the body is
// not an object with a non-null "more".
QByteArray listingAddressFromFeed(const QByteArray &unwrappedBody);
