#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// Runs handle on the next modal dialog of type T, from the event loop that the
// code under test runs while the dialog is up. After two seconds without one
// it fails the test and closes whatever other modal dialog stands in the way.
template <typename T>
void whenModal(std::function<void(T&)> handle)
{
    auto* poll = new QTimer;
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(poll, &QTimer::timeout, [poll, elapsed, handle] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog && elapsed->elapsed() <= 2000)
            return;
        poll->stop();
        poll->deleteLater();
        delete elapsed;
        if (dialog) {
            handle(*dialog);
            return;
        }
        ADD_FAILURE() << "no modal dialog appeared";
        if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            other->reject();
    });
    poll->start(5);
}
