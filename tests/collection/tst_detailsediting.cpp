/*
 * Qt Test cases that drive the Collection page's in-place editing of its details grid and its
 * status panel against a real database file, then read the stored rows back with SQL. DetailsScene
 * builds the page over three inserted records and waits until the details panel follows the chosen
 * row. doubleClick opens an editor on one details row, and typeAndEnter types into it and commits
 * it. Each case then compares the page's edit-mode flags, the main data set and the database
 * columns. The order matters: a scene must be open, and its details must show the record, before
 * any double-click is made.
 */
#include "CollectionPageScene.h"
#include "EditorDriver.h"
#include "ModalDialog.h"

#include "collection/CollectionDetailsEditing.h"
#include "collection/CollectionGridEditors.h"
#include "collection/CollectionGridModel.h"
#include "collection/CollectionStatusPanel.h"
#include "collection/FormKalvorCollection.h"
#include "collection/FormKalvorCollectionDetails.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/KalvorDataBaseManagment.h"
#include "editing/FormKalvorCollectionAddSingle.h"
#include "lists/FormKalvorListCountry.h"
#include "lists/FormKalvorListStatus.h"
#include "lists/FormKalvorMultiSelectStatus.h"
#include "platform/data/CachedDataSet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

// A file with three records and the Collection page showing them, the
// details panel on its "Details" tab.
struct DetailsScene : CollectionPageScene
{
    // Alpha has series, first year, denomination and unique number 777; Beta shares its series;
    // Gamma has only name and country. Because of the && short-circuit, showRow is not reached
    // when the base open fails.
    bool open(const QString &name)
    {
        return CollectionPageScene::open(
                   name, {QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, COU_ID, COU_NAME, SERIES, FIRST_ISSUED_YEAR, DENOMINATION, "
                                         "DENOMINATION_SORT, UNIQUE_NUMBER) VALUES ('Alpha', 1, 'A', 'Old Series', 1990, '5', 5, 777)"),
                          QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, COU_ID, COU_NAME, SERIES, DENOMINATION, DENOMINATION_SORT) "
                                         "VALUES ('Beta', 1, 'A', 'Old Series', '10', 10)"),
                          QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, COU_ID, COU_NAME) VALUES ('Gamma', 1, 'A')")})
               && showRow(0);
    }

    // Gets its result by polling: true once the details panel reports the ID of the data-set row
    // just made current, false after 5000 ms.
    bool showRow(int row)
    {
        page->grid()->setCurrentRow(row);
        // The ID is read from the main data set at the same row index that was given to the grid.
        const qint64 id = page->mainDataSet().value(row, QStringLiteral("ID")).toLongLong();
        return QTest::qWaitFor([&] { return page->detailsRight()->recordId() == id; }, 5000);
    }

    // Double-clicks the row of the details grid; the editor that opened, or null.
    QWidget *doubleClick(const QString &field)
    {
        // A field without a row in the details panel yields null, and no click is sent.
        QWidget *row = page->detailsRight()->rowWidget(field);
        if (!row)
            return nullptr;
        // The click lands 4 pixels inside the row widget's top-left corner.
        QTest::mouseDClick(row, Qt::LeftButton, {}, QPoint(4, 4));
        CollectionDetailsEditing *editing = page->detailsEditing();
        // Null unless editing started and is on this very field, so a null result proves that a
        // row refused to open an editor.
        return editing->isEditing() && editing->field() == field ? editing->editor() : nullptr;
    }
};

// The text box of a details editor (a plain box, or the text of a list).
QLineEdit *textBoxOf(QWidget *editor)
{
    // Tried in order: the editor itself as a line edit, then the combo's own line edit, then the
    // first QLineEdit child of a composite editor; a null editor yields null.
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        return edit;
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        return combo->lineEdit();
    return editor ? editor->findChild<QLineEdit *>() : nullptr;
}

// Returns false without sending any key when no text box is found; otherwise the old text is
// cleared, the new text entered, and Return commits the edit.
bool typeAndEnter(QWidget *editor, const QString &text)
{
    QLineEdit *box = textBoxOf(editor);
    if (!box)
        return false;
    // Select-all followed by Delete empties the box, so the typed text replaces the old value
    // instead of adding to it.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    // Keys for plain letters; the rest as an input method would give them.
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
    // For example, "1,000" is sent as key clicks, while "Série nouvelle" holds é (above 127) and
    // is inserted as one piece of text.
    if (plain)
        QTest::keyClicks(box, text);
    else
        box->insert(text);
    // Return asks the details editor to write the value.
    QTest::keyClick(box, Qt::Key_Return);
    return true;
}

} // namespace

