/*
 * Builds the Online Auctions dialog. Three ticks choose which of FCountry, FYear and
 * FWorldPaperMoneyNo go into the keyword, the line edit shows that keyword and can be edited by
 * hand, and each site button turns it into a search address through AuctionSearchUrl and hands
 * that to openUrl. The keyword is rebuilt when the dialog is shown and whenever a tick changes, so
 * the F fields must be set before showing, and a hand edit is lost at the next rebuild. The Close
 * After Search tick is read from the settings at construction and written back in done.
 */
#include "web/FormKalvorDlgOnlineAuctions.h"

#include "common/QorSettings.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmKalvorDlgOnlineAuctions::TfrmKalvorDlgOnlineAuctions(QWidget *parent)
    : QDialog(parent)
    , openUrl([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("frmKalvorDlgOnlineAuctions"));
    setWindowTitle(QStringLiteral("Online Auctions"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    cbCountry = new QCheckBox(QStringLiteral("Country"), this);
    cbCountry->setObjectName(QStringLiteral("cbCountry"));
    cbCountry->setChecked(true);
    cbYear = new QCheckBox(QStringLiteral("Year of Issue"), this);
    cbYear->setObjectName(QStringLiteral("cbYear"));
    cbYear->setChecked(true);
    cbWorldCoinsNo = new QCheckBox(QStringLiteral("World Paper Money No."), this);
    cbWorldCoinsNo->setObjectName(QStringLiteral("cbWorldCoinsNo"));
    dbeSearchKeyword = new QLineEdit(this);
    dbeSearchKeyword->setObjectName(QStringLiteral("dbeSearchKeyword"));
    dbeSearchKeyword->setMinimumWidth(320);
    chkCloseAfterSearch = new QCheckBox(QStringLiteral("Close After Search"), this);
    chkCloseAfterSearch->setObjectName(QStringLiteral("chkCloseAfterSearch"));
    chkCloseAfterSearch->setChecked(Settings().FAuctionsCloseAfterSearch);

    const auto button = [this](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Not auto-default, so pressing Enter in the dialog does not start a site search or close
        // it.
        b->setAutoDefault(false);
        return b;
    };
    btnEbay = button(QStringLiteral("Go to eBay"), "btnEbay");
    btnBidStart = button(QStringLiteral("Go to bidStart"), "btnBidStart");
    btnDelcampe = button(QStringLiteral("Go to Delcampe"), "btnDelcampe");
    btnClose = button(QStringLiteral("Close"), "btnClose");

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Use in search parameter:"), this));
    auto *parts = new QHBoxLayout;
    for (QCheckBox *box : {cbCountry, cbYear, cbWorldCoinsNo})
        parts->addWidget(box);
    parts->addStretch(1);
    layout->addLayout(parts);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Search Keyword:"), dbeSearchKeyword);
    layout->addLayout(form);
    layout->addWidget(chkCloseAfterSearch);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnEbay, btnBidStart, btnDelcampe})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    for (QCheckBox *box : {cbCountry, cbYear, cbWorldCoinsNo})
        connect(box, &QCheckBox::toggled, this, &TfrmKalvorDlgOnlineAuctions::BuildKeyword);
    connect(btnEbay, &QPushButton::clicked, this, [this] { Search(AuctionSite::Ebay); });
    connect(btnBidStart, &QPushButton::clicked, this, [this] { Search(AuctionSite::BidStart); });
    connect(btnDelcampe, &QPushButton::clicked, this, [this] { Search(AuctionSite::Delcampe); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmKalvorDlgOnlineAuctions::showEvent(QShowEvent *event)
{
    // Rebuilt on every show, so a dialog opened again for another record picks up F fields set
    // since the last time.
    BuildKeyword();
    QDialog::showEvent(event);
}

void TfrmKalvorDlgOnlineAuctions::BuildKeyword()
{
    AuctionKeywordParts parts;
    parts.country = FCountry;
    parts.year = FYear;
    parts.worldPaperMoneyNumber = FWorldPaperMoneyNo;
    parts.useCountry = cbCountry->isChecked();
    parts.useYear = cbYear->isChecked();
    parts.useWorldPaperMoneyNumber = cbWorldCoinsNo->isChecked();
    dbeSearchKeyword->setText(AuctionSearchKeyword(parts));
}

void TfrmKalvorDlgOnlineAuctions::Search(AuctionSite site)
{
    const QUrl url = AuctionSearchUrl(site, dbeSearchKeyword->text());
    // An invalid address opens nothing, and the dialog stays open whatever the close tick says.
    if (!url.isValid())
        return;
    openUrl(url);
    // accept leads to done, so the close tick is saved here as on any other way out.
    if (chkCloseAfterSearch->isChecked())
        accept();
}

void TfrmKalvorDlgOnlineAuctions::done(int result)
{
    // However it closes, the box keeps its state for the next time.
    Settings().FAuctionsCloseAfterSearch = chkCloseAfterSearch->isChecked();
    QDialog::done(result);
}
