#pragma once

#include "platform/Prompt.h"

#include <QStringList>
#include <deque>
#include <functional>

// Answers questions from a script and records what was asked. With the script
// empty, every question is answered Cancel (or Ok when it only has Ok). A
// hook may run before each answer, so a test can mend the cause of a question
// before the program retries.
class ScriptedPrompt : public Prompt {
public:
    Answer ask(const QString& text, Buttons buttons, Icon) override
    {
        if (beforeAnswer)
            beforeAnswer(text, static_cast<int>(asked.size()));
        asked << text;
        if (answers.empty())
            return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<Answer> answers;
    QStringList asked;
    std::function<void(const QString& text, int index)> beforeAnswer;
};
