#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QObject;

// Opens a file or link with the desktop's handler (for a page, the web
// browser) without waiting for it. "xdg-open" tells within a few seconds
// whether it found a handler; when it did not, or nothing could be started,
// failed is called on the thread that asked, with what went wrong in words
// for the operator. The answer goes to context while it lives (the
// application when none is given).
class DesktopOpener {
public:
    using Failed = std::function<void(const QString& why)>;

    // The longest the handler's verdict is awaited.
    static constexpr int kVerdictMs = 5000;

    static void Open(const QUrl& url, Failed failed, QObject* context = nullptr, int verdictMs = kVerdictMs);
    // Words for an exit status of "xdg-open".
    static QString Reason(int exitStatus);
};