// The details grid of the Collection page edited in place, and its status
// group, on a real file.
class TestDetailsEditing : public QObject
{
    Q_OBJECT
private slots:
    void editedRowIsWritten_data();
    void editedRowIsWritten();
    void programNumbersAreNeverEdited();
    void refusedValueStaysInItsEditor();
    void editorFollowsChangesMadeElsewhere();
    void listDropsDownAtOnce_data();
    void listDropsDownAtOnce();
    void countryRenameReachesThePage_data();
    void countryRenameReachesThePage();
    void notesAreEditedOnSeveralLines_data();
    void notesAreEditedOnSeveralLines();
    void statusTicksReachTheChosenRecords_data();
    void statusTicksReachTheChosenRecords();
    void statusPanelActionsAndEditStatus();
};

void TestDetailsEditing::editedRowIsWritten_data()
{
    // Each row names the edited field, the text typed, a column read back from BAN_COLLECTION, its
    // expected stored value, and whether the catalogue edit stamp must be non-null afterwards.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("column");  // a column checked afterwards
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("catalogueEdit"); // RECORD_LAST_COLNECT_DATA_EDIT set

    // The typed "o'brien's note" is expected in NAME_SORT with its first letter raised: "O'brien's
    // note".
    QTest::newRow("name capitalised, sort name") << "NAME" << "o'brien's note" << "NAME_SORT" << QVariant(QStringLiteral("O'brien's note")) << true;
    // The denomination text "1,000" is expected as the number 1000.0 in DENOMINATION_SORT,
    // compared as a double.
    QTest::newRow("denomination sort") << "DENOMINATION" << "1,000" << "DENOMINATION_SORT" << QVariant(1000.0) << true;
    // "P-12345678901" carries eleven digits; the expected key column value is -1.
    QTest::newRow("long catalogue number gives -1") << "WORLD_PAPER_MONEY_NUMBER" << "P-12345678901" << "WORLD_PAPER_MONEY_NUMBER_K"
                                                    << QVariant(-1) << true;
    // Only the digits are expected in the key: "P-123a" gives 123.
    QTest::newRow("catalogue number digits") << "WORLD_PAPER_MONEY_NUMBER" << "P-123a" << "WORLD_PAPER_MONEY_NUMBER_K" << QVariant(123) << true;
    QTest::newRow("mintage is catalogue data") << "MINTAGE" << "5000" << "MINTAGE" << QVariant(5000) << true;
    // CUSTOM1 is the only row here whose edit must leave RECORD_LAST_COLNECT_DATA_EDIT null.
    QTest::newRow("custom 1 is not") << "CUSTOM1" << "Grade VF" << "CUSTOM1" << QVariant(QStringLiteral("Grade VF")) << false;
    QTest::newRow("last year") << "LAST_ISSUED_YEAR" << "1995" << "LAST_ISSUED_YEAR" << QVariant(1995) << true;
    // The accented text is expected unchanged in SERIES_SORT.
    QTest::newRow("series, accents") << "SERIES" << "Série nouvelle" << "SERIES_SORT" << QVariant(QStringLiteral("Série nouvelle")) << true;
}

