/*
 * Builds the texts for --help and --version and answers those options before the program goes on
 * to run.
 */
#include "fcs/resources/ProgramInfo.h"

#include "fcs/resources/VersionResource.h"
#include "platform/ProgramOptions.h"
#include "platform/ResourceFolder.h"

namespace ProgramInfo {

QString HelpText()
{
    // A fixed text with nothing filled in: every option, exit status and path it names has to be
    // edited here by hand when the program's behaviour changes.
    return QStringLiteral(
        "Usage: tervofcs [FakeNXT] [--matches FILE] [--monitor ADDR:PORT] [field options]\n"
        "       tervofcs --help | --version\n"
        "\n"
        "The field control program: runs the matches, streams the drivers' joysticks to the\n"
        "robots and drives the audience display.\n"
        "\n"
        "  FakeNXT          fake module messaging, a debugging aid (any case, with or without\n"
        "                   a leading / or -)\n"
        "  --matches FILE   load a match file at start-up\n"
        "  --monitor ADDR:PORT             serve the read-only field monitor pages there\n"
        "                                  (field network only; off by default)\n"
        "  --field-listen ADDR[,ADDR...]   local addresses discovery listens on\n"
        "  --field-request ADDR[,ADDR...]  where the discovery request goes\n"
        "  --module-http-port N            the port of the modules' web pages\n"
        "  -h, --help       this text\n"
        "  --version        the version and the folder of the pictures and sounds\n"
        "\n"
        "One copy runs per user and field (the --field-listen addresses).\n"
        "Exit status: 0 ended normally, 1 no display, 2 an option lacks its value or has a\n"
        "wrong one, 3 tervofcs is already running for this field.\n"
        "\n"
        "Preferences: ~/.config/VANTO/tervofcs.ini. Logs: ~/Documents/Tervana FCS/ (a debug log\n"
        "that reaches 64 MiB goes on in a new file).\n");
}

QString VersionText(const QString& resourceFolder)
{
    // The version and description come from the program's version resource; the folder is passed
    // in, so the caller decides which folder is reported.
    return QStringLiteral("tervofcs %1\n%2\nResource folder: %3\n")
        .arg(VersionResource::value(QStringLiteral("ProductVersion")),
             VersionResource::value(QStringLiteral("FileDescription")), resourceFolder);
}

int AnswerOptions(int argc, char** argv)
{
    // When Find sees a normal run, -1 is returned so the caller knows nothing was answered and
    // carries on starting.
    if (ProgramOptions::Find(argc, argv) == ProgramOptions::Request::Run)
        return -1;
    // Both texts, and the lookup of the resource folder, are built only when an answer is needed;
    // the status returned is whatever Answer gives.
    return ProgramOptions::Answer(argc, argv, HelpText(), VersionText(ResourceFolder::ForRunningProgram()));
}

}
