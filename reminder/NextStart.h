#pragma once

#include <QDateTime>

// The next moment of today at which offers start, as the tray icon's tool tip names it.
struct NextStart
{
    QDateTime start;
    qint64 secondsLeft = 0; // of the wall clock, from now
    int offers = 0;         // rows of the table that start then
    int chosen = 0;         // those of them whose offer the shopper chose
};
