#pragma once

#include <QByteArray>
#include <QDateTime>

// The next moment of today at which offers start, as the tray icon's tool tip names it.
struct NextStart
{
    QDateTime start;
    qint64 secondsLeft = 0; // of the wall clock, from now
    int offers = 0;         // rows of the table that start then
    int chosen = 0;         // those of them whose offer the shopper chose
};

// "下一场 10:00（还有 4 分 32 秒）：200 件，已选 2 件". Only times and numbers: nothing in it
// comes from a page.
QByteArray nextStartText(const NextStart &next);
// What the tool tip says when no offer starts later today.
QByteArray noNextStartText();
