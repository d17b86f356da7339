#pragma once

#include <QByteArray>

// The stock count as an item page shows it; empty when the page does not show it.
QByteArray extractStock(const QByteArray &pageText);
