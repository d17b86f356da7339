/*
 * Points Qt's native-format settings, for user and system scope alike, at /dev/null, so none
 * persist.
 */
#include "ui/SettingsFiles.h"

#include <QSettings>

void keepNoSettingsFiles()
{
    const QString nowhere = QStringLiteral("/dev/null");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, nowhere);
}
