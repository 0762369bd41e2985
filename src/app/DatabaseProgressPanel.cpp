/*
 * Builds the progress group box: a read-only, unwrapped memo that receives each engine line from
 * the service task it owns, and a Stop button that disables itself and asks that task to stop. The
 * task's finished signal is passed on unchanged. Each start first clears the memo and re-enables
 * Stop, so a new job never shows the lines of the previous one.
 */
#include "app/DatabaseProgressPanel.h"

#include "app/DatabaseServiceTask.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

DatabaseProgressPanel::DatabaseProgressPanel(TDMKalvor &dm, DatabaseUi &ui, QWidget *parent)
    : QGroupBox(QStringLiteral("Progress ..."), parent)
    , m_task(new DatabaseServiceTask(dm, ui, this))
{
    memProgress = new QPlainTextEdit(this);
    memProgress->setObjectName(QStringLiteral("memProgress"));
    memProgress->setReadOnly(true);
    memProgress->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A restore reports thousands of lines; the last ones are what matter.
    memProgress->setMaximumBlockCount(5000);
    memProgress->setMinimumHeight(160);
    btnStop = new QPushButton(QStringLiteral("Stop"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnStop);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(memProgress, 1);
    layout->addLayout(buttons);

    connect(m_task, &DatabaseServiceTask::line, memProgress, &QPlainTextEdit::appendPlainText);
    connect(btnStop, &QPushButton::clicked, this, [this] {
        // Disabled first so a second click cannot call stop() again while the task winds down;
        // begin() turns it back on for the next job.
        btnStop->setEnabled(false);
        m_task->stop();
    });
    connect(m_task, &DatabaseServiceTask::finished, this, &DatabaseProgressPanel::finished);
}

bool DatabaseProgressPanel::isRunning() const
{
    return m_task->isRunning();
}

void DatabaseProgressPanel::begin()
{
    memProgress->clear();
    btnStop->setEnabled(true);
}

void DatabaseProgressPanel::startBackup(const QString &backupFile)
{
    begin();
    m_task->startBackup(backupFile);
}

void DatabaseProgressPanel::startRestore(const QString &backupFile)
{
    begin();
    m_task->startRestore(backupFile);
}
