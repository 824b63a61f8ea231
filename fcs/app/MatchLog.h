#pragma once

#include "fcs/app/MatchLogRecord.h"
#include "platform/Prompt.h"

#include <QList>
#include <QString>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class DataFolders;
class LogSink;
class MatchLogWriter;
class QFile;
class QUrl;

// One position's result row of a match. The caller copies the figures out of
// the position's team entry when the row is requested, so later changes to
// the entry do not reach a row that waits in the queue.
struct MatchLogRow {
    // The per-match statistics, in the order the link keeps them.
    enum Stat {
        MessagesSent, LostJoysticks, ReceivedDuringMatch, LostDuringMatch, Reconnects,
        StartNxtMv, StartModuleMv, StartTotal, EndNxtMv, EndModuleMv, EndTotal,
        CounterEnd0, CounterStart0, CounterEnd1, CounterStart1,
        CounterEnd2, CounterStart2, CounterEnd3, CounterStart3,
        StatCount
    };
    // Values read from the module when the row is built.
    enum Current { Counter0, Counter1, Counter2, Counter3, Voltage16, Voltage17, CurrentCount };

    MatchLogRecord record;
    int position = -1;
    QString team;
    QString teleopProgram;
    QString initialProgram;
    quint8 protocolMajor = 0;
    quint8 protocolMinor = 0;
    quint8 firmwareMajor = 0;
    quint8 firmwareMinor = 0;
    QString moduleVersionText;
    QString notes;
    std::array<qint32, StatCount> stats{};
    std::array<qint32, CurrentCount> current{};
};

// One cell of a row: text cells are quoted in the CSV file, numbers are not.
struct MatchLogCell {
    bool isText = true;
    QString value;
};

namespace MatchLogFormat {
// The CSV header line, with its line end.
QString CsvHeader();
// The row's cells in header order.
QList<MatchLogCell> Cells(const MatchLogRow& row);
// One CSV line (with its line end) and one HTML row; texts are quoted or escaped
// so that what a robot reports cannot break the columns or the report page.
QString CsvLine(const MatchLogRow& row);
QString HtmlLine(const MatchLogRow& row);
QString CsvText(const QString& text);
QString HtmlText(const QString& text);
// "Joystick Disc": 0 as a number, otherwise the approximate time as mm:ss.
MatchLogCell JoystickDiscCell(qint32 lostJoysticks);
}

// The match log: JRVMatch.csv and JRVMatch.html in the "MatchLog" folder, and
// the QRB report page that presents the HTML log. Given a writer, the files
// are opened and written on its thread, one row at a time, and the calls
// below return at once; the questions and messages that follow from what the
// disk said come on the caller's thread when the writer hands the row back.
// Without one, each row is written in the call.
class MatchLog {
public:
    enum class OpenMode { Append, Read };
    // Opens a log file (created when missing, never truncated); on failure
    // returns null and sets cause to an errno-style code.
    using FileOpener =
        std::function<std::unique_ptr<QFile>(const QString& path, OpenMode mode, int& cause)>;
    // Opens a page without waiting; failed is called (maybe later) when it could not be shown.
    using UrlOpener = std::function<void(const QUrl& url, std::function<void(const QString& why)> failed)>;
    // Told the clock reading of every completed write.
    using WrittenHandler = std::function<void(qint32 clockMs)>;

    MatchLog(const Clock& clock, const DataFolders& folders, LogSink& log, Prompt& prompt);
    ~MatchLog();

    void setWriter(std::unique_ptr<MatchLogWriter> writer);
    // Waits up to limitMs for the writer and takes what it has done; true when
    // no row is with it any more.
    bool Drain(int limitMs);