void TestDetailsEditing::editedRowIsWritten()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, column);
    QFETCH(QVariant, expected);
    QFETCH(bool, catalogueEdit);

    // open() has shown row 0, Alpha, so the edits below land on Alpha.
    DetailsScene s;
    QVERIFY(s.open(QStringLiteral("edit.fdb")));
    const qint64 id = s.idOf(QStringLiteral("Alpha"));
    // The series cards below are shown before the edit.
    TfrmKalvorCollectionDetailsBottom *bottom = s.page->detailsBottom();
    // Unfolding the bottom panel and waiting for "Alpha" on its linked-series tab ensures that the
    // later check on the cards sees a fresh read, not the first load.
    bottom->setFolded(false);
    bottom->pageControl()->setCurrentIndex(TfrmKalvorCollectionDetailsBottom::TabLinkedSeries);
    QTRY_COMPARE(bottom->linkedLabelTexts().value(0), QStringLiteral("Alpha"));
    // The editor must exist, and the page must be in details edit mode, before typing starts.
    QWidget *editor = s.doubleClick(field);
    QVERIFY2(editor, "the row did not open an editor");
    QVERIFY(s.page->detailsEditMode());
    QVERIFY(typeAndEnter(editor, typed));
    // Both flags are polled because the write finishes after the Return key, not inside it.
    QTRY_VERIFY(!s.page->detailsEditMode());
    QTRY_VERIFY(!s.page->detailsEditing()->isEditing());

    // The column name comes from the data table and is spliced into the SQL; the ID is bound as a
    // parameter.
    const QVariant stored = s.scalar(QStringLiteral("SELECT %1 FROM BAN_COLLECTION WHERE ID = ?").arg(column), {id});
    // The comparison follows the expected type: 1000.0 as a double, integers such as -1, 123, 5000
    // or 1995 through toLongLong, anything else as a string.
    if (expected.typeId() == QMetaType::Double)
        QCOMPARE(stored.toDouble(), expected.toDouble());
    else if (expected.typeId() == QMetaType::Int)
        QCOMPARE(stored.toLongLong(), expected.toLongLong());
    else
        QCOMPARE(stored.toString(), expected.toString());
    // Every edit stamps today's date into RECORD_LAST_EDIT.
    QCOMPARE(s.scalar(QStringLiteral("SELECT RECORD_LAST_EDIT FROM BAN_COLLECTION WHERE ID = ?"), {id}).toDate(), QDate::currentDate());
    // The catalogue stamp is checked against the data row's flag, so CUSTOM1 must leave it null
    // and the other fields must set it.
    QCOMPARE(!s.scalar(QStringLiteral("SELECT RECORD_LAST_COLNECT_DATA_EDIT FROM BAN_COLLECTION WHERE ID = ?"), {id}).isNull(), catalogueEdit);
    // No pending changes means that the value reached the file and was not left cached in the data
    // set.
    QVERIFY(!s.page->mainDataSet().hasPendingChanges());
    // The details show what was written once they follow again.
    if (field != QLatin1String("MINTAGE"))
        QTRY_VERIFY(s.page->detailsRight()->detailsValue(field).compare(typed, Qt::CaseInsensitive) == 0);
    // The series cards are read again, not kept for the same series.
    if (field == QLatin1String("NAME"))
        QTRY_COMPARE(bottom->linkedLabelTexts().value(0), QStringLiteral("O'brien's note"));
}

void TestDetailsEditing::programNumbersAreNeverEdited()
{
    DetailsScene s;
    QVERIFY(s.open(QStringLiteral("numbers.fdb")));
    // Both fields must refuse a double-click, stay out of edit mode and report canEdit false.
    for (const char *field : {"INDEX_AUTO_SHOW", "UNIQUE_NUMBER"}) {
        QVERIFY(!s.doubleClick(QLatin1String(field)));
        QVERIFY(!s.page->detailsEditMode());
        QVERIFY(!s.page->detailsEditing()->canEdit(QLatin1String(field)));
    }
    // INDEX_CUSTOM stays editable, so the refusal is limited to the named fields rather than
    // applied to every number row.
    QVERIFY(s.page->detailsEditing()->canEdit(QStringLiteral("INDEX_CUSTOM")));
}

