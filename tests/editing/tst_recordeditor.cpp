/*
 * Tests the collection record editor, the delete action and the multi-record quantity action. Each
 * test opens its own named database file through EditorScene, which holds three records (Alpha,
 * Beta, Gamma). Each test then drives either the page directly or the editor from inside its modal
 * loop. Answers to questions are scripted in advance through s.ui.answers, one letter per
 * question, and the results are checked through scalar queries on the file and through the page's
 * dataset and counts. Some tests create an exception and a trigger so the database refuses a save
 * or delete, which exercises the error paths.
 */
#include "CollectionPageScene.h"
#include "EditorDriver.h"

#include "collection/CollectionGridEditors.h"
#include "collection/CollectionGridModel.h"
#include "collection/CollectionQuantitiesPanel.h"
#include "collection/FormKalvorCollectionDetails.h"
#include "collection/FormKalvorCollection.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/KalvorDataBaseManagment.h"
#include "editing/FormKalvorCollectionAddSingle.h"
#include "editing/FormKalvorCollectionMultiEditQuantity.h"
#include "editing/RecordQuantitiesTab.h"
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbTransaction.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

namespace {

// A file with a few records and the Collection page showing them; the
// record editor is driven from inside its modal loop.
struct EditorScene : CollectionPageScene
{
    // Seeds the three rows through the base open; only Alpha gets FIRST_ISSUED_YEAR. If the base
    // open fails it returns false before touching the settings, so callers wrap it in QVERIFY.
    bool open(const QString &name)
    {
        if (!CollectionPageScene::open(name, {QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, COU_ID, COU_NAME, FIRST_ISSUED_YEAR) "
                                                             "VALUES ('Alpha', 1, 'A', 1990)"),
                                              QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, COU_ID, COU_NAME) VALUES ('Beta', 1, 'A')"),
                                              QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, COU_ID, COU_NAME) VALUES ('Gamma', 1, 'A')")}))
            return false;
        // With this off, moving to another record saves edits without asking, which
        // navigationSavesSilentlyOrStays relies on. With delete confirmation on,
        // DeleteSelectedRecords asks first, which deleteAsksWithTheCountAndLowersIt relies on.
        Settings().FConformationEditingOneByOne = false;
        Settings().FConformationDelete = true;
        return true;
    }

    // Opens the editor and runs `work` inside it once it is shown; the
    // editor must be closed by the end of `work` (or the test closes it).
    void inEditor(TfrmKalvorCollection::EditorMode mode, const std::function<void(TfrmKalvorCollectionAddSingle &)> &work)
    {
        // Hands the scene's page and the mode to RunInEditor, so work runs against the editor
        // while its modal loop is active.
        RunInEditor(*page, mode, work);
    }
};

} // namespace

// Each slot builds its own EditorScene on a differently named file, so no slot depends on rows or
// triggers left by another.
class TestRecordEditor : public QObject
{
    Q_OBJECT
private slots:
    void newRecordIsSavedWithItsDerivedColumns();
    void untouchedNewRecordAnsweredNoLeavesNoRow();
    void refusedSaveKeepsTheEditorAndEveryEdit();
    void navigationSavesSilentlyOrStays();
    void deleteAsksWithTheCountAndLowersIt();
    void quantitiesAreWrittenWithTheRecord();
    void multiQuantitiesForTheSelectedRecords();
};

