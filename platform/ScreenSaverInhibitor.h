#pragma once

#include <QString>
#include <QtGlobal>

// Keeps the desktop's screen saver off while held, through the session bus's
// org.freedesktop.ScreenSaver service. Without a session bus, or without that
// service, it silently does nothing.
class ScreenSaverInhibitor {
public:
    ScreenSaverInhibitor() = default;
    ~ScreenSaverInhibitor();
    ScreenSaverInhibitor(const ScreenSaverInhibitor&) = delete;
    ScreenSaverInhibitor& operator=(const ScreenSaverInhibitor&) = delete;

    // Asks once; further calls while held do nothing.
    void Inhibit(const QString& application, const QString& reason);
    void Release();
    bool held() const { return m_cookie != 0; }

private:
    quint32 m_cookie = 0;
};
