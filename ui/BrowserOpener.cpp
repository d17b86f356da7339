#include "ui/BrowserOpener.h"

#include <QDesktopServices>
#include <QUrl>

void openInBrowser(const QString &address)
{
    const qsizetype colon = address.indexOf(u':');
    if (colon < 0)
        return;
    const QString scheme = address.left(colon);
    if (scheme.compare(u"http", Qt::CaseInsensitive) != 0 &&
        scheme.compare(u"https", Qt::CaseInsensitive) != 0)
        return;
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}
