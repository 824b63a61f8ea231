/*
 * Renders a match's telemetry rows as one HTML page. The page holds a legend, a notice when the
 * recording was cut off, a table of totals per robot with a list of events, three line plots of
 * sample values, and a lane chart of link state with event markers. Each section scans the whole
 * row list and picks rows by position and kind; positions 0 to 3 index the shared colour table.
 * Every plot maps match milliseconds from 0 to endMs onto the same pixel width, so the plots line
 * up. Text from the rows and the title is HTML-escaped before it goes into the page.
 */
#include "fcs/telemetry/TelemetryReport.h"

#include <algorithm>
#include <array>

namespace {
// SVG units. The data area is 900 - 60 - 20 = 820 wide and, in the line plots, 220 - 14 - 30 = 176
// high.
constexpr int kWidth = 900;
constexpr int kHeight = 220;
constexpr int kLeft = 60;
constexpr int kRight = 20;
constexpr int kTop = 14;
constexpr int kBottom = 30;

// Alliance colours: the two reds and the two blues told apart by shade.
const std::array<const char*, 4> kColours{"#d62728", "#ff8a80", "#1f5fd6", "#7fb2ff"};

QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

// The position name alone, or with the team in parentheses when one is known.
QString robotName(int position, const QString& team)
{
    return team.isEmpty() ? TelemetryPositionName(position)
                          : QStringLiteral("%1 (%2)").arg(TelemetryPositionName(position), team);
}

// Accessors handed to linePlot as function pointers, one for each plotted value.
qint32 batteryOf(const TelemetryRow& r)
{
    return r.brickBatteryMv;
}
qint32 roundTripOf(const TelemetryRow& r)
{
    return r.roundTripMs;
}
qint32 lostOf(const TelemetryRow& r)
{
    return r.lost;
}

// Failed shares the grey default with anything not listed.
const char* linkColour(LinkState link)
{
    switch (link) {
    case LinkState::Linked: return "#2ca02c";
    case LinkState::Frozen: return "#ffbf00";
    case LinkState::Failed: break;
    }
    return "#9e9e9e";
}
}

TelemetryReport::TelemetryReport(QString title, std::vector<TelemetryRow> rows)
    : m_title(std::move(title)), m_rows(std::move(rows))
{
}

qint32 TelemetryReport::endMs() const
{
    // At least 1000, so the x mapping never divides by zero when there are no rows or all of them
    // are at time 0.
    qint32 end = 1000;
    for (const TelemetryRow& r : m_rows)
        end = std::max(end, r.matchMs);
    return end;
}

QString TelemetryReport::linePlot(const QString& id, const QString& caption, const QString& unit,
                                  qint32 (*value)(const TelemetryRow&)) const
{
    const double end = endMs();
    // The scale's top is the largest sample value, at least 1 so y never divides by zero; event
    // rows are left out, so their values cannot stretch the scale.
    qint32 top = 1;
    for (const TelemetryRow& r : m_rows)
        if (r.kind == TelemetryRow::Kind::Sample)
            top = std::max(top, value(r));
    const double plotW = kWidth - kLeft - kRight;
    const double plotH = kHeight - kTop - kBottom;
    // Example with end 60000: x(30000) = 60 + 820 * 30000 / 60000 = 470. y(top) is 14, the frame's
    // top, and y(0) is 190, its bottom.
    auto x = [&](qint32 ms) { return kLeft + plotW * ms / end; };
    auto y = [&](qint32 v) { return kTop + plotH * (1.0 - double(v) / top); };

    QString svg = QStringLiteral("<figure><figcaption>%1</figcaption>"
                                 "<svg class=\"plot\" id=\"%2\" viewBox=\"0 0 %3 %4\" role=\"img\" aria-label=\"%1\">")
                      .arg(esc(caption), id)
                      .arg(kWidth)
                      .arg(kHeight);
    // The frame covers the data area; labels give the scale's top with its unit, zero at the
    // bottom, and the match length in whole seconds at the right.
    svg += QStringLiteral("<rect class=\"frame\" x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/>")
               .arg(kLeft).arg(kTop).arg(plotW).arg(plotH);
    svg += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\">%3 %4</text>")
               .arg(kLeft - 4).arg(kTop + 10).arg(top).arg(esc(unit));
    svg += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\">0</text>").arg(kLeft - 4).arg(kTop + plotH);
    svg += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\">%3 s</text>")
               .arg(kWidth - kRight).arg(kHeight - 8).arg(qRound(end / 1000.0));
    for (int t = 0; t < 4; ++t) {
        QString points;
        QString team;
        for (const TelemetryRow& r : m_rows) {
            if (r.position != t || r.kind != TelemetryRow::Kind::Sample)
                continue;
            // Keeps the last non-empty team seen, so a reset that blanks the team does not blank
            // the series title.
            team = r.team.isEmpty() ? team : r.team;
            const qint32 v = value(r);
            // Skipped points, such as a round trip of -1, leave no gap: the polyline joins the
            // points on either side directly.
            if (v < 0)
                continue; // nothing measured yet
            points += QStringLiteral("%1,%2 ").arg(x(r.matchMs), 0, 'f', 1).arg(y(v), 0, 'f', 1);
        }
        svg += QStringLiteral("<polyline class=\"series\" stroke=\"%1\" points=\"%2\"><title>%3</title></polyline>")
                   .arg(QLatin1String(kColours[static_cast<size_t>(t)]), points.trimmed(), esc(robotName(t, team)));
    }
    return svg + QStringLiteral("</svg></figure>\n");
}

