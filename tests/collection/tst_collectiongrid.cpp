/*
 * Drives the Collection grid form end to end over a Firebird collection file built once per run.
 * initTestCase creates that file and inserts six banknote records with pictures and status links;
 * init then gives each test a fresh attachment, cached data set and grid, and cleanup tears them
 * down. The tests click status icons, switch views, type, edit, double-click and customise
 * columns. They then check the data set and, through separate read-only transactions, the file
 * itself. All tests share the file, so those that write to it put the record back before they end.
 */
#include "TestFiles.h"
#include "TestFolder.h"

#include "collection/CollectionGridModel.h"
#include "collection/CollectionPictureCache.h"
#include "collection/CollectionQuery.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "collection/GridLayouts.h"
#include "collection/StatusIcons.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "lists/KalvorStatus.h"
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"
#include "platform/widgets/CardView.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLinearGradient>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QPainter>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QtTest>

namespace {

// A banknote-like picture: a tinted field, a frame, a portrait oval and the
// value, so that screenshots show something a collector would recognise.
QByteArray notePicture(const QColor &tint, const QString &value, bool back)
{
    // Draws a 320 by 160 picture: a diagonal gradient from a lighter tint to the tint, a frame
    // inset 8 pixels, and the value as large bold text on the left. The back differs in two ways:
    // a rounded rectangle in the middle instead of an oval on the right, and callers pass a tint
    // darkened by 115.
    QImage image(320, 160, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 320, 160);
    g.setColorAt(0, tint.lighter(160));
    g.setColorAt(1, tint);
    p.fillRect(image.rect(), g);
    p.setPen(QPen(tint.darker(170), 4));
    p.drawRect(image.rect().adjusted(8, 8, -9, -9));
    p.setBrush(tint.lighter(130));
    p.setPen(QPen(tint.darker(150), 2));
    if (back)
        p.drawRoundedRect(QRect(110, 40, 100, 80), 10, 10);
    else
        p.drawEllipse(QRect(200, 30, 80, 100));
    QFont f = p.font();
    f.setPixelSize(46);
    f.setBold(true);
    p.setFont(f);
    p.setPen(tint.darker(200));
    p.drawText(QRect(24, 20, 160, 120), Qt::AlignLeft | Qt::AlignVCenter, value);
    // The painter has to stop before the image is encoded, because it still paints into it until
    // end().
    p.end();
    return encodedPicture(image);
}

// Lives for the whole run. The folder holds the database file and the user folder. The ids are in
// insertion order, so an index into ids names the same record in every test.
struct Fixture
{
    TestFolder folder;
    QString file;
    QVector<int> ids;
};

// Built-in statuses per record: SYS_INDEX list.
struct Note
{
    const char *name;
    const char *series;
    int year;
    const char *denomination;
    // A QVariant, so that a record can store NULL mintage, as the second note does.
    QVariant mintage;
    QColor tint;
    // Listed in any order; the links are inserted one per entry.
    QList<int> statuses;
};

// MIN picks one ID when several statuses share a SYS_INDEX, and gives NULL when none does. Runs
// inside the caller's transaction, so it sees the statuses of a file created in the same run.
QVariant statusId(FbTransaction &tr, int sysIndex)
{
    return tr.scalar(QStringLiteral("SELECT MIN(ID) FROM BAN_STATUS WHERE SYS_INDEX = ?"), {sysIndex});
}

int linkCount(FbAttachment &db, int recordId)
{
    // Opens its own read-only transaction, so the count reflects only what has been committed to
    // the file, not the grid's cached rows.
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    const int n = tr.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COL_STA_LINK WHERE COL_ID = ?"), {recordId}).toInt();
    tr.commit();
    return n;
}

// The record's row as the list's own query reads it now.
QPair<QVariant, QVariant> storedStatus(FbAttachment &db, int recordId)
{
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    // Reads through the same ReadRowsForIds call that init uses to fill the data set. Its
    // STATUS_ID and STATUS_NAME can therefore be compared directly with the cached values.
    const DataRows rows = ReadRowsForIds(tr, {recordId});
    tr.commit();
    int idField = -1;
    int nameField = -1;
    for (int i = 0; i < rows.fields.size(); ++i) {
        if (rows.fields[i].name == QLatin1String("STATUS_ID"))
            idField = i;
        if (rows.fields[i].name == QLatin1String("STATUS_NAME"))
            nameField = i;
    }
    // Returns a pair of invalid variants when the record is missing, duplicated, or the query
    // lacks either column. A comparison with sameText then fails unless the cached value is also
    // null.
    if (rows.rows.size() != 1 || idField < 0 || nameField < 0)
        return {};
    return {rows.rows[0][idField], rows.rows[0][nameField]};
}

bool sameText(const QVariant &a, const QVariant &b)
{
    // Null-ness must match as well as text, so a NULL status and an empty string count as
    // different even though both print as empty.
    return a.isNull() == b.isNull() && a.toString() == b.toString();
}

// A point inside the icon zone of status k of a status cell, found through
// the zones themselves (its middle), as a user would aim.
QPoint iconPoint(GridView view, const QRect &cell, int captionWidth, int cardWidth, int k)
{
    // Tries every pixel of the cell against StatusHitZone, which reports the zone index under a
    // point. k is zero-based.
    QVector<QPoint> hits;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            if (StatusHitZone(view, cell, captionWidth, cardWidth, QPoint(x, y)) == k)
                hits.append(QPoint(x, y));
        }
    }
    // (-1, -1) lies outside any viewport, so a caller's contains() check on it fails.
    if (hits.isEmpty())
        return QPoint(-1, -1);
    int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
    for (const QPoint &p : hits) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // Middle of the bounding box of the hits. For example, hits spanning x 10 to 20 and y 5 to 15
    // give (15, 10).
    return QPoint((minX + maxX) / 2, (minY + maxY) / 2);
}

} // namespace

