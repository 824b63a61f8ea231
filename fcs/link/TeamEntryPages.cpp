/*
 * Runs the module's web-page requests for a TeamEntry, one at a time. ScheduleRequest picks the
 * first pending WANT_ flag, and StartRequest hands that page to a worker thread and sets
 * HTTP_BUSY. OnHttpDone joins the worker, clears the flag of the page it fetched, and parses the
 * page into moduleInfo, the voltages or the logo; a successful exclusive page queues its result
 * page, and a good result opens the link. Results tagged with an older m_httpEpoch change nothing.
 * The pageHandled callback is told after every result, so its owner can schedule the next request.
 */
#include "fcs/link/TeamEntry.h"

#include "fcs/link/TeamEntryTexts.h"
#include "fcs/app/LogSink.h"
#include "fcs/app/Preferences.h"
#include "fcs/link/LogoStore.h"
#include "fcs/link/ModuleDirectory.h"
#include "fcs/link/ModulePages.h"
#include "fcs/resources/StringTable.h"
#include "platform/Clock.h"
#include "platform/CurlHttpClient.h"
#include "platform/TeamNumber.h"
#include "platform/Text8.h"

#include <QObject>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/socket.h>

using namespace NxtProtocol;
using namespace TeamEntryTexts;
// ---------------------------------------------------------------- module web pages

void TeamEntry::ScheduleRequest()
{
    // One request at a time; a cancelled one must have ended before the next.
    if (moduleAddress.isEmpty() || (flags & HTTP_BUSY) || m_httpWorker.running())
        return;
    auto url = [this](const QString& path) {
        return ModulePages::Url(moduleAddress, moduleHttpPort, path);
    };
    const QString password = m_prefs.password;
    // The order of this chain is the priority: when several flags are set, the earliest branch
    // wins, and only one request starts per call.
    if (flags & WANT_EXCLUSIVE)
        StartRequest(url(ModulePages::ExclusiveUsePath(password, false, m_fakeModuleMode)),
                     HttpRequest::Text, PageCode::kExclusive);
    else if (flags & WANT_RESULT)
        StartRequest(url(QLatin1String(ModulePages::kLastErrorPath)), HttpRequest::Text, PageCode::kResult);
    else if (flags & WANT_EXCLUSIVE_FORCE)
        StartRequest(url(ModulePages::ExclusiveUsePath(password, true, m_fakeModuleMode)),
                     HttpRequest::Text, PageCode::kExclusiveForce);
    else if (flags & WANT_RESULT_FORCE)
        StartRequest(url(QLatin1String(ModulePages::kLastErrorPath)), HttpRequest::Text,
                     PageCode::kResultForce);
    else if (flags & WANT_DEVICE_PAGE)
        StartRequest(url(QLatin1String(ModulePages::kDeviceInfoPath)), HttpRequest::Text,
                     PageCode::kDeviceInfo);
    // The match's final reading waits for the robot's stop: the module's
    // count then holds the stop messages the match's figures hold.
    else if ((flags & WANT_PARTIAL_INFO) && !(statsState == 2 && (flags & STOP_BURST)))
        StartRequest(url(QLatin1String(ModulePages::kPartialInfoPath)), HttpRequest::Text,
                     PageCode::kPartialInfo);
    else if (flags & WANT_LOGO)
        StartRequest(url(QLatin1String(ModulePages::kLogoPath)), HttpRequest::Bytes, PageCode::kLogo);
}

void TeamEntry::StartRequest(const QString& url, HttpRequest::Transfer transfer, int code)
{
    HttpRequest request;
    request.url = url;
    request.transfer = transfer;
    // Only the plain exclusive request gets its own connect timeout and no retries; every other
    // page uses kPageConnectMs and kPageConnectRetries.
    const bool exclusive = code == PageCode::kExclusive;
    request.connectTimeoutMs = exclusive ? kExclusiveConnectMs : kPageConnectMs;
    request.connectRetries = exclusive ? 0 : kPageConnectRetries;
    request.localAddress = localAddress;

    PageResult record;
    record.code = code;
    record.position = position;
    // The epoch lets OnHttpDone recognise a result that was started before m_httpEpoch changed.
    record.epoch = m_httpEpoch;
    record.url = url;
    record.transfer = transfer;
    // If Start fails, HTTP_BUSY stays clear and the WANT_ flag stays set, so a later
    // ScheduleRequest tries the same page again.
    if (!m_httpWorker.Start(m_http, std::move(request), std::move(record), m_events.get(),
                            [this](const PageResult& done) { OnHttpDone(done); }))
        return;
    m_log.LogMessage(position, LogSink::ToModule, QString::asprintf("[Thread %p]", m_httpWorker.id()) + ModulePages::UrlForLog(url));
    flags |= HTTP_BUSY;
}