QString TelemetryReport::linkPlot() const
{
    const double end = endMs();
    const double plotW = kWidth - kLeft - kRight;
    constexpr int lane = 40;
    // Four lanes of 40 units: 14 + 160 + 30 = 204 high.
    const int height = kTop + 4 * lane + kBottom;
    auto x = [&](qint32 ms) { return kLeft + plotW * ms / end; };

    QString svg = QStringLiteral("<figure><figcaption>Link state and events</figcaption>"
                                 "<svg class=\"plot\" id=\"link\" viewBox=\"0 0 %1 %2\" role=\"img\" "
                                 "aria-label=\"Link state and events\">")
                      .arg(kWidth)
                      .arg(height);
    for (int t = 0; t < 4; ++t) {
        const int top = kTop + t * lane;
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\" fill=\"%3\">%4</text>")
                   .arg(kLeft - 4).arg(top + lane / 2 + 4)
                   .arg(QLatin1String(kColours[static_cast<size_t>(t)]), TelemetryPositionName(t));
        // Each second's state runs until the next row of the robot.
        const TelemetryRow* prev = nullptr;
        // One coloured rectangle from a row's time to toMs, coloured by that row's link state, and
        // at least 0.5 wide so that a state lasting no time, such as an event at the same time as
        // a sample, still shows.
        auto band = [&](const TelemetryRow& from, qint32 toMs) {
            svg += QStringLiteral("<rect class=\"state\" x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\">"
                                  "<title>%6</title></rect>")
                       .arg(x(from.matchMs), 0, 'f', 1).arg(top + 6)
                       .arg(std::max(0.5, x(toMs) - x(from.matchMs)), 0, 'f', 1).arg(lane - 12)
                       .arg(QLatin1String(linkColour(from.link)), TelemetryLinkName(from.link));
        };
        // Event rows count here as well, so a link change shows from the event's time rather than
        // from the next whole second.
        for (const TelemetryRow& r : m_rows) {
            if (r.position != t)
                continue;
            if (prev)
                band(*prev, r.matchMs);
            prev = &r;
        }
        if (prev)
            band(*prev, std::max(prev->matchMs + 1000, qint32(end)));
        for (const TelemetryRow& r : m_rows) {
            // Mode rows are left out because the same change appears under every robot.
            if (r.position != t || r.kind != TelemetryRow::Kind::Event || r.event.startsWith(QLatin1String("mode ")))
                continue;
            svg += QStringLiteral("<path class=\"event\" d=\"M%1 %2 l-5 -8 h10 z\"><title>%3 s: %4</title></path>")
                       .arg(x(r.matchMs), 0, 'f', 1).arg(top + 14)
                       .arg(r.matchMs / 1000.0, 0, 'f', 1).arg(esc(r.event));
        }
    }
    svg += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\">%3 s</text>")
               .arg(kWidth - kRight).arg(height - 8).arg(qRound(end / 1000.0));
    return svg + QStringLiteral("</svg></figure>\n");
}

