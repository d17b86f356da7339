/*
 * Stands in for the window and the marketplace in collection tests. FakeWindow keeps every status,
 * progress position and closing message a job reports, each list behind one mutex, and hands the
 * test copies, so a job's thread may report while the test reads. The page builders return GBK
 * bytes whose lines end in CRLF. LoopbackSite serves a fixed page when the exact target has one
 * and asks the generator otherwise. It logs every target asked for, so pages must be set before
 * the job fetches them.
 */
#pragma once

// Shared by the collection tests: a fake window, builders of marketplace pages, a loopback
// site that serves them, and the names a run wrote into its table.

#include "LocalServers.h"
#include "SampleRows.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "core/WindowPort.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// The window as a job sees it. Starts as the window opens: price filter checked, both
// combos at "全部".
class FakeWindow : public WindowPort
{
public:
    bool sourceChecked = false;
    int source = 0;
    bool priceChecked = true;
    int price = 0;
    // Counts every read of the price filter's check or index. It is atomic and mutable because the
    // const overrides bump it, possibly from the job's thread.
    mutable std::atomic<int> priceReads{0};

    bool sourceFilterChecked() const override { return sourceChecked; }
    int sourceIndex() const override { return source; }
    bool priceFilterChecked() const override
    {
        ++priceReads;
        return priceChecked;
    }
    int priceIndex() const override
    {
        ++priceReads;
        return price;
    }
    void setStatus(const JobStatus &status) override
    {
        std::lock_guard lock(m_mutex);
        m_statuses.append(status);
    }
    void setProgress(long long position) override
    {
        std::lock_guard lock(m_mutex);
        m_progress.append(position);
    }
    void showClosingMessage(const JobMessage &message) override
    {
        std::lock_guard lock(m_mutex);
        m_messages.append(message);
    }

    // Returns a copy taken under the lock, so the test can look while the job is still appending.
    QList<JobStatus> statuses() const
    {
        std::lock_guard lock(m_mutex);
        return m_statuses;
    }
    QList<long long> progress() const
    {
        std::lock_guard lock(m_mutex);
        return m_progress;
    }
    QList<JobMessage> messages() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }

private:
    mutable std::mutex m_mutex;
    QList<JobStatus> m_statuses;  // guarded by m_mutex
    QList<long long> m_progress;  // guarded by m_mutex
    QList<JobMessage> m_messages; // guarded by m_mutex
};

// What a listing page shows of one offer.
struct PageOffer
{
    QByteArray startTime, name, price, regularPrice, source, itemUrl, pictureUrl;
};

inline PageOffer offer(const QByteArray &name, const QByteArray &itemUrl)
{
    // Only the name and the item link vary. Start time, prices, source and picture are the same
    // for every offer, with the prices and source in GBK.
    return {"10:00", name, GBK("￥1.00"), GBK("￥20.00"), GBK("淘宝网"), itemUrl, "http://img.example/p.jpg"};
}

inline QList<QByteArray> names(const ItemTable &table)
{
    QList<QByteArray> result;
    // Column 1 of each row, in the order visitRows gives them.
    table.visitRows([&result](quint64, const ItemTable::Cells &cells) { result.append(cells[1]); });
    return result;
}

inline QByteArray crlfLines(const QList<QByteArray> &lines)
{
    QByteArray text;
    // Every line gets its CRLF, the last one too. An empty list gives empty text.
    for (const QByteArray &line : lines)
        text += line + "\r\n";
    return text;
}

// The 21 lines of one offer block as the marketplace writes them (notice line first).
inline QList<QByteArray> offerBlockLines(const PageOffer &offer, const QByteArray &noticeTail = {})
{
    // The notice tail lands right after the notice div on the first line, so a test can add text
    // to that line. The item link appears twice, on the picture and on the name.
    return {
        "<div class=\"notice\">" + offer.startTime + GBK("开始秒杀</div>") + noticeTail,
        "<div class=\"pic\">",
        "<a href=\"" + offer.itemUrl + "\" target=\"_blank\">",
        "<!-- picture -->",
        "<img src=\"" + offer.pictureUrl + "\" alt=\"\" />",
        "</a>",
        "</div>",
        "<div class=\"info\">",
        "<h3>",
        "<!-- name -->",
        "<em></em>",
        "<a href=\"" + offer.itemUrl + "\" target=\"_blank\">" + offer.name + "</a>",
        "<div class=\"price\">" + offer.price + "</div>",
        "<div class=\"prices\">",
        "<span class=\"original\">" + offer.regularPrice + "</span>",
        "</div>",
        "<div class=\"meta\">",
        "<span class=\"time\"></span>",
        "<span class=\"count\"></span>",
        "</div>",
        GBK("<span class=\"origin\">宝贝来源：") + offer.source + "</span>",
    };
}