void TeamEntry::OnHttpDone(const PageResult& result)
{
    // Joined before anything else, since ScheduleRequest starts nothing while the worker still
    // runs.
    m_httpWorker.Join();
    if (result.epoch != m_httpEpoch) {
        // Started before a reset: nothing of it applies any more.
        Update();
        if (pageHandled)
            pageHandled(*this);
        return;
    }
    flags &= ~HTTP_BUSY;
    const bool ok = result.error == HttpError::kNone;
    // A retryable error leaves the page's WANT_ flag set, so the same page is asked for again; the
    // link is closed only if the module has also been silent for more than kSilentModuleMs.
    if (HttpError::IsRetryable(result.error)) {
        if (now() - lastActivity > kSilentModuleMs)
            CloseLink();
        // A match-end reading that never comes must not hold the figures forever.
        if (result.code == PageCode::kPartialInfo && statsState == 2
            && ++m_finalReadingTimeouts >= kFinalReadingTries) {
            // With statsState 2, each retryable failure of the partial page adds one to the count.
            // At kFinalReadingTries the request is dropped and the figures are taken and reported;
            // a completed partial page also resets the count.
            flags &= ~WANT_PARTIAL_INFO;
            m_finalReadingTimeouts = 0;
            TakeFinalReading();
            ReportMatchStats();
        }
        if (pageHandled)
            pageHandled(*this);
        return;
    }

    // Only an answer that is not retryable counts as activity from the module, even one that
    // carries an error.
    lastActivity = now();
    const int marker = ok ? LogSink::FromModule : LogSink::FromModuleOdd;
    if (result.code == PageCode::kLogo)
        m_log.LogDump(position, marker, result.bytes);
    else
        m_log.LogMessage(position, marker,
                         ok ? result.text
                            : QStringLiteral("Error %1: %2")
                                  .arg(result.error)
                                  .arg(QLatin1String(HttpError::Text(result.error))));
    if (result.error == HttpError::kInvalidUrl)
        moduleInfo.lastError = QStringLiteral("No page address can be made from the module address %1")
                                   .arg(moduleAddress);

    switch (result.code) {
    case PageCode::kLogo:
        flags &= ~WANT_LOGO;
        if (ok)
            SaveLogo(result.bytes);
        break;
    // A successful exclusive request queues its matching result page, so the two run in sequence
    // through later ScheduleRequest calls.
    case PageCode::kExclusiveForce:
        flags &= ~WANT_EXCLUSIVE_FORCE;
        if (ok)
            flags |= WANT_RESULT_FORCE;
        break;
    // As with the forced request: success queues WANT_RESULT, and a failure queues nothing more.
    case PageCode::kExclusive:
        flags &= ~WANT_EXCLUSIVE;
        if (ok)
            flags |= WANT_RESULT;
        break;
    // Parsing the result also fills moduleInfo and heldByOther; the link opens only when the parse
    // returns 1.
    case PageCode::kResult:
    case PageCode::kResultForce:
        flags &= ~(result.code == PageCode::kResult ? WANT_RESULT : WANT_RESULT_FORCE);
        if (ok && ParseExclusiveResult(result.text) == 1)
            ConnectLink();
        break;
    case PageCode::kDeviceInfo:
        flags &= ~WANT_DEVICE_PAGE;
        if (ok)
            ParseDevicePage(result.text);
        break;
    case PageCode::kPartialInfo:
        flags &= ~WANT_PARTIAL_INFO;
        m_finalReadingTimeouts = 0;
        if (ok) {
            ApplyPartialInfo(result.text);
        } else if (statsState == 2) {
            // The module will not say: the figures go with what is known.
            TakeFinalReading();
            ReportMatchStats();
        }
        break;
    default:
        break;
    }
    Update();
    if (pageHandled)
        pageHandled(*this);
}

int TeamEntry::ParseExclusiveResult(const QString& text)
{
    return ModulePages::ParseExclusiveResult(text, moduleInfo, heldByOther);
}

void TeamEntry::ParseDevicePage(const QString& text)
{
    flags &= ~WANT_DEVICE_PAGE;
    ModulePages::ParseDevicePage(text, moduleInfo);
    // Both voltage texts are read again into millivolts after the page fills moduleInfo;
    // ApplyPartialInfo does the same.
    moduleBatteryMv = ParseVoltage(moduleInfo.batteryVoltage);
    usbMv = ParseVoltage(moduleInfo.usbVoltage);
}

void TeamEntry::ApplyPartialInfo(const QString& text)
{
    flags &= ~WANT_PARTIAL_INFO;
    ModulePages::ApplyPartialInfo(text, moduleInfo);
    moduleBatteryMv = ParseVoltage(moduleInfo.batteryVoltage);
    usbMv = ParseVoltage(moduleInfo.usbVoltage);
    if (statsState == 2) {
        TakeFinalReading();
        ReportMatchStats();
    }
}

qint32 TeamEntry::ParseVoltage(const QString& text)
{
    return ModulePages::ParseVoltage(text);
}

void TeamEntry::SaveLogo(const QByteArray& bytes)
{
    flags &= ~WANT_LOGO;
    // When a logoFetched handler is set, it takes the bytes instead, and nothing is saved to the
    // logo folders.
    if (logoFetched) {
        logoFetched(*this, bytes);
        return;
    }
    TakeStoredLogo(LogoStore(logoFolders).Save(bytes, GetTeamNumber(), QDateTime::currentDateTime()));
}

void TeamEntry::TakeStoredLogo(const StoredLogo& stored)
{
    useDefaultLogo = stored.useDefaultLogo;
    logoWritten = stored.logoWritten;
    logoOnTimer = stored.logoOnTimer;
    logo = stored.picture;
    // timerLogoStored is called only for a non-null picture that the store marked for the timer.
    if (!logo.isNull() && logoOnTimer && timerLogoStored)
        timerLogoStored(*this);
    // Set after every stored logo, even a default one, so the display redraws.
    displayDirty = true;
}
