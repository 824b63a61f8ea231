/*
 * Checks that each program's manual page and its --help name the same options, and that the built
 * pages render cleanly. helpOf runs the program from TERVANA_BIN_DIR. optionLinesOf takes the
 * starred definition lines from the OPTIONS section of the page's scdoc source. dashedOptions
 * pulls the dashed options out of either text so the two sets can be compared in both directions.
 * Options that are plain words are listed per program in kPrograms and are looked up directly.
 */
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <gtest/gtest.h>

// The manual pages and the programs' --help must name the same options: a
// page that documents an option the program no longer has, or misses a new
// one, fails here.
namespace {

struct Program {
    QString name;
    QStringList words; // options that are plain words, not dashed
};

// Each word must appear somewhere in --help and as *word* on a definition line of the page.
const Program kPrograms[] = {
    {QStringLiteral("tervofcs"), {QStringLiteral("FakeNXT")}},
    {QStringLiteral("TervoCfg"), {QStringLiteral("Primary"), QStringLiteral("Secondary")}},
    {QStringLiteral("TervoDbLg"), {}},
};

QSet<QString> dashedOptions(const QString& text)
{
    // The lookbehind refuses a match right after a letter, digit, underscore or dash, so "-h"
    // inside "--help" or "-bar" inside "foo-bar" is not taken. Long options must begin and end
    // with a lower-case letter, and short ones are one lower-case letter. For example, "--matches
    // FILE" yields "--matches", while "-H" yields nothing.
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--[a-z][a-z-]*[a-z]|-[a-z])\\b"));
    QSet<QString> found;
    auto it = option.globalMatch(text);
    while (it.hasNext())
        found.insert(it.next().captured(1));
    return found;
}

QString helpOf(const QString& program)
{
    QProcess process;
    process.start(qEnvironmentVariable("TERVANA_BIN_DIR") + QLatin1Char('/') + program,
                  {QStringLiteral("--help")});
    // A program that fails to start or runs past 20 s gives an empty text, which the test reports
    // as "no --help output".
    if (!process.waitForFinished(20000))
        return {};
    // Only standard output is read, so a help text written to standard error counts as empty.
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The definition lines of the page's OPTIONS section (those that start with
// "*"; the indented lines under them are the descriptions).
QString optionLinesOf(const QString& page)
{
    QFile file(qEnvironmentVariable("TERVANA_SOURCE_DIR") + QStringLiteral("/docs/man/") + page
               + QStringLiteral(".1.scd"));
    // A missing page returns empty, which the test reports as having no OPTIONS section.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString lines;
    bool inOptions = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Each "# " heading sets inOptions anew: true only under "# OPTIONS" and false again at
        // the next top-level heading. "## " subheadings do not start with "# ", so they leave the
        // section open.
        if (line.startsWith(QLatin1String("# ")))
            inOptions = line == QLatin1String("# OPTIONS");
        else if (inOptions && line.startsWith(QLatin1Char('*')))
            lines += line + QLatin1Char('\n');
    }
    return lines;
}

TEST(ManPages, OptionsAreThoseOfHelp)
{
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name.toStdString());
        const QString help = helpOf(program.name);
        ASSERT_FALSE(help.isEmpty()) << "no --help output";
        const QString page = optionLinesOf(program.name);
        ASSERT_FALSE(page.isEmpty()) << "no OPTIONS section in the page";

        // Both sets are compared in both directions, so an option that appears only in the page
        // fails the test as well as one that appears only in --help.
        const QSet<QString> inHelp = dashedOptions(help), inPage = dashedOptions(page);
        for (const QString& option : inHelp)
            EXPECT_TRUE(inPage.contains(option)) << "the page lacks " << option.toStdString();
        for (const QString& option : inPage)
            EXPECT_TRUE(inHelp.contains(option)) << "--help lacks " << option.toStdString();
        for (const QString& word : program.words) {
            EXPECT_TRUE(help.contains(word)) << "--help lacks " << word.toStdString();
            EXPECT_TRUE(page.contains(QLatin1Char('*') + word + QLatin1Char('*')))
                << "the page lacks " << word.toStdString();
        }
    }
}

TEST(ManPages, RenderWithoutWarnings)
{
    // Machines without man skip the test instead of failing it.
    const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
    if (man.isEmpty())
        GTEST_SKIP() << "man is not installed";
    for (const Program& program : kPrograms) {
        const QString roff = QStringLiteral(TERVANA_BUILD_DIR "/man/") + program.name + QStringLiteral(".1");
        ASSERT_TRUE(QFile::exists(roff)) << roff.toStdString();
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A fixed width of 80 keeps the formatting, and any warnings about it, the same whatever
        // terminal the test runs in.
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        process.setProcessEnvironment(env);
        // --warnings makes the formatter report problems on standard error, and -l reads the given
        // file instead of searching the manual path.
        process.start(man, {QStringLiteral("--warnings"), QStringLiteral("-l"), roff});
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), 0) << program.name.toStdString();
        // Any warning at all, even one that still lets man exit with 0, fails the page.
        EXPECT_TRUE(process.readAllStandardError().trimmed().isEmpty()) << program.name.toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().contains("EXIT STATUS")) << program.name.toStdString();
    }
}

}