// Checks that typed text is normalised on save. "rupee" is stored as 'Rupee', "1,000" gives
// DENOMINATION_SORT 1000.0, "P-123a" gives WORLD_PAPER_MONEY_NUMBER_K 123 and "5,500,000" gives
// MINTAGE 5500000.
void TestRecordEditor::newRecordIsSavedWithItsDerivedColumns()
{
    EditorScene s;
    QVERIFY(s.open(QStringLiteral("add.fdb")));
    s.inEditor(TfrmKalvorCollection::EditorMode::Add, [&](TfrmKalvorCollectionAddSingle &editor) {
        QCOMPARE(editor.windowTitle(), QStringLiteral("Banknote Properties"));
        // A new record opens on the first tab with its automatic index already filled in.
        QCOMPARE(editor.pcDetails->currentIndex(), 0);
        QVERIFY(!editor.edtIndexAuto->text().isEmpty());
        editor.edtName->setText(QStringLiteral("rupee"));
        editor.cbDenomination->setEditText(QStringLiteral("1,000"));
        editor.edtWorldPaperMoneyNumber->setText(QStringLiteral("P-123a"));
        editor.edtMintage->setText(QStringLiteral("5,500,000"));
        // A status ticked in the tree.
        QTreeWidgetItem *group = editor.tvStatus->topLevelItem(0);
        QVERIFY(group && group->childCount() > 0);
        // Ticking the first child of the first status group must produce exactly one
        // BAN_COL_STA_LINK row for the new record.
        group->child(0)->setCheckState(0, Qt::Checked);
        editor.action(QStringLiteral("acnSaveAndClose"))->trigger();
        QVERIFY(!editor.isVisible());
        QVERIFY(editor.FOK);
        // FInsertedCount of 1 is what lets the page's count below rise from 3 to 4.
        QCOMPARE(editor.FInsertedCount, 1);
    });
    QCOMPARE(s.records(), 4);
    QCOMPARE(s.page->recordCount(), qint64(4));
    // A read-only transaction is enough for the scalar checks; it is committed to end it cleanly.
    FbTransaction tr(s.dm.ADConnection1, FbTransaction::Mode::ReadOnly);
    const QVariant id = tr.scalar(QStringLiteral("SELECT ID FROM BAN_COLLECTION WHERE NAME = 'Rupee'"));
    QVERIFY(!id.isNull());
    QCOMPARE(tr.scalar(QStringLiteral("SELECT DENOMINATION_SORT FROM BAN_COLLECTION WHERE ID = ?"), {id}).toDouble(), 1000.0);
    QCOMPARE(tr.scalar(QStringLiteral("SELECT WORLD_PAPER_MONEY_NUMBER_K FROM BAN_COLLECTION WHERE ID = ?"), {id}).toInt(), 123);
    QCOMPARE(tr.scalar(QStringLiteral("SELECT MINTAGE FROM BAN_COLLECTION WHERE ID = ?"), {id}).toLongLong(), 5500000LL);
    QCOMPARE(tr.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COL_STA_LINK WHERE COL_ID = ?"), {id}).toInt(), 1);
    QCOMPARE(tr.scalar(QStringLiteral("SELECT RECORD_ADDED FROM BAN_COLLECTION WHERE ID = ?"), {id}).toDate(), QDate::currentDate());
    // Besides the typed fields, the save also fills RECORD_ADDED with today's date and a non-empty
    // UNIQUE_GUID.
    QVERIFY(!tr.scalar(QStringLiteral("SELECT UNIQUE_GUID FROM BAN_COLLECTION WHERE ID = ?"), {id}).toString().isEmpty());
    tr.commit();
    // Save and close on a new record asks nothing.
    QVERIFY(s.ui.questions.isEmpty());
}

// Even an unedited new record asks before closing. Answering "c" to the first question keeps the
// editor open; answering "n" to the second closes it without inserting.
void TestRecordEditor::untouchedNewRecordAnsweredNoLeavesNoRow()
{
    EditorScene s;
    QVERIFY(s.open(QStringLiteral("untouched.fdb")));
    s.ui.answers = QStringLiteral("cn"); // Cancel first: the editor stays; then No
    s.inEditor(TfrmKalvorCollection::EditorMode::Add, [&](TfrmKalvorCollectionAddSingle &editor) {
        editor.reject(); // the window's close button
        QVERIFY(editor.isVisible());
        QCOMPARE(s.ui.questions, QStringList{QStringLiteral("Do you want to save your changes?")});
        editor.reject();
        QVERIFY(!editor.isVisible());
    });
    // Exactly two questions were asked, one per reject call.
    QCOMPARE(s.ui.questions.size(), 2);
    QCOMPARE(s.records(), 3);
    QCOMPARE(s.page->mainDataSet().rowCount(), 3);
    // Answering No must also leave no unsaved row pending in the page's dataset, not just nothing
    // in the file.
    QVERIFY(!s.page->mainDataSet().hasPendingChanges());
}

void TestRecordEditor::refusedSaveKeepsTheEditorAndEveryEdit()
{
    EditorScene s;
    QVERIFY(s.open(QStringLiteral("refused.fdb")));
    // The trigger raises E_REFUSED on any update that sets NAME to 'Refused', so the first save
    // fails inside the database.
    s.exec(QStringLiteral("CREATE EXCEPTION E_REFUSED 'name refused'"));
    s.exec(QStringLiteral("CREATE TRIGGER T_REFUSE FOR BAN_COLLECTION BEFORE UPDATE AS BEGIN "
                          "IF (NEW.NAME = 'Refused') THEN EXCEPTION E_REFUSED; END"));
    s.page->grid()->setCurrentRow(0);
    s.inEditor(TfrmKalvorCollection::EditorMode::Edit, [&](TfrmKalvorCollectionAddSingle &editor) {
        QCOMPARE(editor.edtName->text(), QStringLiteral("Alpha"));
        editor.edtName->setText(QStringLiteral("Refused"));
        // The note contains <, & and >, so the later compare also shows the text is not escaped on
        // the way in or out.
        editor.memNote->setPlainText(QStringLiteral("a note <&>"));
        editor.action(QStringLiteral("acnSaveAndClose"))->trigger();
        // Told why, and still open with what was typed.
        QVERIFY(editor.isVisible());
        // The exception's text reaches the user's message, which is printed on failure to help
        // diagnose.
        QVERIFY2(s.ui.lastMessage().contains(QLatin1String("name refused")), qPrintable(s.ui.lastMessage()));
        QCOMPARE(editor.edtName->text(), QStringLiteral("Refused"));
        QCOMPARE(editor.memNote->toPlainText(), QStringLiteral("a note <&>"));
        // The failed save left the stored row unchanged, still named Alpha.
        QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION WHERE NAME = 'Alpha'")).toInt(), 1);
        // Corrected, the same save goes through.
        editor.edtName->setText(QStringLiteral("Accepted"));
        editor.action(QStringLiteral("acnSaveAndClose"))->trigger();
        QVERIFY(!editor.isVisible());
    });
    // The note typed before the refused save survived and was written by the successful one.
    QCOMPARE(s.scalar(QStringLiteral("SELECT NOTE FROM BAN_COLLECTION WHERE NAME = 'Accepted'")).toString(), QStringLiteral("a note <&>"));
}

void TestRecordEditor::navigationSavesSilentlyOrStays()
{
    EditorScene s;
    QVERIFY(s.open(QStringLiteral("navigate.fdb")));
    s.page->grid()->setCurrentRow(0);
    s.inEditor(TfrmKalvorCollection::EditorMode::Edit, [&](TfrmKalvorCollectionAddSingle &editor) {
        editor.cbSize->setEditText(QStringLiteral("150 x 70"));
        // acnNext with a pending size edit saves it to Alpha and moves to Beta.
        editor.action(QStringLiteral("acnNext"))->trigger();
        QVERIFY(s.ui.questions.isEmpty()); // saved without a question
        QCOMPARE(editor.edtName->text(), QStringLiteral("Beta"));
        QCOMPARE(s.scalar(QStringLiteral("SELECT SIZE FROM BAN_COLLECTION WHERE NAME = 'Alpha'")).toString(), QStringLiteral("150 x 70"));
        QVERIFY(!editor.FChanged); // "View by" shows countries, not sizes

        // Asked each time: Cancel stays on the record with the edit.
        Settings().FConformationEditingOneByOne = true;
        s.ui.answers = QStringLiteral("c");
        editor.edtName->setText(QStringLiteral("Beta changed"));
        editor.action(QStringLiteral("acnLast"))->trigger();
        QCOMPARE(editor.edtName->text(), QStringLiteral("Beta changed"));
        s.ui.answers = QStringLiteral("n");
        // Answering No discards the edit and moves to the last record, Gamma; Beta stays stored
        // unchanged.
        editor.action(QStringLiteral("acnLast"))->trigger();
        QCOMPARE(editor.edtName->text(), QStringLiteral("Gamma"));
        QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION WHERE NAME = 'Beta'")).toInt(), 1);
        // Settings() is shared state that open also writes, so it is set back before closing.
        Settings().FConformationEditingOneByOne = false;
        editor.action(QStringLiteral("acnCancelAndClose"))->trigger();
        QVERIFY(!editor.isVisible());
    });
}

void TestRecordEditor::deleteAsksWithTheCountAndLowersIt()
{
    EditorScene s;
    QVERIFY(s.open(QStringLiteral("delete.fdb")));
    // Every record gets a key link with KEY_ID 1, so deleting a record also has to remove its
    // BAN_COL_KEY_LINK row.
    s.exec(QStringLiteral("INSERT INTO BAN_COL_KEY_LINK (KEY_ID, COL_ID) SELECT 1, ID FROM BAN_COLLECTION"));
    QTableView *table = s.page->grid()->tvListDetails();
    // Switches the grid to the list-details table before selecting all three rows in it.
    s.page->grid()->setView(GridView::tvListDetails);
    table->selectAll();
    s.ui.answers = QStringLiteral("n");
    s.page->DeleteSelectedRecords();
    // The question states the selected count, here (3); answering "n" deletes nothing.
    QCOMPARE(s.ui.questions.last(), QStringLiteral("Are you sure that you want to delete all selected (3) records ?"));
    QCOMPARE(s.records(), 3);

    // Refused by the file: told why, and the page, its rows and its counts
    // stay as they were.
    s.exec(QStringLiteral("CREATE EXCEPTION E_KEEP_LINK 'link kept'"));
    // Any delete from BAN_COL_KEY_LINK now raises E_KEEP_LINK, so the whole delete fails even
    // after a Yes.
    s.exec(QStringLiteral("CREATE TRIGGER T_KEEP_LINK FOR BAN_COL_KEY_LINK BEFORE DELETE AS BEGIN EXCEPTION E_KEEP_LINK; END"));
    s.ui.answers = QStringLiteral("y");
    s.page->DeleteSelectedRecords();
    // The error message carries both the fixed prefix and the exception's text.
    QVERIFY(s.ui.lastMessage().contains(QLatin1String("Error at Applying Data.")));
    QVERIFY(s.ui.lastMessage().contains(QLatin1String("link kept")));
    QCOMPARE(s.records(), 3);
    QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COL_KEY_LINK")).toInt(), 3);
    // Record count, dataset rows and link rows all stay at 3 after the refusal.
    QCOMPARE(s.page->recordCount(), qint64(3));
    QCOMPARE(s.page->mainDataSet().rowCount(), 3);
    s.exec(QStringLiteral("DROP TRIGGER T_KEEP_LINK"));

    // The rows are selected again before the retry, with the trigger gone.
    table->selectAll();
    s.ui.answers = QStringLiteral("y");
    s.page->DeleteSelectedRecords();
    QCOMPARE(s.records(), 0);
    // A successful delete removes the key links together with the records, leaving 0 of each.
    QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COL_KEY_LINK")).toInt(), 0);
    QCOMPARE(s.page->recordCount(), qint64(0));
    QCOMPARE(s.page->mainDataSet().rowCount(), 0);
}

void TestRecordEditor::quantitiesAreWrittenWithTheRecord()
{
    EditorScene s;
    QVERIFY(s.open(QStringLiteral("quantities.fdb")));
    // The page's "Change statuses depending on quantities" goes with the
    // editor when it opens.
    s.page->detailsBottom()->quantitiesPanel()->setChangeStatuses(true);
    // The current record's id is read before the editor opens and used for the checks after it
    // closes.
    const int id = int(s.page->currentRecordId());
    s.inEditor(TfrmKalvorCollection::EditorMode::Edit, [&](TfrmKalvorCollectionAddSingle &editor) {
        RecordQuantitiesTab *tab = editor.quantitiesTab();
        // The page panel's "change statuses" flag carries over into the editor's check box.
        QVERIFY(editor.chkChangeStatuses->isChecked());
        QVERIFY(!editor.marks().quantities);
        // Replacing the dialog with a lambda that fills the row and returns true makes Add behave
        // as if the dialog was accepted, without showing it.
        tab->execQuantityDialog = [](QuantityRow &row) {
            row.condition = QStringLiteral("Fine (F)");
            row.quantityHave = 2;
            return true;
        };
        tab->Add();
        // Adding a quantity marks both the quantities and the status as changed.
        QVERIFY(editor.marks().quantities);
        QVERIFY(editor.marks().status); // the rule ticked Have in the tree
        editor.action(QStringLiteral("acnSaveAndClose"))->trigger();
        QVERIFY(!editor.isVisible());
        // FFinalQuantitesChanged reports that quantities were written on save.
        QVERIFY(editor.FFinalQuantitesChanged);
    });
    QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION_QUANTITES WHERE COL_ID = ? AND CONDITION = 'Fine (F)' "
                                     "AND QUANTITY_HAVE = 2"),
                      {id})
                 .toInt(),
             1);
    // Only the added row: the untouched conditions of the list are not stored.
    QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION_QUANTITES WHERE COL_ID = ?"), {id}).toInt(), 1);
    // The status set by the rule is stored as one link row whose status has SYS_INDEX 1.
    QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COL_STA_LINK L JOIN BAN_STATUS S ON S.ID = L.STA_ID "
                                     "WHERE L.COL_ID = ? AND S.SYS_INDEX = 1"),
                      {id})
                 .toInt(),
             1);
}

