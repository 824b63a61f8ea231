/*
 * Builds the dialog for writing every inserted stick around an EveryStickWriter, which is given
 * the drive source owned here. Each line the writer reports becomes a list row, shown in red when
 * it failed, and refreshes the count. Stop only accepts the dialog. Watching begins when start is
 * called.
 */
#include "wificfg/WatchWindow.h"

#include "wificfg/EveryStickWriter.h"
#include "wificfg/FileApi.h"
#include "wificfg/RemovableDriveSource.h"
#include "wificfg/WifiText.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace WifiText;

// m_source is declared before m_writer, so it is moved in first, and it is destroyed after the
// writer that was given a reference to it.
WatchWindow::WatchWindow(std::unique_ptr<RemovableDriveSource> source, SettingsRole role,
                         const QByteArray& fileBytes, QWidget* parent)
    : QDialog(parent), m_source(std::move(source)),
      m_writer(std::make_unique<EveryStickWriter>(*m_source, role, fileBytes, FileApi::system())),
      m_list(new QListWidget(this)), m_count(new QLabel(this)), m_stop(new QPushButton(text(WatchStop), this))
{
    setWindowTitle(text(WatchTitle));
    auto* waiting = new QLabel(text(WatchWaiting), this);
    waiting->setWordWrap(true);
    m_count->setText(format(WatchCount, {QStringLiteral("0")}));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(waiting);
    layout->addWidget(m_list);
    layout->addWidget(m_count);
    layout->addWidget(m_stop, 0, Qt::AlignRight);
    connect(m_stop, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_writer.get(), &EveryStickWriter::reported, this, [this](const QString& line, bool ok) {
        auto* row = new QListWidgetItem(line, m_list);
        if (!ok)
            row->setForeground(Qt::red);
        m_list->scrollToItem(row);
        // The count is asked from the writer on each report, failed reports included, so it shows
        // the writer's tally rather than the number of rows.
        m_count->setText(format(WatchCount, {QString::number(m_writer->written())}));
    });
    resize(480, 320);
}

WatchWindow::~WatchWindow() = default;

bool WatchWindow::start(QString& error)
{
    return m_writer->start(error);
}