QString TelemetryReport::totals() const
{
    QString html = QStringLiteral("<table><thead><tr><th>Robot</th><th>Seconds linked</th><th>Links lost</th>"
                                  "<th>Module resets</th><th>Messages sent</th><th>Messages lost</th>"
                                  "<th>Replies missing</th><th>Messages late</th>"
                                  "<th>Lowest battery (mV)</th><th>Longest round trip (ms)</th></tr></thead><tbody>");
    for (int t = 0; t < 4; ++t) {
        QString team;
        // worstTrip starts at -1, so a robot with no measured round trip shows "-".
        int linked = 0, linksLost = 0, resets = 0, sent = 0, lost = 0, unanswered = 0, late = 0, worstTrip = -1;
        qint32 lowest = 0;
        for (const TelemetryRow& r : m_rows) {
            if (r.position != t)
                continue;
            team = r.team.isEmpty() ? team : r.team;
            if (r.kind == TelemetryRow::Kind::Event) {
                // Only the exact text "link lost" counts, so a frozen link is not counted as lost.
                linksLost += r.event == QLatin1String("link lost");
                resets += r.event == QLatin1String("module reset");
                continue;
            }
            // Each sample row stands for one second, so counting the linked samples gives seconds
            // linked.
            linked += r.link == LinkState::Linked;
            sent += r.sent;
            lost += r.lost;
            unanswered += r.unanswered;
            late += r.late;
            worstTrip = std::max(worstTrip, r.roundTripMs);
            // Readings of 0 are taken as no measurement; lowest stays 0, and the table shows "-",
            // when no reading is above zero.
            if (r.brickBatteryMv > 0 && (lowest == 0 || r.brickBatteryMv < lowest))
                lowest = r.brickBatteryMv;
        }
        html += QStringLiteral("<tr><td style=\"color:%1\">%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td>"
                               "<td>%7</td><td>%8</td><td>%9</td><td>%10</td><td>%11</td></tr>")
                    .arg(QLatin1String(kColours[static_cast<size_t>(t)]), esc(robotName(t, team)))
                    .arg(linked).arg(linksLost).arg(resets).arg(sent).arg(lost).arg(unanswered).arg(late)
                    .arg(lowest ? QString::number(lowest) : QStringLiteral("-"))
                    .arg(worstTrip >= 0 ? QString::number(worstTrip) : QStringLiteral("-"));
    }
    html += QStringLiteral("</tbody></table>\n");
    QString events = QStringLiteral("<h2>Events</h2><ol class=\"events\">");
    // Events are listed in row order, with mode changes left out as in the link plot.
    for (const TelemetryRow& r : m_rows)
        if (r.kind == TelemetryRow::Kind::Event && !r.event.startsWith(QLatin1String("mode ")))
            events += QStringLiteral("<li>%1 s, %2: %3</li>")
                          .arg(r.matchMs / 1000.0, 0, 'f', 1).arg(esc(robotName(r.position, r.team)), esc(r.event));
    return html + events + QStringLiteral("</ol>\n");
}

QByteArray TelemetryReport::html() const
{
    QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
        // Nothing may load from anywhere: the page carries all it shows.
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
        "<title>%1</title>\n<style>\n"
        "body{font-family:sans-serif;margin:1em 2em;color:#222}\n"
        "figure{margin:1em 0}figcaption{font-weight:bold;margin-bottom:.3em}\n"
        "svg.plot{width:100%;max-width:900px;height:auto;background:#fafafa}\n"
        "svg text{font-size:12px;fill:#444}\n"
        ".frame{fill:none;stroke:#bbb}.series{fill:none;stroke-width:2}\n"
        ".event{fill:#000}\n"
        "table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:.2em .6em;text-align:right}\n"
        "td:first-child,th:first-child{text-align:left;font-weight:bold}\n"
        ".legend span{margin-right:1.5em;font-weight:bold}\n"
        "</style></head><body>\n<h1>%1</h1>\n")
                       .arg(esc(m_title));
    page += QStringLiteral("<p class=\"legend\">");
    for (int t = 0; t < 4; ++t)
        page += QStringLiteral("<span style=\"color:%1\">&#9632; %2</span>")
                    .arg(QLatin1String(kColours[static_cast<size_t>(t)]), TelemetryPositionName(t));
    page += QStringLiteral("</p>\n");
    // Set by the caller through setTruncated; the notice goes above the totals.
    if (m_truncated)
        page += QStringLiteral("<p><strong>The recording reached its size limit; the end of the match is missing.</strong></p>\n");
    // Sections follow in a fixed order: totals, battery, round trip, messages lost, link state.
    page += QStringLiteral("<h2>Totals</h2>\n") + totals();
    page += linePlot(QStringLiteral("battery"), QStringLiteral("Battery per robot"), QStringLiteral("mV"), batteryOf);
    page += linePlot(QStringLiteral("roundtrip"), QStringLiteral("Round trip per robot"), QStringLiteral("ms"),
                     roundTripOf);
    page += linePlot(QStringLiteral("lost"), QStringLiteral("Messages lost per second per robot"), QString(), lostOf);
    page += linkPlot();
    page += QStringLiteral("</body></html>\n");
    // Encoded as UTF-8, the charset the page declares in its head.
    return page.toUtf8();
}