// The Collection grid over a real collection file: its four views share one
// model and selection, its status icons write the file, its layouts and
// options go to the INI files and come back.
class TestCollectionGrid : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void cellsShowStoredValues();
    // Each _data slot fills the rows that QtTest runs its namesake with, once per row, with a
    // fresh init and cleanup around every row.
    void statusIconClickTogglesOneLink_data();
    void statusIconClickTogglesOneLink();
    void statusClickKeepsOtherEdits();
    void customFieldRenamedStatusDoesNotToggle();
    void viewSwitchKeepsCurrentRowAndSelection();
    void typingSearchesTheFocusedColumn();
    void gridEditModeUsesTheEditDelegate();
    void editorSignalsReachOnlyTheirView_data();
    void editorSignalsReachOnlyTheirView();
    void doubleClickNamesTheField_data();
    void doubleClickNamesTheField();
    void layoutsRoundTripThroughFiles();
    void columnCustomizationShowsAndMoves();
    void pageSettingsRoundTrip();
    void viewsRenderOffscreen_data();
    void viewsRenderOffscreen();

private:
    void showOnScreen(TfrmKalvorCollectionGrid &grid);

    // Created in initTestCase and freed in cleanupTestCase; the three pointers below are recreated
    // for every test.
    Fixture *m_fixture = nullptr;
    FbAttachment *m_db = nullptr;
    CachedDataSet *m_tab = nullptr;
    TfrmKalvorCollectionGrid *m_grid = nullptr;
    QString m_userFolder;
};

void TestCollectionGrid::initTestCase()
{
    m_fixture = new Fixture;
    m_userFolder = m_fixture->folder.dataPath(QStringLiteral("user"));
    // Set before Settings().load() and before any grid exists, so everything later in this process
    // that reads the variable sees the test folder.
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_userFolder));
    Settings().load();
    // Status editing on; statusIconClickTogglesOneLink relies on this and turns it off itself near
    // its end.
    Settings().FMainDataStatusEdit = true;
    SilentDatabaseUi ui;
    TDMKalvor dm(&ui);
    m_fixture->file = m_fixture->folder.dataPath(QStringLiteral("grid.fdb"));
    QVERIFY(CreateDatabase(dm, m_fixture->file, false, ui));

    // Six records with different status sets: one, two, none, and all four. The names include
    // apostrophes and non-ASCII letters, which go in through fromUtf8.
    const QList<Note> notes{
        {"Liberty 'Eagle' Note", "Série d'or", 1921, "10", qlonglong(1234567), QColor(70, 130, 90), {SysHave}},
        {"Crown of Æthelred", "Kings", 1954, "5", QVariant(), QColor(150, 90, 60), {SysHave, SysTrade}},
        {"all", "undefined", 1988, "100", qlonglong(900), QColor(80, 100, 160), {}},
        {"Harbour Bridge", "Cities", 2001, "20", qlonglong(25000000), QColor(170, 120, 60), {SysWish}},
        {"Northern Lights", "Nature", 1999, "50", qlonglong(3000000), QColor(60, 140, 150), {SysSell}},
        {"Old Mill", "Heritage", 1972, "1", qlonglong(42), QColor(120, 110, 80), {SysHave, SysWish, SysTrade, SysSell}},
    };
    FbAttachment db;
    db.attach(m_fixture->file);
    FbTransaction tr(db);
    // One country row, whose generated ID every record gets in COU_ID; cellsShowStoredValues
    // expects its name to show in that cell.
    FbStatement country(tr, QStringLiteral("INSERT INTO BAN_COUNTRY (\"NAME\") VALUES (?) RETURNING ID"));
    country.bindAll({QStringLiteral("Côte d'Ivoire")});
    country.execute();
    const int countryId = country.value(0).toInt();
    FbStatement insert(tr, QStringLiteral("INSERT INTO BAN_COLLECTION (\"NAME\", SERIES, ISSUED_YEAR, FIRST_ISSUED_YEAR, "
                                          "LAST_ISSUED_YEAR, DENOMINATION, CURRENCY, MINTAGE, COU_ID, COU_NAME, "
                                          "FIRST_ISSUED_DATE, CUSTOM2, IMAGE_FRONT_SMALL, IMAGE_BACK_SMALL, "
                                          "IMAGE_FRONT_LARGE, IMAGE_BACK_LARGE) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID"));
    FbStatement link(tr, QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, ?)"));
    // Both statements are prepared once and rebound per record. All inserts share one transaction,
    // committed after the loop.
    for (const Note &n : notes) {
        const QByteArray front = notePicture(n.tint, QString::fromLatin1(n.denomination), false);
        const QByteArray back = notePicture(n.tint.darker(115), QString::fromLatin1(n.denomination), true);
        // The year fills three year columns, with the last five years later. FIRST_ISSUED_DATE is
        // 14 March of that year, so the first note gets 1921, 1921, 1926 and 1921-03-14. The same
        // front and back bytes serve as both small and large pictures.
        insert.bindAll({QString::fromUtf8(n.name), QString::fromUtf8(n.series), n.year, n.year, n.year + 5,
                        QString::fromLatin1(n.denomination), QStringLiteral("Dollar"), n.mintage, countryId,
                        QStringLiteral("Côte d'Ivoire"), QDate(n.year, 3, 14), QStringLiteral("VF"), front, back, front, back});
        insert.execute();
        const int id = insert.value(0).toInt();
        m_fixture->ids.append(id);
        // A record with an empty statuses list gets no link rows at all.
        for (int s : n.statuses) {
            link.bindAll({id, statusId(tr, s)});
            link.execute();
        }
    }
    tr.commit();
}

void TestCollectionGrid::cleanupTestCase()
{
    delete m_fixture;
}

