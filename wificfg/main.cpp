/*
 * Parses the arguments and the TERVOCFG_DRIVES environment variable, then takes one of two paths.
 * Batch mode runs on a console application with a console prompt and no display. Otherwise the
 * Network Setup dialog opens. Both paths share one removable-drive table and one UDisks
 * drive-source factory.
 */
#include "platform/QtPrompt.h"
#include "wificfg/BatchMode.h"
#include "wificfg/ConsolePrompt.h"
#include "wificfg/FixedDriveList.h"
#include "wificfg/MountTableDrives.h"
#include "wificfg/NetworkSetupDialog.h"
#include "wificfg/ProgramIcon.h"
#include "wificfg/RemovableTarget.h"
#include "wificfg/TervoCfgCommandLine.h"
#include "wificfg/UDisksDriveSource.h"
#include "wificfg/WifiText.h"

#include <QApplication>
#include <QCoreApplication>
#include <memory>

// TervoCfg: writes the robots' wireless settings to flash drives, in the
// Network Setup dialog or, for many drives at an event, from the command line.
int main(int argc, char** argv)
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    const TervoCfgCommandLine line = TervoCfgCommandLine::Parse(arguments, qgetenv("TERVOCFG_DRIVES"));
    const MountTableDrives removableDrives;
    // Each call of this factory makes a new UDisksDriveSource; the batch context and the dialog
    // both get it.
    auto udisks = [] { return std::make_unique<UDisksDriveSource>(); };

    if (line.isBatch()) {
        // No window and no display needed.
        QCoreApplication application(argc, argv);
        ConsolePrompt prompt;
        BatchContext context;
        context.removableDrives = &removableDrives;
        context.driveSource = udisks;
        return RunBatchMode(line, prompt, context);
    }

    QApplication application(argc, argv);
    application.setWindowIcon(ProgramIcon());
    std::unique_ptr<DriveLister> drives;
    // Drives given on the command line or in the environment replace the mount table as the
    // dialog's drive list.
    if (line.drives)
        drives = std::make_unique<FixedDriveList>(*line.drives);
    else
        drives = std::make_unique<MountTableDrives>();
    // The dialog takes the prompt in its constructor, so the prompt is built without a parent and
    // attached once the dialog exists.
    QtPrompt prompt(nullptr, WifiText::text(WifiText::Title));
    NetworkSetupDialog dialog(line.role, *drives, prompt);
    prompt.setParent(&dialog);
    // Unless any folder is allowed, each target root is checked against the removable drives. The
    // lambda holds a reference to removableDrives, which lives until main returns.
    if (!line.anyFolder)
        dialog.setTargetCheck([&removableDrives](const QString& root) {
            return NotARemovableDriveReason(root, removableDrives);
        });
    dialog.setDriveSourceFactory(udisks);
    dialog.exec();
    // The exit code is 0 whatever the dialog returns.
    return 0;
}
