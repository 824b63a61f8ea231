#include "fcs/app/Competition.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/controls/PixmapCacheBound.h"
#include "fcs/link/NxtDiscovery.h"
#include "platform/Clock.h"
#include "platform/DisplayCheck.h"
#include "platform/FieldInstance.h"
#include "platform/InstanceLock.h"
#include "platform/QtPrompt.h"
#include "platform/QtSettingsStore.h"
#include "platform/SdlSoundPlayer.h"
#include "platform/ShutdownSignals.h"
#include "platform/WallClock.h"
#include "fcs/resources/ProgramInfo.h"

#include <QApplication>
#include <QDialog>

#include <cstdio>

namespace {
// Exit statuses besides 0; --help lists them.
constexpr int kNoDisplay = 1;
constexpr int kBadCommandLine = 2;
constexpr int kAlreadyRunning = 3;

void say(const QString& line)
{
    std::fprintf(stderr, "tervofcs: %s\n", line.toLocal8Bit().constData());
}

// Ends every dialog open over the main window (or over nothing, at start-up):
// the controller assignment, a question, the busy box.
void closeModalDialogs(QWidget* window)
{
    for (int i = 0; i < 16; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == window)
            break;
        if (auto* open = qobject_cast<QDialog*>(modal))
            open->reject();
        else
            modal->close();
    }
}
}

int main(int argc, char** argv)
{
    // --help and --version are answered on the console, without a window.
    if (const int answered = ProgramInfo::AnswerOptions(argc, argv); answered >= 0)
        return answered;

    // Everything that can be refused is refused before a window or a module is touched.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = CommandLine::Parse(arguments);
    for (const QString& warning : commandLine.warnings)
        say(warning);
    if (!commandLine.errors.isEmpty()) {
        for (const QString& error : commandLine.errors)
            say(error);
        say(QStringLiteral("nothing was started; see tervofcs --help"));
        return kBadCommandLine;
    }
    if (const QString problem = DisplayCheck::Problem(argc, argv); !problem.isEmpty()) {
        say(problem);
        return kNoDisplay;
    }
    // One copy per user and field: two would drive the same modules.
    InstanceLock fieldLock(FieldInstance::LockPath(commandLine.fieldListen));
    if (!fieldLock.tryLock()) {
        if (fieldLock.error().isEmpty()) {
            say(QStringLiteral("tervofcs is already running for this field (process %1); use that one, "
                               "or end it before starting another")
                    .arg(fieldLock.holderPid() > 0 ? QString::number(fieldLock.holderPid())
                                                   : QStringLiteral("id unknown")));
            return kAlreadyRunning;
        }
        // Without the lock file the program still runs: a match matters more.
        say(QStringLiteral("cannot make the lock file %1 (%2): a second copy would not be stopped")
                .arg(fieldLock.path(), fieldLock.error()));
    }

    QApplication application(argc, argv);
    QApplication::setOrganizationName(QString::fromLatin1(QtSettingsStore::kOrganisation));
    QApplication::setApplicationName(QString::fromLatin1(QtSettingsStore::kApplication));
    PixmapCacheBound::Apply();

    SteadyClock clock;
    SystemWallClock wallClock;
    QtSettingsStore settings;
    SdlSoundPlayer sound;
    QtPrompt prompt(nullptr, QStringLiteral("tervofcs"));

    CTervoFCSApp app({clock, wallClock, settings, sound, prompt, UserFolders::fromSystem(), {}});
    // The field options replace the PC's interfaces and the broadcast.
    app.setDiscoveryFactory([](LogSink& log, const CommandLine& options) {
        DiscoveryOptions discovery;
        discovery.listenAddresses = options.fieldListen;
        discovery.requestTargets = options.fieldRequest;
        return std::make_unique<CNXTDiscovery>(log, discovery);
    });
    // Installed before start-up, so that a signal is never lost: one that
    // arrives while a start-up question is open answers it Cancel and ends
    // the program before its main window opens; one that arrives later
    // closes the main window.
    CCompetition* window = nullptr;
    bool signalled = false;
    ShutdownSignals shutdownSignals([&window, &signalled, &prompt] {
        signalled = true;
        if (!window) {
            prompt.stopAsking();
            closeModalDialogs(nullptr);
            return;
        }
        // A dialog open over the main window ends first, or closing the main
        // window would wait for it; a match in progress is then aborted:
        // robots stopped, rows written.
        closeModalDialogs(window);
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
