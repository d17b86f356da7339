#pragma once

#include <QString>

// Hands a web address (scheme http or https, in any letter case) to the desktop's default
// browser. Anything else, the empty text included, opens nothing: a file or script address
// taken from a page or typed into the panel must not start a program. When the desktop can
// start no browser, a box says so and names the address, since nothing else would happen.
void openInBrowser(const QString &address);
// Whether `address` is one that openInBrowser opens.
bool isWebAddress(const QString &address);
