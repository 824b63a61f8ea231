/*
 * Handles what a TeamEntry's link endpoint reports: ready, data, lost, failed and ended. Incoming
 * bytes go to the reply assembler, and each completed reply is passed to OnLinkEvent as a code, as
 * connect and disconnect are. The connected and everConnected flags record how the link ended.
 * CleanProgramName strips null and control characters from a program name.
 */
#include "fcs/link/TeamEntry.h"

#include "fcs/link/TeamEntryTexts.h"
#include "fcs/app/LogSink.h"
#include "fcs/resources/StringTable.h"

#include <cstring>

using namespace NxtProtocol;
using namespace TeamEntryTexts;

// What the link's endpoint reports, each checked against the connection it
// belongs to: a report of a link already closed and opened again is dropped.

void TeamEntry::onLinkReady(quint32 connection)
{
    if (connection != m_connection)
        return;
    everConnected = true;
    OnLinkEvent(RC_CONNECTED, 0);
}

void TeamEntry::onLinkData(quint32 connection, const QByteArray& bytes)
{
    if (connection != m_connection)
        return;
    QByteArrayView rest(bytes);
    while (!rest.isEmpty()) {
        // Bytes that arrive while no reply is awaited are only logged as odd, and the rest of the
        // buffer is dropped with them.
        if (!m_replies.waiting()) {
            m_log.LogDump(position, LogSink::FromBrickOdd, rest);
            return;
        }
        const ReplyAssembler::Result result = m_replies.Feed(rest, reply);
        if (result.discarded > 0)
            m_log.LogDump(position, LogSink::FromBrickOdd, rest.last(result.discarded));
        // Skips both what the reply took and what was thrown away, so one buffer can carry several
        // replies, each handled in turn by the loop.
        rest = rest.sliced(result.consumed + result.discarded);
        if (!result.complete)
            return;
        OnLinkEvent(result.code, result.length);
        // OnLinkEvent may close and reopen the link, which changes m_connection; the leftover
        // bytes belong to the old connection and are not fed on.
        if (connection != m_connection)
            return; // the reply closed the link
    }
}

void TeamEntry::onLinkLost(quint32 connection)
{
    if (connection != m_connection)
        return;
    NoteDrop();
    OnLinkEvent(RC_DISCONNECTED, 0);
    connected = false;
}

void TeamEntry::onLinkFailed(quint32 connection, int error)
{
    if (connection != m_connection)
        return;
    if (error != 0 && !isSocketOpen())
        m_log.LogEvent(position, FormatMessage(kStrConnectFailed,
                                               {moduleAddress, QString::fromLocal8Bit(std::strerror(error))}));
    connected = false;
    // A failure without an error number still sets everConnected.
    if (error == 0)
        everConnected = true;
}

void TeamEntry::onLinkEnded(quint32 connection)
{
    if (connection != m_connection)
        return;
    connected = false;
}

QString TeamEntry::CleanProgramName(const QString& name)
{
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name)
        if (!c.isNull() && c.category() != QChar::Other_Control)
            clean += c;
    // Control characters are removed before trimming, so "Prog \n" becomes "Prog " and then
    // "Prog".
    return clean.trimmed();
}
