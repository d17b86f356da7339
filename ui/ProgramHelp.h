#pragma once

#include <QByteArray>

// What `tessarine --help` prints: in Chinese when the user's language is Chinese (the program's
// own translation, built into it), in English otherwise, and in the locale's encoding. Needs no
// application object, since the help is answered before any window or display.
QByteArray programHelp();
