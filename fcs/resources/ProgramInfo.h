#pragma once

#include <QString>

// What tervofcs answers to --help and --version, before it opens a window.
namespace ProgramInfo {

QString HelpText();
// The version, and the folder the program takes its pictures, sounds and
// report page from.
QString VersionText(const QString& resourceFolder);
// The call at the top of main(): the exit code when the command line asked
// for help or the version (answered on standard output), else -1.
int AnswerOptions(int argc, char** argv);

}
