#pragma once

#include "web/AuctionSearch.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

// "Online Auctions": looks the current record up on three auction sites in
// the browser, by a keyword built from its country, year of issue and
// catalogue number. Nothing is read back from the sites.
class TfrmKalvorDlgOnlineAuctions : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKalvorDlgOnlineAuctions(QWidget *parent = nullptr);

    // The record's COU_NAME, ISSUED_YEAR and WORLD_PAPER_MONEY_NUMBER, set
    // before the dialog is shown.
    QString FCountry;
    QString FYear;
    QString FWorldPaperMoneyNo;

    // Rebuilds the keyword from the ticked parts.
    void BuildKeyword();
    // Opens the site's search for the keyword (nothing for a blank one).
    void Search(AuctionSite site);

    // Opens an address in the browser; tests catch it here.
    std::function<void(const QUrl &)> openUrl;

    QCheckBox *cbCountry;
    QCheckBox *cbYear;
    QCheckBox *cbWorldCoinsNo;
    QLineEdit *dbeSearchKeyword;
    QCheckBox *chkCloseAfterSearch;
    QPushButton *btnEbay;
    QPushButton *btnBidStart;
    QPushButton *btnDelcampe;
    QPushButton *btnClose;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
};