void TestCollectionGrid::init()
{
    // A fresh attachment per test, so nothing one test caches carries over.
    m_db = new FbAttachment;
    m_db->attach(m_fixture->file);
    m_tab = new CachedDataSet(m_db, QStringLiteral("tabMain"));
    FbTransaction tr(*m_db, FbTransaction::Mode::ReadOnly);
    // Rows come in fixture order, so at the start of each test row r holds ids[r]; tests that use
    // row numbers directly rely on this.
    DataRows rows = ReadRowsForIds(tr, m_fixture->ids);
    tr.commit();
    // As the page sets its list up.
    m_tab->setUpdateTable(QStringLiteral("BAN_COLLECTION"), QStringLiteral("BAN_COLLECTION_ID_GEN"));
    m_tab->setComputedFields(MainComputedColumns());
    m_tab->load(std::move(rows));
    m_grid = new TfrmKalvorCollectionGrid;
    // Layout files go in the test user folder; cleanup deletes them so each test starts without
    // saved layouts.
    m_grid->setLayoutFiles(m_userFolder + QStringLiteral("/GridDefault.ini"), m_userFolder + QStringLiteral("/GridCustom.ini"));
    m_grid->setDataSet(m_tab);
}

void TestCollectionGrid::cleanup()
{
    // Deleted in reverse order of creation. The grid was handed m_tab, and m_tab was built on
    // m_db, so neither is freed while something still points at it.
    delete m_grid;
    delete m_tab;
    delete m_db;
    QFile::remove(m_userFolder + QStringLiteral("/GridDefault.ini"));
    QFile::remove(m_userFolder + QStringLiteral("/GridCustom.ini"));
}

void TestCollectionGrid::showOnScreen(TfrmKalvorCollectionGrid &grid)
{
    // A fixed size, so hit zones and visual rects are the same on every run.
    grid.resize(1100, 640);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
}

void TestCollectionGrid::cellsShowStoredValues()
{
    const CollectionGridModel *model = m_grid->model();
    // findRow maps the record ID to its row.
    const int row = m_tab->findRow(m_fixture->ids[0]);
    const auto text = [&](int r, const char *field) { return model->index(r, model->columnOf(QLatin1String(field))).data().toString(); };
    // The country cell shows the name while editing goes by the ID.
    QCOMPARE(text(row, "COU_ID"), QStringLiteral("Côte d'Ivoire"));
    QVERIFY(model->index(row, model->columnOf(QStringLiteral("COU_ID"))).data(Qt::EditRole).toInt() > 0);
    QCOMPARE(model->headerData(model->columnOf(QStringLiteral("COU_ID")), Qt::Horizontal).toString(), QStringLiteral("Country"));
    // Mintage 1234567 appears with grouping separators.
    QCOMPARE(text(row, "MINTAGE"), QStringLiteral("1,234,567"));
    QCOMPARE(text(m_tab->findRow(m_fixture->ids[1]), "MINTAGE"), QString()); // NULL
    QCOMPARE(text(row, "FIRST_ISSUED_DATE"), QLocale().toString(QDate(1921, 3, 14), QLocale::ShortFormat));
    // RECORD_ADDED is not set by the inserts above, so this holds whether it is filled by the file
    // or left empty.
    QVERIFY(!text(row, "RECORD_ADDED").contains(QLatin1Char(':'))); // a date, no time
    QCOMPARE(text(row, "STATUS_NAME"), QString()); // drawn as icons
    // Only the AlignRight bit is compared, so the vertical alignment the model adds does not
    // matter.
    QCOMPARE(model->index(row, model->columnOf(QStringLiteral("DENOMINATION"))).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
             int(Qt::AlignRight));
}

void TestCollectionGrid::statusIconClickTogglesOneLink_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("record"); // index into the fixture
    QTest::addColumn<int>("sysIndex");
    QTest::addColumn<QString>("statusAfter");
    QTest::addColumn<QString>("namesAfter");

    // Record 0 has Have; clicking Wish adds it, giving IDs "1,2" and names "Have,Wish".
    QTest::newRow("Detail: Wish beside Have") << int(GridView::tvListDetails) << 0 << int(SysWish) << "1,2" << "Have,Wish";
    // Record 1 has Have and Trade; clicking Trade leaves only Have.
    QTest::newRow("Detail and Image: clears Trade") << int(GridView::tvListDetailsPicture) << 1 << int(SysTrade) << "1" << "Have";
    QTest::newRow("Card Detail: first status") << int(GridView::tvListCardDetails) << 2 << int(SysSell) << "4" << "Sell";
    // Record 3 has only Wish, so the click leaves both columns empty.
    QTest::newRow("Card Image: clears the only one") << int(GridView::tvListCardPicture) << 3 << int(SysWish) << "" << "";
    // Record 4 has only Sell. Adding Have yields "1,4" and "Have,Sell", with Have first even
    // though it was clicked second.
    QTest::newRow("Card Image: Have before Sell") << int(GridView::tvListCardPicture) << 4 << int(SysHave) << "1,4" << "Have,Sell";
}