void TestDetailsEditing::refusedValueStaysInItsEditor()
{
    DetailsScene s;
    QVERIFY(s.open(QStringLiteral("refused.fdb")));
    // The exception and the trigger make the database reject any update that sets NAME to
    // 'Refused', so the failure comes from the write itself.
    s.exec(QStringLiteral("CREATE EXCEPTION E_REFUSED 'name refused'"));
    s.exec(QStringLiteral("CREATE TRIGGER T_REFUSE FOR BAN_COLLECTION BEFORE UPDATE AS BEGIN "
                          "IF (NEW.NAME = 'Refused') THEN EXCEPTION E_REFUSED; END"));
    const qint64 alpha = s.idOf(QStringLiteral("Alpha"));

    // Refused: told why, and the editor stays on the record with the text.
    QWidget *editor = s.doubleClick(QStringLiteral("NAME"));
    QVERIFY(editor);
    QVERIFY(typeAndEnter(editor, QStringLiteral("Refused")));
    // The message must carry both the trigger's text and the page's own prefix.
    QTRY_VERIFY(s.ui.lastMessage().contains(QLatin1String("name refused")));
    QVERIFY(s.ui.lastMessage().contains(QLatin1String("Error at Applying Data.")));
    QVERIFY(s.page->detailsEditMode());
    // The editor pointer is fetched again instead of reusing the one from before the failed save.
    editor = s.page->detailsEditing()->editor();
    QVERIFY(editor);
    QCOMPARE(textBoxOf(editor)->text(), QStringLiteral("Refused"));
    QCOMPARE(s.page->currentRecordId(), alpha);
    // The file still holds "Alpha", so nothing of the refused value was written.
    QCOMPARE(s.scalar(QStringLiteral("SELECT NAME FROM BAN_COLLECTION WHERE ID = ?"), {alpha}).toString(), QStringLiteral("Alpha"));

    // Leaving for another record tries again; refused again, the page comes
    // back to the record and its editor.
    s.ui.messages.clear();
    // Moving focus to the grid, committing, then emitting postDue by hand reproduces the deferred
    // save that leaving the record would start, without waiting for it.
    s.page->grid()->setFocus();
    s.page->detailsEditing()->commit();
    emit s.page->detailsEditing()->postDue();
    // Exactly one new message is expected, and the editor must be back with "Refused" in it.
    QTRY_COMPARE(s.ui.messages.size(), 1);
    QVERIFY(s.page->detailsEditing()->isEditing());
    QCOMPARE(textBoxOf(s.page->detailsEditing()->editor())->text(), QStringLiteral("Refused"));

    // Esc drops it: the list shows the stored name again, nothing pending.
    QTest::keyClick(textBoxOf(s.page->detailsEditing()->editor()), Qt::Key_Escape);
    QTRY_VERIFY(!s.page->detailsEditMode());
    QVERIFY(!s.page->mainDataSet().hasPendingChanges());
    // The data set's cached NAME for Alpha is back to the stored value.
    QCOMPARE(s.page->mainDataSet().value(s.page->mainDataSet().findRow(alpha), QStringLiteral("NAME")).toString(), QStringLiteral("Alpha"));

    // Corrected, it goes through; and a way out of the page with a refused
    // value asks whether to drop it.
    editor = s.doubleClick(QStringLiteral("NAME"));
    // A value the trigger accepts is written; the poll waits for it to reach the file.
    QVERIFY(typeAndEnter(editor, QStringLiteral("Accepted")));
    QTRY_COMPARE(s.scalar(QStringLiteral("SELECT NAME FROM BAN_COLLECTION WHERE ID = ?"), {alpha}).toString(), QStringLiteral("Accepted"));
    editor = s.doubleClick(QStringLiteral("NAME"));
    QLineEdit *box = textBoxOf(editor);
    box->selectAll();
    // No Return here: the refused text is left typed but not committed when the page is asked to
    // close.
    QTest::keyClicks(box, QStringLiteral("Refused"));
    // The canned answer "n" refuses to drop the value, so AllowClose must return false and the
    // text must remain.
    s.ui.answers = QStringLiteral("n");
    QVERIFY(!s.page->AllowClose());
    QCOMPARE(textBoxOf(s.page->detailsEditing()->editor())->text(), QStringLiteral("Refused"));
    // With "y" the value is dropped, the page may close, nothing is pending, and the file keeps
    // "Accepted".
    s.ui.answers = QStringLiteral("y");
    QVERIFY(s.page->AllowClose());
    QVERIFY(!s.page->mainDataSet().hasPendingChanges());
    QCOMPARE(s.scalar(QStringLiteral("SELECT NAME FROM BAN_COLLECTION WHERE ID = ?"), {alpha}).toString(), QStringLiteral("Accepted"));
}

void TestDetailsEditing::editorFollowsChangesMadeElsewhere()
{
    DetailsScene s;
    QVERIFY(s.open(QStringLiteral("elsewhere.fdb")));
    TfrmKalvorCollectionDetailsBottom *bottom = s.page->detailsBottom();
    // The linked-series cards are shown and loaded first, so that a later change can be seen in
    // them.
    bottom->setFolded(false);
    bottom->pageControl()->setCurrentIndex(TfrmKalvorCollectionDetailsBottom::TabLinkedSeries);
    QTRY_COMPARE(bottom->linkedLabelTexts().value(0), QStringLiteral("Alpha"));

    // The editor's series list, read once it is reached for; left unsaved.
    RunInEditor(*s.page, TfrmKalvorCollection::EditorMode::Edit, [&](TfrmKalvorCollectionAddSingle &editor) {
        editor.cbSeries->setFocus();
        // The list fills only after focus reaches the combo, so the lookup is polled.
        QTRY_VERIFY(editor.cbSeries->findText(QStringLiteral("Old Series")) >= 0);
        QCOMPARE(editor.cbSeries->findText(QStringLiteral("Fresh Series")), -1);
    });

    // A series typed into the details grid is offered by the editor next time.
    QWidget *editor = s.doubleClick(QStringLiteral("SERIES"));
    QVERIFY(typeAndEnter(editor, QStringLiteral("Fresh Series")));
    QTRY_COMPARE(s.scalar(QStringLiteral("SELECT SERIES FROM BAN_COLLECTION WHERE NAME = 'Alpha'")).toString(), QStringLiteral("Fresh Series"));
    // After the series change the first card still reads "Alpha".
    QTRY_COMPARE(bottom->linkedLabelTexts().value(0), QStringLiteral("Alpha"));
    RunInEditor(*s.page, TfrmKalvorCollection::EditorMode::Edit, [&](TfrmKalvorCollectionAddSingle &editor) {
        // The reopened editor shows the series just written and, once focused, offers it in its
        // list.
        QCOMPARE(editor.cbSeries->currentText(), QStringLiteral("Fresh Series"));
        editor.cbSeries->setFocus();
        QTRY_VERIFY(editor.cbSeries->findText(QStringLiteral("Fresh Series")) >= 0);
        // Renamed here: the series cards below show the new name afterwards.
        editor.edtName->setText(QStringLiteral("Renamed"));
        // Save and Close writes the new name; the cards below must then show it.
        editor.action(QStringLiteral("acnSaveAndClose"))->trigger();
    });
    QTRY_COMPARE(bottom->linkedLabelTexts().value(0), QStringLiteral("Renamed"));
}

