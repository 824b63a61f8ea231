/*
 * Runs the debug-settings editor as a one-shot program. It answers help or version options,
 * refuses to start without a usable display, then loads the settings and shows them in a dialog
 * with a notice about the store or running field programs. It saves only when the dialog is
 * accepted. Once the dialog has closed, the exit status is 0 whichever button was used.
 */
#include "dbgsettings/DebugSettingsDialog.h"
#include "fcs/resources/VersionResource.h"
#include "platform/DisplayCheck.h"
#include "platform/FieldInstance.h"
#include "platform/InstanceLock.h"
#include "platform/ProgramOptions.h"
#include "platform/QtSettingsStore.h"

#include <QApplication>

#include <cstdio>

// TervoDbLg: edits the debug settings of tervofcs in its own store.
int main(int argc, char** argv)
{
    const int answered = ProgramOptions::Answer(
        argc, argv,
        QStringLiteral("Usage: TervoDbLg\n"
                       "       TervoDbLg -h | --help | --version\n"
                       "\n"
                       "Edits the debug log path, the joystick frequency and the joystick-reply setting\n"
                       "of tervofcs in ~/.config/VANTO/tervofcs.ini (section \"Preferences\"). tervofcs\n"
                       "reads them when it starts: what is saved while it runs takes effect at its next\n"
                       "start.\n"),
        QStringLiteral("TervoDbLg %1\n").arg(VersionResource::value(QStringLiteral("ProductVersion"))));
    // A non-negative result means an option was answered; that result becomes the exit status.
    if (answered >= 0)
        return answered;

    // Checked before QApplication is built, so the problem goes to stderr with status 1 before any
    // window is attempted.
    if (const QString problem = DisplayCheck::Problem(argc, argv); !problem.isEmpty()) {
        std::fprintf(stderr, "TervoDbLg: %s\n", problem.toLocal8Bit().constData());
        return 1;
    }
    QApplication application(argc, argv);
    QtSettingsStore store;
    DebugSettingsDialog dialog(DebugSettings::Load(store));
    dialog.setNotice(DebugSettings::Notice(
        store, InstanceLock::Holders(FieldInstance::LockFolder(), FieldInstance::LockPattern())));
    // Cancel leaves the store untouched.
    if (dialog.exec() == QDialog::Accepted)
        dialog.settings().Save(store);
    return 0;
}
