#pragma once

#include "platform/Prompt.h"

class QWidget;

// Prompt shown as a modal QMessageBox over a parent window.
class QtPrompt : public Prompt {
public:
    explicit QtPrompt(QWidget* parent = nullptr, QString title = {});
    void setParent(QWidget* parent) { m_parent = parent; }
    Answer ask(const QString& text, Buttons buttons, Icon icon) override;
    // The program is ending: from now on every question is answered Cancel
    // at once, without a box.
    void stopAsking() { m_stopped = true; }

private:
    bool m_stopped = false;
    QWidget* m_parent;
    QString m_title;
};
