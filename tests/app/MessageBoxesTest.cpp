// Every message box that shows text from a file or the network shows it as
// plain text: markup planted in a match file or a server's answer appears
// literally, it draws nothing and fetches nothing.
#include "fcs/app/ScoringFailureBox.h"
#include "fcs/schedule/MatchArray.h"
#include "fcs/schedule/MatchFile.h"
#include "platform/QtPrompt.h"
#include "tests/support/WhenModal.h"

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kMarkup = QStringLiteral("<img src=x><b>bold</b><i>x</i>");

struct Seen {
    bool shown = false;
    Qt::TextFormat format = Qt::AutoText;
    QString text;
};

Seen look(const QMessageBox& box)
{
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    // What the box's label shows, and how it reads its text.
    return {true, label ? label->textFormat() : box.textFormat(), label ? label->text() : box.text()};
}

// Shows a box with outside text through one of the program's boxes; returns what it showed.
using ShowsBox = std::function<Seen(const QString& outsideText)>;

Seen throughModal(const std::function<void()>& show)
{
    Seen seen;
    whenModal<QMessageBox>([&seen](QMessageBox& box) {
        seen = look(box);
        box.done(QMessageBox::Cancel);
    });
    show();
    return seen;
}

TEST(MessageBoxes, ShowOutsideTextLiterally)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* box;
        ShowsBox show;
    };
    const Case cases[] = {
        {"a prompt (every question and error of the program)",
         [](const QString& text) {
             return throughModal([&text] {
                 QtPrompt prompt(nullptr, QStringLiteral("Tervana"));
                 prompt.ask(text, Prompt::Buttons::Ok, Prompt::Icon::Error);
             });
         }},
        {"a bad match-file cell",
         [&dir](const QString& text) {
             const QString path = dir.filePath(QStringLiteral("matches.csv"));
             QFile file(path);
             if (!file.open(QIODevice::WriteOnly))
                 return Seen{};
             file.write("Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\nQ1," + text.toUtf8()
                        + ",1002,1003,1004\r\n");
             file.close();
             return throughModal([&path] {
                 QtPrompt prompt(nullptr, QStringLiteral("Tervana"));
                 CMatchArray schedule;
                 MatchFileSettings settings{};
                 LoadScheduleFile(path, schedule, prompt, settings);
             });
         }},
        {"the scoring server's failure",
         [](const QString& text) {
             QWidget window;
             ShowScoringFailure(&window, text);
             auto* box = window.findChild<QMessageBox*>();
             return box ? look(*box) : Seen{};
         }},
    };
    for (const Case& c : cases) {
        const Seen seen = c.show(kMarkup);
        ASSERT_TRUE(seen.shown) << c.box;
        EXPECT_EQ(seen.format, Qt::PlainText) << c.box;
        EXPECT_TRUE(seen.text.contains(kMarkup)) << c.box << ": " << seen.text.toStdString();
    }
}

} // namespace
