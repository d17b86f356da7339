#pragma once

#include "reminder/DateTimeScanner.h"

#include <QByteArray>
#include <QDateTime>

// Date-times are local wall-clock times to the whole second; their texts are GBK.

// "2014年6月6日": year, month and day without leading zeros.
QByteArray dateText(const QDateTime &t);
// dateText followed by the shortest time part that is exact: "9时55分3秒", "9时55分", "9时", or
// nothing at midnight.
QByteArray dateTimeText(const QDateTime &t);
// Reads six number fields with their separators (see DateTimeScanner); smallestDateTime()
// when the text ends badly, the fields do not form a valid date-time, or the moment does not
// exist in local time (skipped by a daylight-saving change).
QDateTime parseDateTime(const QByteArray &text);
// a - b in seconds of the wall clock, counted on the dates and times as written.
qint64 secondsBetween(const QDateTime &a, const QDateTime &b);