inline QByteArray feedLine(const QByteArray &address)
{
    return "<li class=\"tab\" data-url=\"" + address + "\">tab</li>";
}

inline QByteArray nextPageLine(const QByteArray &address)
{
    // The link's address sits in single quotes, not double.
    return "<div class=\"pages\"><a href='" + address + GBK("'>下一页</a></div>");
}

inline QByteArray feedBody(const QByteArray &listingAddress)
{
    QByteArray escaped = listingAddress;
    escaped.replace("/", "\\/");
    return "$rundata.parameters.get('cb')({\"more\":\"" + escaped + "\",\"total\":1});";
}

inline QByteArray itemPage(const QByteArray &stock, const QByteArray &platform, const QByteArray &qrcodeUrl)
{
    // The platform and QR code link go into the script's seckill object. The stock goes into the
    // J_SpanStock span, followed by the GBK unit text.
    return "<html>\r\n<script>\r\nvar seckill = {seckill_platform:" + platform + ",\r\nQrcodeImgUrl:'" +
           qrcodeUrl + "'\r\n};\r\n</script>\r\n<span id=\"J_SpanStock\" class=\"count\">" + stock +
           GBK("</span>件\r\n</html>");
}

// A marketplace on a loopback port serving fixed pages by request target (path and
// query); a generator may answer targets without a fixed page.
class LoopbackSite
{
public:
    using Generator = std::function<std::optional<QByteArray>(const std::string &target)>;

    LoopbackSite()
    {
        // The pattern matches every GET. A target with neither a fixed page nor a generated body
        // gets a 404 with no body.
        m_local.server().Get(".*", [this](const httplib::Request &request, httplib::Response &response) {
            const std::optional<Page> page = answer(request.target);
            if (!page) {
                response.status = 404;
                return;
            }
            response.status = page->status;
            // Every page is labelled GBK, whatever its bytes are.
            response.set_content(page->body.constData(), size_t(page->body.size()), "text/html; charset=gbk");
        });
        m_local.start();
    }

    QByteArray url(const QByteArray &target) const { return m_local.url(target); }
    void setPage(const QByteArray &target, const QByteArray &body, int status = 200)
    {
        std::lock_guard lock(m_mutex);
        // The key is the whole target, query included. Setting it again replaces the earlier page
        // and status.
        m_pages[target.toStdString()] = {body, status};
    }
    void setGenerator(Generator generator)
    {
        std::lock_guard lock(m_mutex);
        m_generator = std::move(generator);
    }
    QList<QByteArray> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_pages.clear();
        m_requests.clear();
        // Also drops the generator, so afterwards every target is a 404.
        m_generator = nullptr;
    }

private:
    struct Page
    {
        QByteArray body;
        int status = 200;
    };

    std::optional<Page> answer(const std::string &target)
    {
        // The generator is copied under the lock and called after it is released. A generator that
        // calls setPage therefore does not lock the same mutex twice.
        Generator generator;
        {
            std::lock_guard lock(m_mutex);
            // Recorded before the lookup, so targets that end in 404 are listed too.
            m_requests.append(QByteArray::fromStdString(target));
            const auto page = m_pages.find(target);
            // A fixed page wins over the generator for the same target.
            if (page != m_pages.end())
                return page->second;
            generator = m_generator;
        }
        const std::optional<QByteArray> body = generator ? generator(target) : std::nullopt;
        // Generated bodies are always served with status 200.
        return body ? std::optional<Page>(Page{*body}) : std::nullopt;
    }

    mutable std::mutex m_mutex;
    std::map<std::string, Page> m_pages; // guarded by m_mutex
    Generator m_generator;               // guarded by m_mutex
    QList<QByteArray> m_requests;        // guarded by m_mutex
    testing::LocalServer m_local;        // last: stops before the state its handler reads goes
};
