#pragma once

#include "reminder/NextStart.h"

#include <QByteArray>
#include <QDateTime>

// The window's words (GBK) for the reminder's clock: the status bar's time, the tray icon's
// next start and the balloon before a start.
namespace ReminderText {
// "系统时间：" and the date and time.
QByteArray clock(const QDateTime &now);
// "下一场 10:00（还有 4 分 32 秒）：200 件，已选 2 件"; only times and numbers, nothing from a page.
QByteArray nextStart(const NextStart &next);
// What the tool tip says when no offer starts later today.
QByteArray noNextStart();
const QByteArray &balloon();
} // namespace ReminderText