void TestCollectionGrid::statusIconClickTogglesOneLink()
{
    QFETCH(int, view);
    QFETCH(int, record);
    QFETCH(int, sysIndex);
    QFETCH(QString, statusAfter);
    QFETCH(QString, namesAfter);
    const GridView v = static_cast<GridView>(view);
    const int id = m_fixture->ids[record];
    const int row = m_tab->findRow(id);
    // Kept to check that the second click restores the exact stored values, NULL included.
    const QVariant statusBefore = m_tab->value(row, QStringLiteral("STATUS_ID"));
    const QVariant namesBefore = m_tab->value(row, QStringLiteral("STATUS_NAME"));
    const int linksBefore = linkCount(*m_db, id);

    m_grid->setView(v);
    showOnScreen(*m_grid);
    QAbstractItemView *w = m_grid->activeViewWidget();
    const QModelIndex cell = m_grid->model()->index(row, m_grid->model()->columnOf(QStringLiteral("STATUS_NAME")));
    // Scrolled into view first, so that the visual rect and the icon point fall inside the
    // viewport.
    w->scrollTo(cell);
    const QRect rect = w->visualRect(cell);
    int captionWidth = 0;
    int cardWidth = 0;
    // Card views lay out statuses using the caption width and the card width; table views pass 0
    // for both.
    if (auto *card = qobject_cast<CardView *>(w)) {
        captionWidth = card->captionWidth();
        cardWidth = card->effectiveCardWidth();
    }
    // SYS_INDEX is one-based and the zone index zero-based, so Wish is looked up as zone sysIndex
    // - 1.
    const QPoint at = iconPoint(v, rect, captionWidth, cardWidth, sysIndex - 1);
    QVERIFY(w->viewport()->rect().contains(at));

    // The pointer over an icon turns into the hand.
    QTest::mouseMove(w->viewport(), at);
    QCOMPARE(w->viewport()->cursor().shape(), Qt::PointingHandCursor);

    QSignalSpy changed(m_grid, &TfrmKalvorCollectionGrid::statusesChanged);
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, at);
    // Exactly one signal, and the link count differs by exactly one, whether the click added or
    // removed a status.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_grid->currentRow(), row);
    QCOMPARE(std::abs(linkCount(*m_db, id) - linksBefore), 1);
    const auto stored = storedStatus(*m_db, id);
    QCOMPARE(m_tab->value(row, QStringLiteral("STATUS_ID")).toString(), statusAfter);
    QCOMPARE(m_tab->value(row, QStringLiteral("STATUS_NAME")).toString(), namesAfter);
    QVERIFY(sameText(m_tab->value(row, QStringLiteral("STATUS_ID")), stored.first));
    QVERIFY(sameText(m_tab->value(row, QStringLiteral("STATUS_NAME")), stored.second));
    // The status columns change as stored values, not as edits. No row is marked changed and no
    // update waits to be applied.
    QVERIFY(!m_tab->isRecordChanged(row));
    QVERIFY(!m_tab->hasPendingChanges());

    // A second click puts the record back as it was.
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(linkCount(*m_db, id), linksBefore);
    QVERIFY(sameText(m_tab->value(row, QStringLiteral("STATUS_ID")), statusBefore));
    QVERIFY(sameText(m_tab->value(row, QStringLiteral("STATUS_NAME")), namesBefore));
    QVERIFY(!m_tab->hasPendingChanges());

    // Shift or Ctrl held, or status editing off: the icons do nothing.
    QTest::mouseClick(w->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    QTest::mouseClick(w->viewport(), Qt::LeftButton, Qt::ShiftModifier, at);
    m_grid->setStatusEdit(false);
    // Moves one pixel off the icon point, so the cursor is worked out again for a new position
    // after status editing was turned off.
    QTest::mouseMove(w->viewport(), at + QPoint(1, 0));
    QVERIFY(w->viewport()->cursor().shape() != Qt::PointingHandCursor);
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(linkCount(*m_db, id), linksBefore);
    QCOMPARE(changed.count(), 2);
}

void TestCollectionGrid::statusClickKeepsOtherEdits()
{
    // An edit the user has not saved stays pending; the status columns join
    // it as stored values, so saving later writes only the edit.
    const int row = m_tab->findRow(m_fixture->ids[0]);
    // An unsaved edit on record 0, which has Have only.
    m_tab->setValue(row, QStringLiteral("SERIES"), QStringLiteral("Edited"));
    QVERIFY(m_grid->toggleStatus(row, SysSell));
    // The record stays changed after the status toggle; Sell is added, giving "1,4".
    QVERIFY(m_tab->isRecordChanged(row));
    QCOMPARE(m_tab->value(row, QStringLiteral("STATUS_ID")).toString(), QStringLiteral("1,4"));
    QStringList errors;
    QVERIFY2(m_tab->applyUpdates(&errors), qPrintable(errors.join(QLatin1Char('\n'))));
    m_tab->commitUpdates();
    // applyUpdates and commitUpdates wrote the SERIES edit. The file holds "1,4" because the
    // toggle itself wrote the link.
    QCOMPARE(storedStatus(*m_db, m_fixture->ids[0]).first.toString(), QStringLiteral("1,4"));
    // The second toggle removes the Sell link again, so the file is back to Have alone.
    QVERIFY(m_grid->toggleStatus(row, SysSell));
    QCOMPARE(m_tab->value(row, QStringLiteral("STATUS_ID")).toString(), QStringLiteral("1"));
    {
        FbTransaction tr(*m_db);
        // Puts the original SERIES back in the file, since the shared file is read by later tests.
        tr.execute(QStringLiteral("UPDATE BAN_COLLECTION SET SERIES = ? WHERE ID = ?"), {QStringLiteral("Série d'or"), m_fixture->ids[0]});
        tr.commit();
    }
    // A row not written yet has no links to change.
    const int added = m_tab->appendRow();
    // A NULL ID marks a row never written to the file; toggleStatus returns false because there
    // are no links to change.
    m_tab->setValue(added, QStringLiteral("ID"), QVariant());
    QVERIFY(!m_grid->toggleStatus(added, SysHave));
}