void TestDetailsEditing::listDropsDownAtOnce_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("value list") << "SERIES";
    QTest::newRow("country") << "COU_ID";
}

void TestDetailsEditing::listDropsDownAtOnce()
{
    QFETCH(QString, field);
    DetailsScene s;
    QVERIFY(s.open(QStringLiteral("dropdown.fdb")));
    // The page is made the active window and waited for before the double-click, so that the popup
    // check runs on an active window.
    s.page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.page.get()));
    QWidget *editor = s.doubleClick(field);
    QVERIFY(editor);
    // The country editor wraps its combo, reached through combo(); for the value list the editor
    // itself is the combo.
    auto *country = qobject_cast<GridCountryEditor *>(editor);
    QComboBox *combo = country ? country->combo() : qobject_cast<QComboBox *>(editor);
    QVERIFY(combo);
    // The one double-click is enough: no second click to open the list.
    QTRY_VERIFY(combo->view()->isVisible());
    QVERIFY(s.page->detailsEditing()->isEditing());
    combo->hidePopup();

    // A value kept from a refused save comes back without the list.
    s.page->detailsEditing()->close();
    QVERIFY(s.page->detailsEditing()->begin(field, s.page->currentRecordId()));
    QWidget *again = s.page->detailsEditing()->editor();
    country = qobject_cast<GridCountryEditor *>(again);
    combo = country ? country->combo() : qobject_cast<QComboBox *>(again);
    // Two turns of the event loop give any delayed popup its chance to open before the check that
    // it stayed closed.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(!combo->view()->isVisible());
}

void TestDetailsEditing::countryRenameReachesThePage_data()
{
    QTest::addColumn<bool>("inGrid");
    QTest::newRow("from the details") << false;
    QTest::newRow("from a Country cell of the list") << true;
}

