/*
 * Builds simple pages that show a heading, a line with the open file and its banknote count, and a
 * summary, and that give the navigation pane a small panel repeating the summary. The constructor
 * lays out both and then calls FormActivate once, so the file line is filled at once. Later
 * activations with refresh set read the count again from BAN_STATISTICS in a read-only
 * transaction. Home and Statistics differ only in the caption and summary they pass down.
 */
#include "app/FormKalvorPlaceholderPage.h"

#include "db/DataModuleKalvor.h"
#include "platform/firebird/FbTransaction.h"

#include <QLabel>
#include <QVBoxLayout>

TfrmKalvorPlaceholderPage::TfrmKalvorPlaceholderPage(const QString &caption, const QString &summary, TDMKalvor &dataModule,
                                                     QWidget *parent)
    : TQorTDIChildForm(caption, parent)
    , m_dataModule(dataModule)
{
    setObjectName(QStringLiteral("PageBackground"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 36, 40, 36);
    auto *heading = new QLabel(caption, this);
    heading->setObjectName(QStringLiteral("PageHeading"));
    layout->addWidget(heading);
    m_file = new QLabel(this);
    m_file->setObjectName(QStringLiteral("PageSubheading"));
    // Plain text, so a database name holding markup characters is shown as written and not read as
    // rich text.
    m_file->setTextFormat(Qt::PlainText);
    layout->addWidget(m_file);
    auto *text = new QLabel(summary, this);
    text->setWordWrap(true);
    text->setObjectName(QStringLiteral("PageText"));
    layout->addSpacing(12);
    layout->addWidget(text);
    layout->addStretch();

    // Created without a parent and kept in FNavBarControl, the inherited member that holds the
    // navigation pane's panel for this page.
    auto *panel = new QWidget;
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(10, 10, 10, 10);
    auto *panelText = new QLabel(summary, panel);
    panelText->setWordWrap(true);
    panelText->setObjectName(QStringLiteral("NavigationText"));
    panelLayout->addWidget(panelText);
    panelLayout->addStretch();
    FNavBarControl = panel;
    FormActivate(true);
}

void TfrmKalvorPlaceholderPage::FormActivate(bool refresh)
{
    // Without refresh the line keeps what it last showed.
    if (!refresh)
        return;
    if (!m_dataModule.isConnected()) {
        m_file->setText(QStringLiteral("No collection is open."));
        return;
    }
    qint64 records = 0;
    try {
        FbTransaction tr(m_dataModule.ADConnection1, FbTransaction::Mode::ReadOnly);
        records = tr.scalar(QStringLiteral("SELECT REC_COUNT FROM BAN_STATISTICS WHERE ID = 1")).toLongLong();
    } catch (const KalvorError &) {
        records = 0;
    }
    // For FDatabaseName "Notes" and a count of 250 this reads "Notes — 250 banknotes".
    m_file->setText(QStringLiteral("%1 \u2014 %2 banknotes").arg(m_dataModule.FDatabaseName).arg(records));
}

TfrmKalvorHome::TfrmKalvorHome(TDMKalvor &dataModule, QWidget *parent)
    : TfrmKalvorPlaceholderPage(QStringLiteral("Home"),
                                QStringLiteral("The latest additions to the collection and facts about the open file will be shown here."),
                                dataModule, parent)
{
}

TfrmKalvorStatistics::TfrmKalvorStatistics(TDMKalvor &dataModule, QWidget *parent)
    : TfrmKalvorPlaceholderPage(QStringLiteral("Statistics"),
                                QStringLiteral("Counts of the filtered banknotes by a chosen property, as charts or a table."),
                                dataModule, parent)
{
}
