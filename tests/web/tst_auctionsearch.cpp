/*
 * Checks how auction searches are put together. It tests the keyword built from the ticked parts,
 * the escaped search address for each site, and the dialog. The dialog fills the keyword from its
 * boxes, hands the address to a replaceable openUrl hook and may close itself after a search.
 */
#include "common/QorSettings.h"
#include "web/AuctionSearch.h"
#include "web/FormKalvorDlgOnlineAuctions.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestAuctionSearch : public QObject
{
    Q_OBJECT
private slots:
    void keyword_data();
    void keyword();
    void address_data();
    void address();
    void dialogSearchesAndCloses();
};

// Each row ticks country, year and number in turn; the ticked parts are joined with single blanks
// in that fixed order.
void TestAuctionSearch::keyword_data()
{
    QTest::addColumn<bool>("country");
    QTest::addColumn<bool>("year");
    QTest::addColumn<bool>("number");
    QTest::addColumn<QString>("expected");
    QTest::newRow("default ticks") << true << true << false << "Canada 1954";
    QTest::newRow("all three") << true << true << true << "Canada 1954 75";
    QTest::newRow("number alone") << false << false << true << "75";
    QTest::newRow("none") << false << false << false << "";
}

void TestAuctionSearch::keyword()
{
    QFETCH(bool, country);
    QFETCH(bool, year);
    QFETCH(bool, number);
    QFETCH(QString, expected);
    // The country carries blanks on both sides, so the expected "Canada …" shows that each part is
    // trimmed before joining.
    AuctionKeywordParts parts{QStringLiteral(" Canada "), QStringLiteral("1954"), QStringLiteral("75"), country, year, number};
    QCOMPARE(AuctionSearchKeyword(parts), expected);
    // A blank part is left out, not turned into a double blank.
    parts.year = QStringLiteral("  ");
    // A year of blanks only must vanish, so no two blanks end up side by side.
    QVERIFY(!AuctionSearchKeyword(parts).contains(QLatin1String("  ")));
}

void TestAuctionSearch::address_data()
{
    QTest::addColumn<int>("site");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("expected");
    // Each site has its own fixed address and category parameters; blanks in the keyword become
    // '+'.
    QTest::newRow("eBay") << int(AuctionSite::Ebay) << "Canada 1954"
                          << "https://www.ebay.com/sch/Coins-Paper-Money-/11116/i.html?_nkw=Canada+1954";
    QTest::newRow("bidStart") << int(AuctionSite::BidStart) << "Canada 1954"
                              << "https://www.bidstart.com/search_results.php?keywords=Canada+1954&category=2";
    // The keyword is trimmed first, so " Peru " is searched as "Peru".
    QTest::newRow("Delcampe") << int(AuctionSite::Delcampe) << " Peru "
                              << "https://www.delcampe.net/items?language=E&searchString=Peru&catLists%5B%5D=-3";
    // What is typed stays search text: it can add no parameter and cut none.
    QTest::newRow("ampersand and hash") << int(AuctionSite::BidStart) << "A&category=9 #x"
                                        << "https://www.bidstart.com/search_results.php?keywords=A%26category%3D9+%23x&category=2";
    // Non-ASCII letters go out as UTF-8 percent escapes (ô is %C3%B4), and the apostrophe as %27.
    QTest::newRow("accents") << int(AuctionSite::Ebay) << "Côte d'Ivoire"
                             << "https://www.ebay.com/sch/Coins-Paper-Money-/11116/i.html?_nkw=C%C3%B4te+d%27Ivoire";
    QTest::newRow("percent and plus") << int(AuctionSite::Delcampe) << "100% 1+1"
                                      << "https://www.delcampe.net/items?language=E&searchString=100%25+1%2B1&catLists%5B%5D=-3";
    QTest::newRow("country with ampersand") << int(AuctionSite::Ebay) << "Trinidad & Tobago 1964"
                                            << "https://www.ebay.com/sch/Coins-Paper-Money-/11116/i.html?_nkw=Trinidad+%26+Tobago+1964";
    // A keyword of blanks gives an empty address, which is an empty string here.
    QTest::newRow("blank") << int(AuctionSite::Ebay) << "   " << "";
}

void TestAuctionSearch::address()
{
    QFETCH(int, site);
    QFETCH(QString, keyword);
    QFETCH(QString, expected);
    // The fully encoded form is compared, so every escape must match byte for byte.
    QCOMPARE(AuctionSearchUrl(static_cast<AuctionSite>(site), keyword).toString(QUrl::FullyEncoded), expected);
}

void TestAuctionSearch::dialogSearchesAndCloses()
{
    // The shared setting is cleared first, so the dialog starts with closing off and the last
    // check proves the click stored it.
    Settings().FAuctionsCloseAfterSearch = false;
    TfrmKalvorDlgOnlineAuctions dialog;
    QList<QUrl> opened;
    // Addresses are collected here instead of being opened, so the test can count and inspect
    // them.
    dialog.openUrl = [&](const QUrl &url) { opened.append(url); };
    dialog.FCountry = QStringLiteral("Canada");
    dialog.FYear = QStringLiteral("1954");
    dialog.FWorldPaperMoneyNo = QStringLiteral("75");
    dialog.show();
    // With country and year ticked by default, the keyword is built from those two fields alone.
    QCOMPARE(dialog.dbeSearchKeyword->text(), QStringLiteral("Canada 1954"));
    dialog.cbWorldCoinsNo->setChecked(true);
    QCOMPARE(dialog.dbeSearchKeyword->text(), QStringLiteral("Canada 1954 75"));

    // Typed text is searched as it stands until a box changes.
    dialog.dbeSearchKeyword->setText(QStringLiteral("Canada devil's face"));
    // The click searches the typed text, not one rebuilt from the boxes.
    QTest::mouseClick(dialog.btnEbay, Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened.first().toString(QUrl::FullyEncoded).endsWith(QLatin1String("_nkw=Canada+devil%27s+face")));
    // Closing is off, so the dialog stays shown after the search.
    QVERIFY(dialog.isVisible());

    // Nothing to search for: nothing opens.
    for (QCheckBox *box : {dialog.cbCountry, dialog.cbYear, dialog.cbWorldCoinsNo})
        box->setChecked(false);
    QVERIFY(dialog.dbeSearchKeyword->text().isEmpty());
    // With an empty keyword the button opens nothing, and the count stays at one.
    QTest::mouseClick(dialog.btnDelcampe, Qt::LeftButton);
    QCOMPARE(opened.size(), 1);

    // "Close After Search" closes after the search and is kept.
    dialog.cbCountry->setChecked(true);
    dialog.chkCloseAfterSearch->setChecked(true);
    QTest::mouseClick(dialog.btnBidStart, Qt::LeftButton);
    QCOMPARE(opened.size(), 2);
    // Closing is on, so the click both opens the address and hides the dialog.
    QVERIFY(!dialog.isVisible());
    QVERIFY(Settings().FAuctionsCloseAfterSearch);
}

// QTEST_MAIN creates a full application object, which the widget test needs.
QTEST_MAIN(TestAuctionSearch)
#include "tst_auctionsearch.moc"