void TestDetailsEditing::countryRenameReachesThePage()
{
    QFETCH(bool, inGrid);
    DetailsScene s;
    QVERIFY(s.open(QStringLiteral("rename.fdb")));
    // A country of the user's own (system ones cannot be renamed), held by
    // Beta and Gamma; Gamma's is edited, Beta's row must follow too.
    s.exec(QStringLiteral("INSERT INTO BAN_COUNTRY (NAME, SYS) VALUES ('Zed''s Land', 0)"));
    const int zed = s.scalar(QStringLiteral("SELECT ID FROM BAN_COUNTRY WHERE NAME = 'Zed''s Land'")).toInt();
    s.exec(QStringLiteral("UPDATE BAN_COLLECTION SET COU_ID = ?, COU_NAME = 'Zed''s Land' WHERE NAME IN ('Beta', 'Gamma')"), {zed});
    // After FormActivate the case waits for the list to show the new country name and for loading
    // to finish, and only then shows Gamma in the details.
    s.page->FormActivate(true);
    const CachedDataSet &list = s.page->mainDataSet();
    const qint64 gamma = s.idOf(QStringLiteral("Gamma"));
    const qint64 beta = s.idOf(QStringLiteral("Beta"));
    const auto shownName = [&](qint64 id) { return list.value(list.findRow(id), QStringLiteral("COU_NAME")).toString(); };
    QTRY_COMPARE(shownName(gamma), QStringLiteral("Zed's Land"));
    QTRY_VERIFY(!s.page->inProgress());
    QVERIFY(s.showRow(int(list.findRow(gamma))));

    GridCountryEditor *editor = nullptr;
    // The scope guard resets the double-click table-edit setting on every exit, including an early
    // return from a failed QVERIFY.
    const auto restore = qScopeGuard([] { Settings().FMainDataSetDblClickTableEdit = false; });
    if (inGrid) {
        // With this setting on, a double-click on a list cell opens an editor inside the table.
        Settings().FMainDataSetDblClickTableEdit = true;
        s.page->grid()->setView(GridView::tvListDetails);
        QTableView *table = s.page->grid()->tvListDetails();
        CollectionGridModel *model = s.page->grid()->model();
        // The cell is the COU_ID column of Gamma's row, scrolled into view so that its rectangle
        // can be clicked.
        const QModelIndex cell = model->index(int(list.findRow(gamma)), model->columnOf(QStringLiteral("COU_ID")));
        QVERIFY(cell.isValid());
        table->scrollTo(cell);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
        QVERIFY(s.page->gridEditMode());
        // The assignment inside QTRY_VERIFY keeps the editor once the table has created it.
        QTRY_VERIFY((editor = table->findChild<GridCountryEditor *>()));
    } else {
        editor = qobject_cast<GridCountryEditor *>(s.doubleClick(QStringLiteral("COU_ID")));
    }
    QVERIFY(editor);
    if (!inGrid) // the details' list drops down at once
        QTRY_VERIFY(editor->combo()->view()->isVisible());
    editor->combo()->hidePopup();
    const QString renamed = QStringLiteral("Zed's Ísland");
    bool found = false;
    // The handler runs on the modal country list: it selects the old name, renames it and saves;
    // found records whether that selection succeeded.
    const OnModalDialog<TfrmKalvorListCountry> dialog([&](TfrmKalvorListCountry &d) {
        found = d.selectName(QStringLiteral("Zed's Land"));
        d.nameEdit()->setText(renamed);
        d.acnRenameExecute();
        d.acnSaveExecute();
    });
    // The editor's button opens the modal country list that the handler acts on.
    editor->button()->click();
    QTRY_VERIFY(dialog.seen());
    QVERIFY(found);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // The open editor already shows the new name when the dialog closes.
    QCOMPARE(editor->combo()->currentText(), renamed);
    // The file holds the new name; the page's rows follow once the edit is
    // over, without a reload asked for by anyone else.
    QCOMPARE(s.scalar(QStringLiteral("SELECT COU_NAME FROM BAN_COLLECTION WHERE ID = ?"), {beta}).toString(), renamed);
    // While the edit is open, the page's cached rows still hold the old name.
    QCOMPARE(shownName(beta), QStringLiteral("Zed's Land"));
    // The edit is ended the way each place allows: in the grid by moving to Beta's row, in the
    // details by Esc.
    if (inGrid) {
        QVERIFY(s.page->gridEditMode());
        s.page->grid()->setCurrentRow(int(list.findRow(beta)));
        QTRY_VERIFY(!s.page->gridEditMode());
    } else {
        QVERIFY(s.page->detailsEditing()->isEditing());
        QTest::keyClick(editor->combo(), Qt::Key_Escape);
        QTRY_VERIFY(!s.page->detailsEditMode());
    }
    // After the edit ends, both rows must show the renamed country without any outside reload.
    QTRY_COMPARE(shownName(beta), renamed);
    QTRY_COMPARE(shownName(gamma), renamed);
}

void TestDetailsEditing::notesAreEditedOnSeveralLines_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("description") << "DESCRIPTION";
    QTest::newRow("note") << "NOTE";
}

void TestDetailsEditing::notesAreEditedOnSeveralLines()
{
    QFETCH(QString, field);
    DetailsScene s;
    QVERIFY(s.open(QStringLiteral("notes.fdb")));
    const qint64 alpha = s.idOf(QStringLiteral("Alpha"));
    const QString stored = QStringLiteral("SELECT %1 FROM BAN_COLLECTION WHERE ID = ?").arg(field);

    // Only a QPlainTextEdit counts here; any other editor type fails the case.
    auto *memo = qobject_cast<QPlainTextEdit *>(s.doubleClick(field));
    QVERIFY2(memo, "the row did not open a box of several lines");
    QTest::keyClicks(memo, QStringLiteral("First line"));
    // Enter starts a line of its own; the edit goes on.
    QTest::keyClick(memo, Qt::Key_Return);
    // Text with accents and markup characters is inserted directly rather than typed as keys.
    memo->insertPlainText(QStringLiteral("<&> d'été"));
    QVERIFY(s.page->detailsEditMode());
    // Alpha was created without this field, so it is still null while editing goes on.
    QVERIFY(s.scalar(stored, {alpha}).isNull());
    // Ctrl+Return commits the several-line value.
    QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY(!s.page->detailsEditMode());
    // The two lines are expected joined by one \n.
    const QString expected = QStringLiteral("First line\n<&> d'été");
    QTRY_COMPARE(s.scalar(stored, {alpha}).toString(), expected);
    QCOMPARE(s.scalar(QStringLiteral("SELECT RECORD_LAST_EDIT FROM BAN_COLLECTION WHERE ID = ?"), {alpha}).toDate(), QDate::currentDate());
    QTRY_COMPARE(s.page->detailsRight()->detailsValue(field), expected);

    // Esc drops what was typed.
    memo = qobject_cast<QPlainTextEdit *>(s.doubleClick(field));
    QVERIFY(memo);
    // The reopened editor starts from the stored text.
    QCOMPARE(memo->toPlainText(), expected);
    memo->selectAll();
    QTest::keyClicks(memo, QStringLiteral("dropped"));
    QTest::keyClick(memo, Qt::Key_Escape);
    QTRY_VERIFY(!s.page->detailsEditMode());
    // After Esc the file and the data set keep the earlier value.
    QCOMPARE(s.scalar(stored, {alpha}).toString(), expected);
    QVERIFY(!s.page->mainDataSet().hasPendingChanges());
    // The page stays on the record, its details showing the stored text.
    QCOMPARE(s.page->currentRecordId(), alpha);
    QTRY_COMPARE(s.page->detailsRight()->detailsValue(field), expected);
    QCOMPARE(s.page->detailsRight()->recordId(), alpha);
}