void TestCollectionGrid::customFieldRenamedStatusDoesNotToggle()
{
    // The second custom field gets the caption "  Status " with surrounding spaces. The header
    // check below expects it trimmed to "Status".
    m_grid->SetCustomFieldName({QString(), QStringLiteral("  Status "), QString()});
    // CUSTOM2 first and visible, the real status column hidden.
    GridLayout layout = m_grid->layout(GridView::tvListDetails);
    for (GridColumnLayout &c : layout) {
        if (c.field == QLatin1String("CUSTOM2")) {
            c.visible = true;
            c.width = 140;
            // With index -1, the check below expects CUSTOM2 at visual position 0 of the table.
            c.index = -1;
        } else if (c.field == QLatin1String("STATUS_NAME")) {
            c.visible = false;
        }
    }
    m_grid->applyLayout(GridView::tvListDetails, layout);
    m_grid->setView(GridView::tvListDetails);
    showOnScreen(*m_grid);
    auto *table = m_grid->tvListDetails();
    const int column = m_grid->model()->columnOf(QStringLiteral("CUSTOM2"));
    QCOMPARE(table->horizontalHeader()->visualIndex(column), 0);
    QCOMPARE(m_grid->model()->headerData(column, Qt::Horizontal).toString(), QStringLiteral("Status"));
    GridLayout cards = m_grid->layout(GridView::tvListCardDetails);
    for (GridColumnLayout &c : cards) {
        if (c.field == QLatin1String("CUSTOM2"))
            c.visible = true;
    }
    m_grid->applyLayout(GridView::tvListCardDetails, cards);
    bool captioned = false;
    for (const CardView::Row &r : m_grid->tvListCardDetails()->rows())
        captioned |= r.column == column && r.caption == QLatin1String("Status");
    QVERIFY(captioned);

    const int row = m_tab->findRow(m_fixture->ids[0]);
    const int links = linkCount(*m_db, m_fixture->ids[0]);
    const QRect cell = table->visualRect(m_grid->model()->index(row, column));
    // Aims where the first status icon would sit in a status cell, but inside the CUSTOM2 cell.
    // statusHitAt must report sysIndex 0 there, meaning no status.
    const QPoint at = iconPoint(GridView::tvListDetails, cell, 0, 0, 0);
    QCOMPARE(m_grid->statusHitAt(GridView::tvListDetails, at).sysIndex, 0);
    QSignalSpy changed(m_grid, &TfrmKalvorCollectionGrid::statusesChanged);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    // No signal and no link change: a column captioned Status is not the status column.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(linkCount(*m_db, m_fixture->ids[0]), links);

    // The double-click names the field, not the caption.
    QSignalSpy doubleClicks(m_grid, &TfrmKalvorCollectionGrid::doubleClicked);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(doubleClicks.count(), 1);
    // Argument 1 of doubleClicked is the field name; argument 0 is the row, as
    // doubleClickNamesTheField checks.
    QCOMPARE(doubleClicks.first().at(1).toString(), QStringLiteral("CUSTOM2"));
}

void TestCollectionGrid::viewSwitchKeepsCurrentRowAndSelection()
{
    showOnScreen(*m_grid);
    // Row 3 becomes current, and the check below expects it selected too. Selecting row 1 adds to
    // it, giving rows 1 and 3.
    m_grid->setCurrentRow(3);
    m_grid->selectionModel()->select(m_grid->model()->index(1, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QList<int> selected = m_grid->selectedRows();
    QCOMPARE(selected, (QList<int>{1, 3}));
    QSignalSpy current(m_grid, &TfrmKalvorCollectionGrid::currentRowChanged);
    // All four views in turn. The shared model and selection mean the current row and selection
    // survive each switch, and no currentRowChanged is emitted.
    for (GridView v : {GridView::tvListCardPicture, GridView::tvListDetails, GridView::tvListCardDetails,
                       GridView::tvListDetailsPicture}) {
        m_grid->setView(v);
        QCOMPARE(m_grid->view(), v);
        QCOMPARE(m_grid->activeViewWidget()->currentIndex().row(), 3);
        QCOMPARE(m_grid->currentRow(), 3);
        QCOMPARE(m_grid->selectedRows(), selected);
    }
    QCOMPARE(current.count(), 0);

    // A reload keeps the current record by its ID.
    const int id = m_grid->model()->recordId(3);
    // Reloads the same records in reverse order between beginLoad and endLoad. The record at row 3
    // of six moves to row 6 - 1 - 3 = 2, and the current row must follow it there.
    m_grid->beginLoad();
    FbTransaction tr(*m_db, FbTransaction::Mode::ReadOnly);
    QVector<int> reversed(m_fixture->ids.rbegin(), m_fixture->ids.rend());
    m_tab->load(ReadRowsForIds(tr, reversed));
    tr.commit();
    m_grid->endLoad();
    QCOMPARE(m_grid->model()->recordId(m_grid->currentRow()), id);
}

void TestCollectionGrid::typingSearchesTheFocusedColumn()
{
    m_grid->setView(GridView::tvListDetails);
    showOnScreen(*m_grid);
    auto *table = m_grid->tvListDetails();
    table->setFocus();
    table->setCurrentIndex(m_grid->model()->index(0, m_grid->model()->columnOf(QStringLiteral("NAME"))));
    // "Harbour Bridge" is the only name starting with those letters. Typed in lower case, it is
    // still found.
    QTest::keyClicks(table, QStringLiteral("har"));
    QCOMPARE(m_grid->model()->index(m_grid->currentRow(), 0).siblingAtColumn(m_grid->model()->columnOf(QStringLiteral("NAME"))).data().toString(),
             QStringLiteral("Harbour Bridge"));
    QVERIFY(!m_tab->hasPendingChanges()); // typing outside grid edit mode edits nothing
}

void TestCollectionGrid::gridEditModeUsesTheEditDelegate()
{
    // A plain delegate is enough to get a QLineEdit editor for text cells.
    QStyledItemDelegate editors;
    m_grid->setEditDelegate(&editors);
    m_grid->setView(GridView::tvListDetails);
    showOnScreen(*m_grid);
    auto *table = m_grid->tvListDetails();
    const QModelIndex name = m_grid->model()->index(2, m_grid->model()->columnOf(QStringLiteral("NAME")));
    const QModelIndex status = name.siblingAtColumn(m_grid->model()->columnOf(QStringLiteral("STATUS_NAME")));
    table->setCurrentIndex(name);
    QVERIFY(!table->isPersistentEditorOpen(name));
    // Outside grid edit mode, edit() must not open an editor.
    table->edit(name);
    QVERIFY(!table->findChild<QLineEdit *>()); // browsing: no editor

    m_grid->setGridEditMode(true);
    table->edit(name);
    auto *editor = table->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("Renamed"));
    QTest::keyClick(editor, Qt::Key_Return);
    // QTRY_COMPARE polls until the value arrives or its timeout runs out.
    QTRY_COMPARE(m_tab->value(2, QStringLiteral("NAME")).toString(), QStringLiteral("Renamed")); // committed on a queued call
    QVERIFY(m_tab->isRecordChanged(2));
    QVERIFY(!(m_grid->model()->flags(status) & Qt::ItemIsEditable)); // computed, never typed into

    m_grid->setGridEditMode(false);
    QVERIFY(!(m_grid->model()->flags(name) & Qt::ItemIsEditable));
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Drops the unsaved rename, so nothing reaches the shared file.
    m_tab->cancelUpdates();

    // A card's rows are edited in place the same way.
    m_grid->setView(GridView::tvListCardDetails);
    CardView *cards = m_grid->tvListCardDetails();
    const QModelIndex series = m_grid->model()->index(1, m_grid->model()->columnOf(QStringLiteral("SERIES")));
    m_grid->setGridEditMode(true);
    cards->edit(series);
    auto *cardEditor = cards->findChild<QLineEdit *>();
    QVERIFY(cardEditor);
    // The card editor must sit over the card row it edits.
    QVERIFY(cards->visualRect(series).contains(cardEditor->geometry().center()));
    cardEditor->setText(QStringLiteral("New Series"));
    // Turning the mode off commits the open editor rather than dropping its text.
    m_grid->setGridEditMode(false); // ending the mode keeps what was typed
    QCOMPARE(m_tab->value(1, QStringLiteral("SERIES")).toString(), QStringLiteral("New Series"));
    m_tab->cancelUpdates();
}

void TestCollectionGrid::editorSignalsReachOnlyTheirView_data()
{
    QTest::addColumn<int>("view");
    // One row per view, named by the view's caption.
    for (int v = 0; v < GridViewCount; ++v)
        QTest::newRow(qPrintable(GridViewCaption(static_cast<GridView>(v)))) << v;
}

// The one edit delegate serves all four views. An editor made of several
// widgets (Country with its "…") commits itself through that delegate; the
// commit must reach the view that holds the editor and no other, which
// would say the editor does not belong to it.
void TestCollectionGrid::editorSignalsReachOnlyTheirView()
{
    QFETCH(int, view);
    // Any warning matching this text fails the test, which catches a commit delivered to a view
    // that does not own the editor.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to this view")));
    QStyledItemDelegate editors;
    m_grid->setEditDelegate(&editors);
    m_grid->setView(static_cast<GridView>(view));
    showOnScreen(*m_grid);
    m_grid->setGridEditMode(true);
    QAbstractItemView *w = m_grid->activeViewWidget();
    const QModelIndex series = m_grid->model()->index(1, m_grid->model()->columnOf(QStringLiteral("SERIES")));
    w->edit(series);
    auto *editor = w->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("Series by a composite editor"));
    // Emitted straight from the shared delegate, as an editor made of several widgets would,
    // instead of through the view's own key handling.
    emit editors.commitData(editor);
    emit editors.closeEditor(editor, QAbstractItemDelegate::NoHint);
    QCOMPARE(m_tab->value(1, QStringLiteral("SERIES")).toString(), QStringLiteral("Series by a composite editor"));
    // The editor may be deleted or only hidden once closed; either passes.
    QTRY_VERIFY(!w->findChild<QLineEdit *>() || !w->findChild<QLineEdit *>()->isVisible());
    m_grid->setGridEditMode(false);
    // The delegate is a local, so the grid lets go of it before the delegate is destroyed at the
    // end of the test.
    m_grid->setEditDelegate(nullptr);
    m_tab->cancelUpdates();
}

