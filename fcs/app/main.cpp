#include "fcs/app/Competition.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/link/NxtDiscovery.h"
#include "platform/Clock.h"
#include "platform/QtPrompt.h"
#include "platform/QtSettingsStore.h"
#include "platform/SdlSoundPlayer.h"
#include "platform/ShutdownSignals.h"
#include "platform/WallClock.h"
#include "fcs/resources/ProgramInfo.h"

#include <QApplication>
#include <QDialog>

int main(int argc, char** argv)
{
    // --help and --version are answered on the console, without a window.
    if (const int answered = ProgramInfo::AnswerOptions(argc, argv); answered >= 0)
        return answered;
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QString::fromLatin1(QtSettingsStore::kOrganisation));
    QApplication::setApplicationName(QString::fromLatin1(QtSettingsStore::kApplication));

    SteadyClock clock;
    SystemWallClock wallClock;
    QtSettingsStore settings;
    SdlSoundPlayer sound;
    QtPrompt prompt(nullptr, QStringLiteral("tervofcs"));

    CTervoFCSApp app({clock, wallClock, settings, sound, prompt, UserFolders::fromSystem(), {}});
    // The field options replace the PC's interfaces and the broadcast.
    app.setDiscoveryFactory([](LogSink& log, const CommandLine& commandLine) {
        DiscoveryOptions options;
        options.listenAddresses = commandLine.fieldListen;
        options.requestTargets = commandLine.fieldRequest;
        return std::make_unique<CNXTDiscovery>(log, options);
    });
    // Installed before start-up, so that a signal is never lost: one that
    // arrives before the main window exists ends the program as it opens.
    CCompetition* window = nullptr;
    bool signalled = false;
    ShutdownSignals shutdownSignals([&window, &signalled] {
        signalled = true;
        if (!window)
            return;
        // A dialog open over the main window (the controller assignment at
        // start, a prompt) ends first, or closing the main window would wait for it.
        for (int i = 0; i < 16; ++i) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == window)
                break;
            if (auto* open = qobject_cast<QDialog*>(modal))
                open->reject();
            else
                modal->close();
        }
        // A match in progress is aborted first: robots stopped, rows written.
        window->CloseWithoutAsking();
    });
    if (!app.Initialise(QApplication::arguments()))
        return 1;

    if (!signalled) {
        CCompetition dialog(app);
        window = &dialog;
        prompt.setParent(&dialog);
        // A signal while the window was being built: close as soon as it shows.
        if (signalled)
            QMetaObject::invokeMethod(&dialog, &QWidget::close, Qt::QueuedConnection);
        dialog.exec();
        window = nullptr;
        prompt.setParent(nullptr);
    }
    app.Shutdown();
    return 0;
}
