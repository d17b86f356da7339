#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

// Records the addresses the desktop would have opened, whatever their scheme: install it with
// QDesktopServices::setUrlHandler(scheme, &opened, "open").
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    QStringList urls;
public slots:
    void open(const QUrl &url) { urls.append(url.toString()); }
};
