#include "fcs/telemetry/TelemetryReport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Thirty seconds of four robots; Blue 1 loses its link for five of them
// and has its module reset.
std::vector<TelemetryRow> shortMatch()
{
    std::vector<TelemetryRow> rows;
    for (int s = 0; s < 30; ++s) {
        for (int t = 0; t < 4; ++t) {
            TelemetryRow r;
            r.matchMs = s * 1000;
            r.phase = MatchPhase::TeleopRunning;
            r.position = t;
            r.team = QString::number(100 + t);
            r.link = (t == 2 && s >= 10 && s < 15) ? LinkState::Failed : LinkState::Linked;
            r.brickBatteryMv = 8200 - 10 * s - 100 * t;
            r.roundTripMs = 10 + (s + t) % 7;
            r.sent = 20;
            r.lost = t == 2 && s >= 10 && s < 15 ? 20 : s % 5 == 0;
            r.late = t == 2 && s == 20 ? 3 : 0;
            rows.push_back(r);
        }
        if (s == 10) {
            TelemetryRow e = rows.back();
            e.position = 2;
            e.team = QStringLiteral("102");
            e.kind = TelemetryRow::Kind::Event;
            e.event = QStringLiteral("module reset");
            rows.push_back(e);
        }
    }
    return rows;
}

TEST(TelemetryReportTest, ThePageCarriesFourPlotsTheTotalsAndNothingFromElsewhere)
{
    const QString page = QString::fromUtf8(TelemetryReport(QStringLiteral("Match Q7 <final>"), shortMatch()).html());
    EXPECT_EQ(page.count(QStringLiteral("<svg class=\"plot\"")), 4);
    EXPECT_TRUE(page.contains(QStringLiteral("Match Q7 &lt;final&gt;")));
    EXPECT_TRUE(page.contains(QStringLiteral("module reset")));
    // Blue 1: 25 of 30 seconds linked, one reset, 5 * 20 + 5 lost, no reply missing, 3 late.
    EXPECT_TRUE(page.contains(QStringLiteral("Blue 1 (102)</td><td>25</td><td>0</td><td>1</td><td>600</td><td>105</td><td>0</td><td>3</td>")))
        << page.toStdString();
    // Links and sources: none (the svg namespace Chromium adds is not a request).
    EXPECT_FALSE(page.contains(QRegularExpression(QStringLiteral("(src|href)\\s*="))));
    EXPECT_FALSE(page.contains(QRegularExpression(QStringLiteral("(https?|wss?|ftp)://|url\\("))));
}

struct BrowserVisit {
    QString error;          // why the browser could not be run; empty when it ran
    QString dom;            // the page as the browser built it
    QStringList pageRequests; // what the page itself asked of other hosts
};

// Opens the page in headless Chromium from a file, the way a team opens it
// from a USB stick, and reads the browser's own network log. Every host name
// resolves to nothing, so no request leaves the machine even if one is made.
BrowserVisit failed(const QString& why)
{
    BrowserVisit v;
    v.error = why;
    return v;
}

BrowserVisit visit(const QString& chromium, const QByteArray& page)
{
    BrowserVisit v;
    QTemporaryDir dir;
    const QString html = dir.filePath(QStringLiteral("Q7-2026-12-13-150102.html"));
    QFile f(html);
    if (!f.open(QIODevice::WriteOnly) || f.write(page) != page.size())
        return failed(QStringLiteral("cannot write the page"));
    f.close();
    const QString netLog = dir.filePath(QStringLiteral("net-log.json"));
    QProcess browser;
    browser.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                             QStringLiteral("--disable-gpu"), QStringLiteral("--disable-quic"),
                             QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                             QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                             QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND"),
                             QStringLiteral("--user-data-dir=") + dir.filePath(QStringLiteral("profile")),
                             QStringLiteral("--log-net-log=") + netLog, QStringLiteral("--dump-dom"),
                             QStringLiteral("file://") + html});
    if (!browser.waitForStarted(10000))
        return failed(QStringLiteral("chromium did not start"));
    if (!browser.waitForFinished(60000)) {
        browser.kill();
        browser.waitForFinished(5000);
        return failed(QStringLiteral("chromium did not finish within a minute"));
    }
    if (browser.exitCode() != 0)
        return failed(QString::fromUtf8(browser.readAllStandardError()));
    v.dom = QString::fromUtf8(browser.readAllStandardOutput());
    QFile log(netLog);
    if (!log.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("no network log"));
    // The browser asks its own services too (time, updates); those carry no
    // page origin. What the page asks for carries the file origin.
    static const QRegularExpression fromPage(QStringLiteral(
        "\"network_isolation_key\":\"file://.*?\"url\":\"((?!file:)[^\"]+)\""));
    for (auto m = fromPage.globalMatch(QString::fromUtf8(log.readAll())); m.hasNext();)
        v.pageRequests << m.next().captured(1);
    return v;
}

TEST(TelemetryReportTest, ABrowserRendersFourPlotsAndAsksNoOtherHost)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        GTEST_SKIP() << "chromium is not installed; the report was not opened in a browser";

    // The log reading sees a page's request: a page with a picture from elsewhere.
    const BrowserVisit control =
        visit(chromium, "<!DOCTYPE html><html><body><img src=\"http://pictures.invalid/a.png\"></body></html>");
    ASSERT_TRUE(control.error.isEmpty()) << control.error.toStdString();
    ASSERT_EQ(control.pageRequests, QStringList{QStringLiteral("http://pictures.invalid/a.png")});

    const BrowserVisit report = visit(chromium, TelemetryReport(QStringLiteral("Match Q7"), shortMatch()).html());
    ASSERT_TRUE(report.error.isEmpty()) << report.error.toStdString();
    EXPECT_TRUE(report.pageRequests.isEmpty()) << report.pageRequests.join(' ').toStdString();

    // Four plots, each with something drawn in it.
    const QStringList plots = report.dom.split(QStringLiteral("<svg class=\"plot\"")).mid(1);
    ASSERT_EQ(plots.size(), 4) << report.dom.left(2000).toStdString();
    for (const QString& plot : plots) {
        const QString body = plot.left(plot.indexOf(QStringLiteral("</svg>")));
        EXPECT_TRUE(body.contains(QRegularExpression(QStringLiteral("<polyline[^>]*points=\"\\d"))) ||
                    body.contains(QStringLiteral("class=\"state\"")))
            << body.left(300).toStdString();
    }
    EXPECT_TRUE(report.dom.contains(QStringLiteral("class=\"event\"")));
}
}
