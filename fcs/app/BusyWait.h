#pragma once

#include <QString>
#include <functional>

class QWidget;

// Runs one bounded piece of blocking work (a test login) on a thread of its
// own and keeps the UI thread's events flowing until it has ended, with a
// busy box over the window when the work takes longer than a moment. The
// work must touch nothing the UI thread uses; the thread is always joined
// before this returns.
void RunWhileBusy(const QString& text, const std::function<void()>& work, QWidget* parent = nullptr);
