#include "ui/BrowserOpener.h"

#include "core/Gbk.h"
#include "ui/InfoMessageBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

namespace {

// A box of one line's worth of address: laying out a hostile page's megabytes would freeze the
// window.
constexpr qsizetype NamedLength = 300;

void sayNoBrowser(const QString &address)
{
    const QString named = address.size() > NamedLength ? address.left(NamedLength) + u'…' : address;
    showInfoBox(GBK("无法打开浏览器：") + unicodeToGbk(named), QApplication::activeWindow());
}

} // namespace

bool isWebAddress(const QString &address)
{
    const qsizetype colon = address.indexOf(u':');
    if (colon < 0)
        return false;
    const QString scheme = address.left(colon);
    return scheme.compare(u"http", Qt::CaseInsensitive) == 0 ||
           scheme.compare(u"https", Qt::CaseInsensitive) == 0;
}

void openInBrowser(const QString &address)
{
    if (isWebAddress(address) && !QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode)))
        sayNoBrowser(address);
}
