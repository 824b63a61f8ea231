#include "dbgsettings/DebugSettingsDialog.h"
#include "fcs/resources/VersionResource.h"
#include "platform/ProgramOptions.h"
#include "platform/QtSettingsStore.h"

#include <QApplication>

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
                       "writes its preferences back when it ends, so edit them while it is not running.\n"),
        QStringLiteral("TervoDbLg %1\n").arg(VersionResource::value(QStringLiteral("ProductVersion"))));
    if (answered >= 0)
        return answered;

    QApplication application(argc, argv);
    QtSettingsStore store;
    DebugSettingsDialog dialog(DebugSettings::Load(store));
    if (dialog.exec() == QDialog::Accepted)
        dialog.settings().Save(store);
    return 0;
}
