#include "app/WidgetDatabaseUi.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

namespace {
const QString DatabaseFilter = QStringLiteral("Kalvor Database (*.fdb)");
}

WidgetDatabaseUi::WidgetDatabaseUi(QWidget *parent)
    : m_parent(parent)
{
}

WidgetDatabaseUi::~WidgetDatabaseUi()
{
    delete m_progress;
}

void WidgetDatabaseUi::showMessage(MessageKind kind, const QString &text)
{
    QMessageBox box(m_parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setWindowTitle(QStringLiteral("Kalvor 2014"));
    box.setIcon(kind == MessageKind::Error ? QMessageBox::Critical
                                            : (kind == MessageKind::Warning ? QMessageBox::Warning : QMessageBox::Information));
    box.exec();
}

bool WidgetDatabaseUi::confirm(const QString &text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

DatabaseUi::MissingFileChoice WidgetDatabaseUi::askMissingFile(const QString &fileName, const QString &folder)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(QStringLiteral("Database doesn't exists"));
    box.setTextFormat(Qt::PlainText);
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral("Database: ") + fileName + QStringLiteral("\nPath: ") + folder);
    QPushButton *search = box.addButton(QStringLiteral("Search"), QMessageBox::AcceptRole);
    QPushButton *remove = box.addButton(QStringLiteral("Remove"), QMessageBox::DestructiveRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() == search)
        return MissingFileChoice::Search;
    if (box.clickedButton() == remove)
        return MissingFileChoice::Remove;
    return MissingFileChoice::Cancel;
}

QString WidgetDatabaseUi::chooseExistingFile(const QString &initialFolder)
{
    return QFileDialog::getOpenFileName(m_parent, QStringLiteral("Open Database"), initialFolder, DatabaseFilter);
}

QString WidgetDatabaseUi::chooseNewFile(const QString &initialFolder)
{
    return QFileDialog::getSaveFileName(m_parent, QStringLiteral("Create New Database"), initialFolder, DatabaseFilter);
}

void WidgetDatabaseUi::busyBegin(const QString &status)
{
    progress(status, 0, 0);
}

void WidgetDatabaseUi::busyEnd()
{
    progressEnd();
}

void WidgetDatabaseUi::progress(const QString &status, int maximum, int position)
{
    if (!m_progress) {
        m_progress = new QProgressDialog(m_parent);
        m_progress->setWindowTitle(QStringLiteral("Kalvor 2014"));
        m_progress->setCancelButton(nullptr);
        m_progress->setMinimumDuration(0);
        m_progress->setWindowModality(Qt::ApplicationModal);
    }
    m_progress->setLabelText(status);
    m_progress->setMaximum(qMax(0, maximum));
    m_progress->setValue(qMax(0, position));
    m_progress->show();
    // Paint the box; input stays blocked by its modality.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WidgetDatabaseUi::progressEnd()
{
    delete m_progress;
    m_progress = nullptr;
}
