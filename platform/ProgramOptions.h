#pragma once

#include <QString>
#include <cstdio>
#include <cstring>

// The two questions every program answers on the console before it opens a
// window (so they work without a display): --help (or -h) and --version.
namespace ProgramOptions {

enum class Request { Run, Help, Version };

// The earliest of the two among the arguments; "--" ends the options.
inline Request Find(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--") == 0)
            break;
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)
            return Request::Help;
        if (std::strcmp(a, "--version") == 0)
            return Request::Version;
    }
    return Request::Run;
}

// Prints the help or the version text on standard output and returns the
// exit code; -1 when the program is to run.
inline int Answer(int argc, char** argv, const QString& helpText, const QString& versionText)
{
    const Request request = Find(argc, argv);
    if (request == Request::Run)
        return -1;
    QString text = request == Request::Help ? helpText : versionText;
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}
