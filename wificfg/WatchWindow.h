#pragma once

#include "wificfg/NetworkSettings.h"

#include <QByteArray>
#include <QDialog>
#include <memory>

class EveryStickWriter;
class QLabel;
class QListWidget;
class QPushButton;
class RemovableDriveSource;

// "Write every inserted stick": the production line with one row per drive
// and the count written, until Stop.
class WatchWindow : public QDialog {
    Q_OBJECT

public:
    WatchWindow(std::unique_ptr<RemovableDriveSource> source, SettingsRole role, const QByteArray& fileBytes,
                QWidget* parent = nullptr);
    ~WatchWindow() override;

    // False, with the reason, when the drives cannot be watched.
    bool start(QString& error);

    QListWidget* list() const { return m_list; }
    QLabel* countLabel() const { return m_count; }
    QPushButton* stopButton() const { return m_stop; }

private:
    std::unique_ptr<RemovableDriveSource> m_source;
    std::unique_ptr<EveryStickWriter> m_writer;
    QListWidget* m_list;
    QLabel* m_count;
    QPushButton* m_stop;
};