void TestDetailsEditing::statusTicksReachTheChosenRecords_data()
{
    // The data columns give the system index of the status, where 0 means the status added in the
    // case, and the number of grid rows selected, where 0 means only the current record.
    QTest::addColumn<int>("sysIndex"); // 0: a status of the user's own
    QTest::addColumn<int>("selected");
    QTest::newRow("Trade on three selected") << 3 << 3;
    QTest::newRow("Have on the current one") << 1 << 0;
    QTest::newRow("own status on two selected") << 0 << 2;
}

void TestDetailsEditing::statusTicksReachTheChosenRecords()
{
    QFETCH(int, sysIndex);
    QFETCH(int, selected);
    DetailsScene s;
    QVERIFY(s.open(QStringLiteral("ticks.fdb")));
    // One 'For replace' status is inserted for each system group, as a plain status (IS_GROUP 0,
    // SYS 0).
    s.exec(QStringLiteral("INSERT INTO BAN_STATUS (NAME, IS_GROUP, GROUP_ID, POS, SYS) "
                          "SELECT 'For replace', 0, ID, 10, 0 FROM BAN_STATUS WHERE IS_GROUP = 1 AND SYS = 1"));
    const int statusId = sysIndex ? s.scalar(QStringLiteral("SELECT ID FROM BAN_STATUS WHERE SYS_INDEX = ?"), {sysIndex}).toInt()
                                  : s.scalar(QStringLiteral("SELECT ID FROM BAN_STATUS WHERE NAME = 'For replace'")).toInt();
    // Beta carries it already: only the others get a link.
    const qint64 beta = s.idOf(QStringLiteral("Beta"));
    // The link given to Beta in advance lets the counts show that the tick neither duplicates it
    // nor skips it.
    s.exec(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, ?)"), {beta, statusId});

    QTableView *table = s.page->grid()->tvListDetails();
    s.page->grid()->setView(GridView::tvListDetails);
    // The first `selected` rows of the table are selected; the expected counts below take Beta to
    // be among them when two or more are selected.
    for (int row = 0; row < selected; ++row)
        table->selectionModel()->select(table->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    s.page->detailsRight()->pageControl()->setCurrentIndex(TfrmKalvorCollectionDetailsRight::TabKeywordsStatus);
    CollectionStatusPanel *panel = s.page->detailsRight()->statusPanel();
    QTRY_VERIFY(panel->itemFor(statusId));
    QTreeWidgetItem *item = panel->itemFor(statusId);
    // Alpha, the current record, has no link to this status yet.
    QCOMPARE(item->checkState(0), Qt::Unchecked); // Alpha is current
    item->setCheckState(0, Qt::Checked);

    // For example, selected 0 gives expected 1 and withBeta 2 (Alpha plus Beta's own link);
    // selected 2 or 3 gives 2 or 3, Beta already counted.
    const int expected = qMax(selected, 1);
    const QString count = QStringLiteral("SELECT COUNT(*) FROM BAN_COL_STA_LINK WHERE STA_ID = ?");
    const int withBeta = selected >= 2 ? expected : expected + 1;
    QTRY_COMPARE(s.scalar(count, {statusId}).toInt(), withBeta);
    // One link per record, however often it was asked for.
    QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT COL_ID FROM BAN_COL_STA_LINK WHERE STA_ID = ? GROUP BY COL_ID)"), {statusId}).toInt(),
             withBeta);
    const CachedDataSet &list = s.page->mainDataSet();
    const int alphaRow = list.findRow(s.idOf(QStringLiteral("Alpha")));
    // Alpha's cached STATUS_ID becomes the system index as text for a system status, and stays
    // empty for the user's own status.
    QCOMPARE(list.value(alphaRow, QStringLiteral("STATUS_ID")).toString(), sysIndex ? QString::number(sysIndex) : QString());
    QVERIFY(!list.hasPendingChanges());
    // The tick stays after the panel read the record again.
    QTRY_VERIFY(panel->itemFor(statusId) && panel->itemFor(statusId)->checkState(0) == Qt::Checked);

    // Cleared: every chosen record loses it, Beta too when it was chosen.
    panel->itemFor(statusId)->setCheckState(0, Qt::Unchecked);
    // Unticking removes the link from every chosen record; with selected 0, Beta's link stays and
    // one row remains.
    QTRY_COMPARE(s.scalar(count, {statusId}).toInt(), selected >= 2 ? 0 : 1);
    QCOMPARE(list.value(alphaRow, QStringLiteral("STATUS_ID")).toString(), QString());
}

