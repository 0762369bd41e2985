#pragma once

#include <QGroupBox>

class DatabaseServiceTask;
class DatabaseUi;
class QPlainTextEdit;
class QPushButton;
class TDMKalvor;

// "Progress ...": the engine's verbose lines of a running backup or restore
// and a Stop button. The manage and backup/restore dialogs show it in place
// of their buttons while the work runs.
class DatabaseProgressPanel : public QGroupBox
{
    Q_OBJECT
public:
    DatabaseProgressPanel(TDMKalvor &dm, DatabaseUi &ui, QWidget *parent = nullptr);

    bool isRunning() const;
    // Clears the memo and starts; finished() follows once the work and its
    // message are done.
    void startBackup(const QString &backupFile);
    void startRestore(const QString &backupFile);

    QPlainTextEdit *memProgress;
    QPushButton *btnStop;

signals:
    void finished(bool succeeded);

private:
    void begin();

    DatabaseServiceTask *m_task;
};