void TestRecordEditor::multiQuantitiesForTheSelectedRecords()
{
    EditorScene s;
    QVERIFY(s.open(QStringLiteral("multi.fdb")));
    TfrmKalvorCollectionGrid *grid = s.page->grid();
    // Rows 0 and 2 (Alpha and Gamma) are selected through the selection model with the Rows flag,
    // leaving Beta out.
    QItemSelectionModel *selection = grid->selectionModel();
    for (int row : {0, 2})
        selection->select(grid->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(grid->selectedRows().size(), 2);
    // The ids are read from the dataset rows with the same numbers as the selected grid rows.
    const QList<int> ids{s.page->mainDataSet().value(0, QStringLiteral("ID")).toInt(),
                         s.page->mainDataSet().value(2, QStringLiteral("ID")).toInt()};
    QString shown;
    s.page->execMultiQuantityDialog = [&](TfrmKalvorCollectionMultiEditQuantity &dialog) {
        shown = dialog.findChild<QLabel *>(QStringLiteral("labSelectedRecords"))->text();
        dialog.cbCondition->setCurrentText(QStringLiteral("Fine (F)"));
        dialog.edtTrade->setText(QStringLiteral("4"));
        dialog.tick(QtyTrade)->setChecked(true);
        return true;
    };
    s.page->EditMultiQuantities();
    // The dialog's label reports how many records are selected.
    QCOMPARE(shown, QStringLiteral("You have 2 selected records"));
    for (int id : ids)
        QCOMPARE(s.scalar(QStringLiteral("SELECT QUANTITY_TRADE FROM BAN_COLLECTION_QUANTITES WHERE COL_ID = ? AND CONDITION = 'Fine (F)'"),
                          {id})
                     .toInt(),
                 4);
    // Exactly one quantity row per selected record is written; Beta gets none.
    QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION_QUANTITES")).toInt(), 2);
    // The statuses are not derived again by this action.
    QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COL_STA_LINK")).toInt(), 0);
    // The action completes without showing any message.
    QVERIFY(s.ui.messages.isEmpty());
}

// QTEST_MAIN provides main. The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestRecordEditor)
#include "tst_recordeditor.moc"