void TestDetailsEditing::statusPanelActionsAndEditStatus()
{
    DetailsScene s;
    QVERIFY(s.open(QStringLiteral("actions.fdb")));
    s.page->detailsRight()->pageControl()->setCurrentIndex(TfrmKalvorCollectionDetailsRight::TabKeywordsStatus);
    CollectionStatusPanel *panel = s.page->detailsRight()->statusPanel();
    // The tree is filled asynchronously; its group count is the base for the later check.
    QTRY_VERIFY(panel->tree()->topLevelItemCount() > 0);
    const int groups = panel->tree()->topLevelItemCount();
    // The status with SYS_INDEX 1 and its group are read from the file.
    const int have = s.scalar(QStringLiteral("SELECT ID FROM BAN_STATUS WHERE SYS_INDEX = 1")).toInt();
    const int systemGroup = s.scalar(QStringLiteral("SELECT GROUP_ID FROM BAN_STATUS WHERE SYS_INDEX = 1")).toInt();

    // "Add Group" is written at once; an empty group shows here too.
    s.page->execStatusDialog = [](QDialog &d) {
        auto *name = d.findChild<QLineEdit *>();
        if (!name)
            return false;
        name->setText(QStringLiteral("Condition <&> d'état"));
        d.accept();
        return true;
    };
    // The new group must be in the file right after the call returns, with no waiting.
    s.page->StatusPanelAction(QStringLiteral("Add Group"), systemGroup);
    QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_STATUS WHERE IS_GROUP = 1 AND NAME = ?"), {QStringLiteral("Condition <&> d'état")})
                 .toInt(),
             1);
    QTRY_COMPARE(panel->tree()->topLevelItemCount(), groups + 1);

    // "Edit" on a system status is refused and changes nothing.
    s.page->StatusPanelAction(QStringLiteral("Edit"), have);
    QCOMPARE(s.ui.lastMessage(), QStringLiteral("You cannot edit system statuses."));
    QCOMPARE(s.scalar(QStringLiteral("SELECT NAME FROM BAN_STATUS WHERE ID = ?"), {have}).toString(), QStringLiteral("Have"));

    // "Edit Status" for two selected records, three-state: Wish added.
    const int wish = s.scalar(QStringLiteral("SELECT ID FROM BAN_STATUS WHERE SYS_INDEX = 2")).toInt();
    QTableView *table = s.page->grid()->tvListDetails();
    s.page->grid()->setView(GridView::tvListDetails);
    // Rows 1 and 2 (Beta and Gamma) are selected; Alpha stays unselected.
    table->selectionModel()->clearSelection();
    for (int row = 1; row < 3; ++row)
        table->selectionModel()->select(table->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The runner ticks the Wish item in the multi-select dialog, saves through its action, and
    // returns whether the dialog ended accepted.
    s.page->execStatusDialog = [wish](QDialog &d) {
        auto *selector = qobject_cast<TfrmKalvorMultiSelectStatus *>(&d);
        if (!selector)
            return false;
        QTreeWidgetItem *item = selector->itemForStatus(wish);
        item->setData(0, Qt::CheckStateRole, Qt::Checked);
        selector->acnSaveExecute();
        return d.result() == QDialog::Accepted;
    };
    s.page->EditStatus();
    // Each of the two selected records gets exactly one Wish link.
    QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COL_STA_LINK WHERE STA_ID = ?"), {wish}).toInt(), 2);
    const CachedDataSet &list = s.page->mainDataSet();
    // Beta's cached STATUS_ID shows "2", while unselected Alpha keeps an empty value.
    QCOMPARE(list.value(list.findRow(s.idOf(QStringLiteral("Beta"))), QStringLiteral("STATUS_ID")).toString(), QStringLiteral("2"));
    QCOMPARE(list.value(list.findRow(s.idOf(QStringLiteral("Alpha"))), QStringLiteral("STATUS_ID")).toString(), QString());
}

QTEST_MAIN(TestDetailsEditing)
#include "tst_detailsediting.moc"