void TestCollectionGrid::doubleClickNamesTheField_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("field");
    QTest::newRow("Detail: a name cell") << int(GridView::tvListDetails) << "NAME";
    QTest::newRow("Detail and Image: the front picture") << int(GridView::tvListDetailsPicture) << "IMAGE_FRONT_SMALL";
    QTest::newRow("Card Detail: the back picture") << int(GridView::tvListCardDetails) << "IMAGE_BACK_SMALL";
    // On a picture card, the title cell reports the NAME_YEAR field.
    QTest::newRow("Card Image: the title") << int(GridView::tvListCardPicture) << "NAME_YEAR";
}

void TestCollectionGrid::doubleClickNamesTheField()
{
    QFETCH(int, view);
    QFETCH(QString, field);
    m_grid->setView(static_cast<GridView>(view));
    showOnScreen(*m_grid);
    QAbstractItemView *w = m_grid->activeViewWidget();
    const QRect cell = w->visualRect(m_grid->model()->index(2, m_grid->model()->columnOf(field)));
    QSignalSpy doubleClicks(m_grid, &TfrmKalvorCollectionGrid::doubleClicked);
    // Double-clicks the middle of row 2's cell. The signal carries that row and the field shown
    // there.
    QTest::mouseDClick(w->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(doubleClicks.count(), 1);
    QCOMPARE(doubleClicks.first().at(0).toInt(), 2);
    QCOMPARE(doubleClicks.first().at(1).toString(), field);
    // With Ctrl held nothing is reported.
    QTest::mouseDClick(w->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
    QCOMPARE(doubleClicks.count(), 1);
}

void TestCollectionGrid::layoutsRoundTripThroughFiles()
{
    // Called with 1 here, the default layout file exists afterwards.
    QVERIFY(m_grid->MngGridLayouts(1));
    QVERIFY(QFile::exists(m_userFolder + QStringLiteral("/GridDefault.ini")));
    showOnScreen(*m_grid);

    // The user's changes: a column moved and resized in the table, a row
    // hidden and one shown on a card.
    auto *table = m_grid->tvListDetails();
    const int series = m_grid->model()->columnOf(QStringLiteral("SERIES"));
    const int name = m_grid->model()->columnOf(QStringLiteral("NAME"));
    // Mimics a user who drags SERIES to the front, widens it to 222 and hides NAME.
    table->horizontalHeader()->moveSection(table->horizontalHeader()->visualIndex(series), 0);
    table->setColumnWidth(series, 222);
    table->setColumnHidden(name, true);
    GridLayout cards = m_grid->layout(GridView::tvListCardDetails);
    for (GridColumnLayout &c : cards) {
        if (c.field == QLatin1String("COU_ID"))
            c.visible = false;
        if (c.field == QLatin1String("CUSTOM1"))
            c.visible = true;
    }
    m_grid->applyLayout(GridView::tvListCardDetails, cards);
    const GridLayout details = m_grid->layout(GridView::tvListDetails);
    cards = m_grid->layout(GridView::tvListCardDetails);
    // With 0 the layouts are written, and a second grid built on the same files and data set reads
    // them back with 1.
    QVERIFY(m_grid->MngGridLayouts(0));

    TfrmKalvorCollectionGrid again;
    again.setLayoutFiles(m_userFolder + QStringLiteral("/GridDefault.ini"), m_userFolder + QStringLiteral("/GridCustom.ini"));
    again.setDataSet(m_tab);
    QVERIFY(again.MngGridLayouts(1));
    // Turns a layout into strings of field, visibility and width, in display order. Width counts
    // only for visible columns, so a hidden column's stale width cannot make two equal layouts
    // differ.
    const auto fields = [](const GridLayout &l) {
        QStringList out;
        for (const GridColumnLayout &c : OrderedLayout(l))
            out << QStringLiteral("%1:%2:%3").arg(c.field).arg(c.visible).arg(c.visible ? c.width : 0);
        return out;
    };
    QCOMPARE(fields(again.layout(GridView::tvListDetails)), fields(details));
    QCOMPARE(fields(again.layout(GridView::tvListCardDetails)), fields(cards));
    QCOMPARE(again.tvListDetails()->horizontalHeader()->visualIndex(series), 0);
    QCOMPARE(again.tvListDetails()->columnWidth(series), 222);
    QVERIFY(again.tvListDetails()->isColumnHidden(name));
    QStringList rowFields;
    for (const CardView::Row &r : again.tvListCardDetails()->rows())
        rowFields << again.model()->fieldOf(r.column);
    QVERIFY(!rowFields.contains(QStringLiteral("COU_ID")));
    QVERIFY(rowFields.contains(QStringLiteral("CUSTOM1")));

    // "Restore Defaults" brings the active view back to its design.
    again.setView(GridView::tvListDetails);
    // With 2, only the active view goes back to its designed layout; the card details layout stays
    // as saved.
    QVERIFY(again.MngGridLayouts(2));
    QCOMPARE(fields(again.layout(GridView::tvListDetails)), fields(DesignedGridLayout(GridView::tvListDetails)));
    QCOMPARE(fields(again.layout(GridView::tvListCardDetails)), fields(cards)); // the other views stay
}

void TestCollectionGrid::columnCustomizationShowsAndMoves()
{
    m_grid->setView(GridView::tvListDetails);
    showOnScreen(*m_grid);
    m_grid->setColumnCustomizationVisible(true);
    QVERIFY(m_grid->columnCustomizationVisible());
    // Each list item carries its field name in UserRole, its caption as text.
    auto *list = m_grid->columnCustomizationDialog()->findChild<QListWidget *>(QStringLiteral("lstColumns"));
    QVERIFY(list);
    QStringList offered;
    for (int i = 0; i < list->count(); ++i)
        offered << list->item(i)->data(Qt::UserRole).toString();
    QVERIFY(!offered.contains(QStringLiteral("ID")));
    QVERIFY(!offered.contains(QStringLiteral("STATUS_ID")));
    QVERIFY(!offered.contains(QStringLiteral("WORLD_PAPER_MONEY_NUMBER_K")));
    // ID, STATUS_ID and WORLD_PAPER_MONEY_NUMBER_K are not offered. INDEX_AUTO_SHOW heads the
    // list.
    QCOMPARE(offered.first(), QStringLiteral("INDEX_AUTO_SHOW"));

    // Show "Custom Index" and move it to the top.
    const int at = int(offered.indexOf(QStringLiteral("INDEX_CUSTOM")));
    list->item(at)->setCheckState(Qt::Checked);
    list->setCurrentRow(at);
    auto *up = m_grid->columnCustomizationDialog()->findChild<QPushButton *>(QStringLiteral("btnMoveUp"));
    // Clicked once per place above it, so INDEX_CUSTOM ends at the top of the list. Its table
    // column should then sit just before INDEX_AUTO_SHOW.
    for (int i = 0; i < at; ++i)
        up->click();
    auto *table = m_grid->tvListDetails();
    const int column = m_grid->model()->columnOf(QStringLiteral("INDEX_CUSTOM"));
    QVERIFY(!table->isColumnHidden(column));
    QCOMPARE(table->horizontalHeader()->visualIndex(column), table->horizontalHeader()->visualIndex(
                                                                   m_grid->model()->columnOf(QStringLiteral("INDEX_AUTO_SHOW"))) - 1);
    // Switching the view shows that view's fields; on cards the title is not offered.
    m_grid->setView(GridView::tvListCardPicture);
    // Matched by caption: on picture cards the title "Name & Year" is absent while "Record
    // Modified" is offered.
    QVERIFY(list->findItems(QStringLiteral("Name & Year"), Qt::MatchExactly).isEmpty());
    QVERIFY(!list->findItems(QStringLiteral("Record Modified"), Qt::MatchExactly).isEmpty());
    m_grid->setColumnCustomizationVisible(false);
    QVERIFY(!m_grid->columnCustomizationVisible());

    // With the indicator on, its corner opens the customization too.
    m_grid->setView(GridView::tvListDetails);
    m_grid->setShowIndicator(GridView::tvListDetails, true);
    auto *corner = table->findChild<QAbstractButton *>(QStringLiteral("btnQuickCustomization"));
    QVERIFY(corner && corner->isVisible());
    corner->click();
    QVERIFY(m_grid->columnCustomizationVisible());
    // Clicking the corner must not select every row as well.
    QVERIFY(m_grid->selectedRows().size() < m_tab->rowCount());
}

void TestCollectionGrid::pageSettingsRoundTrip()
{
    TCollectionPageSettings in;
    in.view = int(GridView::tvListCardDetails);
    // Sizes and quality are set to values other than what the checks below could get by chance.
    // Quality 0 is expected to press the low-quality button.
    in.picture1Size = PictureSizeLarge;
    in.picture2Size = PictureSizeMedium;
    in.picture3Size = PictureSizeLarge;
    in.pictureQuality = 0;
    // The checks pair index 0 with tvListDetails and index 3 with tvListCardPicture; index 1 is
    // the indicator of the details-with-picture view.
    in.showGridLines[0] = false;
    in.showGridLines[3] = false;
    in.showIndicator[1] = true;
    in.card2AutoWidth = true;
    m_grid->MngPageSettings(1, in);
    QCOMPARE(m_grid->view(), GridView::tvListCardDetails);
    // After MngPageSettings(1, in), row height and picture column width must follow the chosen
    // picture sizes.
    QCOMPARE(m_grid->tvListDetailsPicture()->rowHeight(0), 90);
    QCOMPARE(m_grid->tvListDetailsPicture()->columnWidth(m_grid->model()->frontPictureColumn()), 190);
    QVERIFY(!m_grid->tvListDetails()->showGrid());
    QVERIFY(!m_grid->tvListCardPicture()->borderVisible());
    QVERIFY(m_grid->tvListCardPicture()->autoWidth());
    QCOMPARE(m_grid->tvListCardPicture()->cardWidth(), 190);
    // The toolbar state is expected to mirror the settings: Medium pressed for picture size, low
    // quality pressed.
    const GridViewButtons buttons = m_grid->viewButtons();
    QCOMPARE(buttons.pictureSizeDown, int(PictureSizeMedium));
    QVERIFY(buttons.lowQualityDown && !buttons.highQualityDown);

    TCollectionPageSettings out;
    // Preset before reading, to show that MngPageSettings(0, ...) writes only the grid's own
    // fields.
    out.sortFields = {QStringLiteral("SERIES")}; // not the grid's: left alone
    m_grid->MngPageSettings(0, out);
    QCOMPARE(out.view, in.view);
    QCOMPARE(out.picture1Size, in.picture1Size);
    QCOMPARE(out.picture2Size, in.picture2Size);
    QCOMPARE(out.picture3Size, in.picture3Size);
    QCOMPARE(out.pictureQuality, 0);
    for (int i = 0; i < GridViewCount; ++i)
        QCOMPARE(out.showGridLines[i], in.showGridLines[i]);
    QCOMPARE(out.showIndicator[1], true);
    QCOMPARE(out.card2AutoWidth, true);
    QCOMPARE(out.sortFields, QStringList{QStringLiteral("SERIES")});
}

void TestCollectionGrid::viewsRenderOffscreen_data()
{
    QTest::addColumn<int>("view");
    // One plain row per view, plus option rows for the details and card details views.
    QTest::addColumn<bool>("options"); // indicator on, lines off, auto width
    for (int i = 0; i < GridViewCount; ++i)
        QTest::newRow(qPrintable(GridViewName(static_cast<GridView>(i)))) << i << false;
    QTest::newRow("tvListDetails options") << int(GridView::tvListDetails) << true;
    QTest::newRow("tvListCardDetails options") << int(GridView::tvListCardDetails) << true;
}

void TestCollectionGrid::viewsRenderOffscreen()
{
    QFETCH(int, view);
    QFETCH(bool, options);
    const GridView v = static_cast<GridView>(view);
    if (options) {
        m_grid->setShowIndicator(v, true);
        m_grid->setShowGridLines(v, false);
        m_grid->setAutoWidth(v, true);
    }
    CollectionPictureCache cache;
    // A cache over the test file; the grid takes pictures from it for the visible rows.
    cache.setDatabase(m_fixture->file, {});
    m_grid->setPictureSource(&cache);
    m_grid->setView(v);
    m_grid->setCurrentRow(1);
    showOnScreen(*m_grid);
    // The plain details view shows no pictures, so only the other views wait, for up to 10
    // seconds, until row 0's front picture is loaded.
    if (v != GridView::tvListDetails) {
        // The visible rows' pictures arrive from the cache's worker.
        QSignalSpy ready(&cache, &CollectionPictureCache::picturesReady);
        QVERIFY(QTest::qWaitFor([&] {
            return !m_grid->model()->index(0, m_grid->model()->frontPictureColumn()).data(CollectionGridModel::PictureRole).isNull();
        }, 10000));
    }
    // Lets pending paints and picture updates run before the grab.
    QApplication::processEvents();
    const QImage shot = m_grid->grab().toImage();
    // The grab is in device pixels, so the widget size is scaled by the ratio to compare.
    QCOMPARE(shot.size(), m_grid->size() * shot.devicePixelRatio());
    // Pictures of the views for a look at them, when a folder is named.
    const QString folder = qEnvironmentVariable("KALVOR_SHOTS_DIR");
    if (!folder.isEmpty())
        shot.save(QDir(folder).filePath(QStringLiteral("grid_%1%2.png").arg(GridViewName(v), options ? QStringLiteral("_options") : QString())));
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    // Sampled every third pixel. More than 20 distinct colours means the views and pictures were
    // drawn, not a blank or single-colour window.
    QVERIFY(colours.size() > 20);
    // The cache is local and dies at the end of the test, while the grid lives on until cleanup,
    // so the grid drops it first.
    m_grid->setPictureSource(nullptr);
}

// Builds the application object QtTest needs for widgets and runs every slot. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestCollectionGrid)
#include "tst_collectiongrid.moc"
