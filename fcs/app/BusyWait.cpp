#include "fcs/app/BusyWait.h"

#include "platform/UiQueue.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <memory>
#include <thread>

namespace {
constexpr int kShowAfterMs = 250;
}

void RunWhileBusy(const QString& text, const std::function<void()>& work, QWidget* parent)
{
    QEventLoop loop;
    QObject receiver;
    bool finished = false;
    std::thread worker([&work, &receiver, &loop, &finished] {
        work();
        postToUi(&receiver, [&loop, &finished] {
            finished = true;
            loop.quit();
        });
    });

    // Only a widget application can show the box; a bare event loop serves otherwise.
    std::unique_ptr<QProgressDialog> box;
    QTimer showBox;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        box = std::make_unique<QProgressDialog>(text, QString(), 0, 0, parent);
        box->setWindowModality(Qt::ApplicationModal);
        box->setMinimumDuration(0);
        box->setAutoReset(false);
        box->setAutoClose(false);
        box->setObjectName(QStringLiteral("busyBox"));
        box->hide();
        showBox.setSingleShot(true);
        QObject::connect(&showBox, &QTimer::timeout, box.get(), [&box] { box->show(); });
        showBox.start(kShowAfterMs);
    }
    // Windows keep painting and the timer keeps ticking; the operator's input
    // waits, so no button re-enters the caller.
    while (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
}