    // Queues the row and, unless a write is already running, writes every
    // queued row: in order of arrival, but rows that arrive while a question
    // about the log is open go first, newest first, once it is answered. When
    // the writer has no room, the row is held as below, and the debug log says so.
    void WriteMatchLogRow(const MatchLogRow& row);
    // Rows that the folder refused are held here and written, oldest first,
    // by the next row or by this call (at most every few seconds), once the
    // folder takes them again, or another folder is chosen.
    void RetryHeldRows();
    // The last chance at exit: rows still refused, or still waiting for a
    // stalled disk, go into the debug log as their CSV lines, so nothing of
    // the event is lost.
    void FlushHeldRows();
    size_t heldRows() const { return m_held.size(); }
    // Offers to rename an old-format JRVMatch.html; true when the file may be used.
    bool CheckHtmlLog();
    // The QRB Report button: copies the page beside the log and opens it.
    void QrbReport();

    QString csvPath() const;
    QString htmlPath() const;
    QString reportTemplatePath() const;
    QString reportPath() const;

    // Clock reading of the last completed write, 0 when nothing waits for upload.
    qint32 pendingMatchLogUpload() const { return m_pendingUpload; }
    void clearPendingMatchLogUpload() { m_pendingUpload = 0; }
    bool isWriting() const { return m_writing; }
    size_t queuedRows() const { return m_queue.size(); }

    void setFileOpener(FileOpener opener) { m_openFile = std::move(opener); }
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }
    void setWrittenHandler(WrittenHandler handler) { m_written = std::move(handler); }

    // The default opener. Writing takes an exclusive lock on the file; a lock
    // held elsewhere (flock, or a record lock of another program) counts as in use.
    static std::unique_ptr<QFile> OpenLogFile(const QString& path, OpenMode mode, int& cause);
    // Causes that mean "in use": the operator may free the file and retry.
    static bool IsInUseCause(int cause);
    // The cause by which the file's folder itself refuses it (no permission,
    // a read-only disk, a folder that cannot be made), or 0 when the folder is
    // not to blame.
    static int FolderRefusal(const QString& path, int cause);

private:
    enum class OldHtml { Ask, Rename, Keep };
    // A row on its way to the files: from the held rows or from the queue.
    struct Pending {
        MatchLogRow row;
        bool held = false;
        OldHtml oldHtml = OldHtml::Ask;
    };
    struct Attempt; // what one try at writing a row came to (MatchLog.cpp)

    std::unique_ptr<QFile> openWithRetry(const QString& path, OpenMode mode, int inUseText,
                                         int unrecoverableText);
    // Hands rows to the writer, one at a time, until none is left or one is with it.
    void pump();
    std::optional<Pending> takeNext();
    void submit(Pending pending);
    void onAttempt(Pending pending, const Attempt& attempt);
    Prompt::Answer ask(const QString& text, Prompt::Buttons buttons, Prompt::Icon icon);
    // The row is done with: written or dropped, or kept to be tried again.
    void finish(const Pending& pending, bool keep);
    // One try at appending a row to both files; asks nothing and touches
    // nothing of the log, so that it can run on the writer's thread.
    static Attempt appendRow(const DataFolders& folders, const FileOpener& open, const QByteArray& csvLine,
                             const QByteArray& htmlLine, OldHtml oldHtml);

    const Clock& m_clock;
    const DataFolders& m_folders;
    LogSink& m_log;
    Prompt& m_prompt;
    FileOpener m_openFile;
    UrlOpener m_openUrl;
    // Gone with this log: an opener's late answer then asks nobody.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    WrittenHandler m_written;
    std::deque<MatchLogRow> m_queue;
    std::deque<MatchLogRow> m_held;
    std::optional<Pending> m_inFlight;
    bool m_writing = false;
    bool m_pumping = false;
    bool m_retrying = false;
    bool m_asking = false;
    // A row was refused in this round: the rows after it are held without a try.
    bool m_refusedThisRound = false;
    // The folder's refusal was reported; again only after a write succeeded.
    bool m_refusalReported = false;
    qint32 m_lastRetry = 0;
    qint32 m_pendingUpload = 0;
    // Last: gone first, its thread joined while what its work uses is still there.
    std::unique_ptr<MatchLogWriter> m_writer;
};
