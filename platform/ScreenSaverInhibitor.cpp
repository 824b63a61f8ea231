/*
 * Asks the session bus's screen saver service to stay off, and later to resume, keeping the cookie
 * it returns in m_cookie, where zero means not held. Without QtDBus in the build, Inhibit never
 * sets a cookie, so Release and the destructor do nothing.
 */
#include "platform/ScreenSaverInhibitor.h"

#ifdef TERVANA_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace {
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
// The screen saver answers at once or not at all; the UI thread does not wait longer.
constexpr int kCallTimeoutMs = 500;

bool serviceThere(const QDBusConnection& bus)
{
    // No bus or no bus interface counts as no service, so Inhibit returns without a call.
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(kService);
    return registered.isValid() && registered.value();
}
}
#endif

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    // Destruction releases an inhibition still held.
    Release();
}

void ScreenSaverInhibitor::Inhibit(const QString& application, const QString& reason)
{
    if (m_cookie != 0)
        return;
#ifdef TERVANA_HAVE_QTDBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!serviceThere(bus))
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Inhibit"));
    call << application << reason;
    // Blocks for at most 500 ms; an invalid or late reply leaves m_cookie at 0, so held() stays
    // false and a later Inhibit asks again.
    const QDBusReply<quint32> reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.isValid())
        m_cookie = reply.value();
#else
    Q_UNUSED(application);
    Q_UNUSED(reason);
#endif
}

void ScreenSaverInhibitor::Release()
{
    if (m_cookie == 0)
        return;
#ifdef TERVANA_HAVE_QTDBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("UnInhibit"));
        call << m_cookie;
        // The reply is not checked: the cookie is cleared either way, so the next Inhibit asks
        // afresh.
        bus.call(call, QDBus::Block, kCallTimeoutMs);
    }
#endif
    m_cookie = 0;
}
