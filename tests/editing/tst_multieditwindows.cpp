/*
 * Drives the Collection page's two multi-record editors (the ticked-field dialog and the editable
 * table window) and its keyword selector against a new file of three records. It checks what
 * reaches the database, the in-memory list and the page afterwards. Scene builds the file and
 * page. Each test sets a hook on the page (execMultiEditDialog, execMultiEditTable,
 * execKeywordDialog), which the page calls instead of running the window modally; the hook works
 * the window like a user and returns whether it was accepted. EditMulti, EditMultiTable and
 * EditKeywords run only after the hook is set. Results are read back with SQL, and failures are
 * forced with a database trigger.
 */
#include "CollectionPageScene.h"

#include "collection/CollectionGridModel.h"
#include "collection/FormKalvorCollection.h"
#include "collection/FormKalvorCollectionFilterPanel.h"
#include "collection/FormKalvorCollectionDetails.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/KalvorDataBaseManagment.h"
#include "editing/FormKalvorCollectionMultiEdit.h"
#include "editing/FormKalvorCollectionMultiEditTable.h"
#include "editing/FormKalvorDlgPicture.h"
#include "editing/RecordFieldInputs.h"
#include "lists/DataModuleKalvorList.h"
#include "lists/FormKalvorMultiSelectKeywords.h"
#include "platform/data/CachedDataSet.h"

#include <QAction>
#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QtTest>

namespace {

// A file with three records and the Collection page showing `pageSize` of
// them at a time.
struct Scene : CollectionPageScene
{
    // Record ids in insertion order (Alpha, Beta, Gamma). Tests map them to grid rows with rowOf
    // rather than assuming that row i holds ids[i].
    QList<int> ids;

    // Returns false as soon as the file cannot be created. The page size is set before showPage so
    // that the first load uses it. showPage is passed min(3, pageSize): open(2) passes 2 although
    // three records exist, which everyMatchingRecordBeyondTheWindow relies on.
    bool open(int pageSize = 1000)
    {
        if (!create(QStringLiteral("multi.fdb")))
            return false;
        Settings().FPageSize = pageSize;
        for (const char *name : {"Alpha", "Beta", "Gamma"}) {
            // Every record gets GROUP_NAME 'G' and CUSTOM1 'c', so tests can check that unticked
            // fields and rolled-back writes leave these values in place.
            exec(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, GROUP_NAME, CUSTOM1) VALUES (?, 'G', 'c')"), {QLatin1String(name)});
            // MAX(ID) read right after each insert is the id just given, since nothing else in the
            // test writes to this file in between.
            ids.append(scalar(QStringLiteral("SELECT MAX(ID) FROM BAN_COLLECTION")).toInt());
        }
        return showPage(std::min(3, pageSize));
    }
    QVariant column(int id, const char *column)
    {
        // The column name is spliced in with arg because an identifier cannot be bound as a
        // parameter. Callers pass only fixed names, and the id is bound.
        return scalar(QStringLiteral("SELECT %1 FROM BAN_COLLECTION WHERE ID = ?").arg(QLatin1String(column)), {id});
    }
    // Takes grid rows, not ids. Select adds to the current selection, so rows chosen earlier stay
    // chosen; whole rows are selected through column 0.
    void select(const QList<int> &rows)
    {
        TfrmKalvorCollectionGrid *grid = page->grid();
        for (int row : rows)
            grid->selectionModel()->select(grid->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Maps a record id to its row in the page's main data set, whose rows the grid shows.
    int rowOf(int id) { return page->mainDataSet().findRow(id); }
    // Every update of this record fails from now on.
    void failUpdatesOf(int id)
    {
        // A BEFORE UPDATE trigger raises a user exception for one id, so the database refuses just
        // that record's update and a multi-record write fails partway. The exception has a fixed
        // name, so this is called once per Scene.
        exec(QStringLiteral("CREATE EXCEPTION E_TEST_FORCED 'forced failure'"));
        exec(QStringLiteral("CREATE TRIGGER TEST_FORCED_FAILURE FOR BAN_COLLECTION BEFORE UPDATE AS BEGIN "
                            "IF (NEW.ID = %1) THEN EXCEPTION E_TEST_FORCED; END")
                 .arg(id));
    }
};

// Null when the column has no input or its input is not a QLineEdit. Callers use it only for
// text-like columns.
QLineEdit *lineEdit(RecordFieldInputs *inputs, const char *column)
{
    return qobject_cast<QLineEdit *>(inputs->input(QLatin1String(column)));
}

} // namespace

class TestMultiEditWindows : public QObject
{
    Q_OBJECT
private slots:
    void ticksFollowTheInputs();
    void selectedRecordsGetTheTickedFields();
    void loadsAskedForDuringABulkWriteWait();
    void failedSaveReopensWithTicksAndValues();
    void keywordsOfOneAndOfSeveralRecords();
    void everyMatchingRecordBeyondTheWindow();
    void tableWindowOffersNewValuesAndSaves();
    void tableWindowKeepsRefusedEditsUntilCancelled();
    void tableWindowLayoutPicturesAndLists();
};

void TestMultiEditWindows::ticksFollowTheInputs()
{
    Scene s;
    QVERIFY(s.open());
    // The dialog is built directly with a count of 12345 rather than from a selection, to check
    // that the count label groups the digits.
    TfrmKalvorCollectionMultiEdit dialog(s.dm, *s.page->filterPanel()->listModule(), 12345, s.page.get());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Multi Edit"));
    QCOMPARE(dialog.labRecordCount->text(), QStringLiteral("You have 12,345 selected records"));
    RecordFieldInputs *inputs = dialog.inputs();
    // The dialog offers 24 field inputs spread over tabs, the first two being General and
    // Personal.
    QCOMPARE(inputs->columns().size(), 24);
    QCOMPARE(inputs->tabText(0), QStringLiteral("General"));
    QCOMPARE(inputs->tabText(1), QStringLiteral("Personal"));

    // Typing ticks the box, emptying clears it.
    QLineEdit *name = lineEdit(inputs, "NAME");
    // keyClicks sends real key events, so the tick must follow from the input reacting to typing,
    // as it would for a user.
    QTest::keyClicks(name, QStringLiteral("ab"));
    QVERIFY(inputs->tick(QStringLiteral("NAME"))->isChecked());
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Delete);
    QVERIFY(!inputs->tick(QStringLiteral("NAME"))->isChecked());

    // Clearing a box by hand empties its input.
    QLineEdit *year = lineEdit(inputs, "ISSUED_YEAR");
    QTest::keyClicks(year, QStringLiteral("1950"));
    QCheckBox *yearTick = inputs->tick(QStringLiteral("ISSUED_YEAR"));
    QVERIFY(yearTick->isChecked());
    // click() unticks the box as a user would, and the input must be emptied in turn.
    yearTick->click();
    QVERIFY(year->text().isEmpty());

    // A box ticked on a blank input is a field to clear.
    QTest::keyClicks(lineEdit(inputs, "MINTAGE"), QStringLiteral("1,500"));
    inputs->tick(QStringLiteral("CATALOG_NUMBER"))->setChecked(true);
    dialog.chkRemoveBackImage->setChecked(true);
    // edit() keeps only ticked fields. NAME and ISSUED_YEAR were unticked above, so only MINTAGE
    // and CATALOG_NUMBER remain. "1,500", typed with a group separator, becomes the integer 1500.
    // The blank but ticked CATALOG_NUMBER is present with a null value, meaning the field is
    // cleared. Picture removal travels in separate flags, of which only removeBack is set.
    MultiRecordEdit edit = dialog.edit();
    QCOMPARE(edit.values.keys().size(), 2);
    QCOMPARE(edit.values.value(QStringLiteral("MINTAGE")).toLongLong(), 1500LL);
    QVERIFY(edit.values.contains(QStringLiteral("CATALOG_NUMBER")));
    QVERIFY(edit.values.value(QStringLiteral("CATALOG_NUMBER")).isNull());
    QVERIFY(edit.removeBack && !edit.removeFront && !edit.removeAdditional);

    // Clear All drops every tick and empties every input, so the edit would write nothing.
    dialog.action(QStringLiteral("acnClearAll"))->trigger();
    QVERIFY(!dialog.edit().anyTicked());
    QVERIFY(lineEdit(inputs, "MINTAGE")->text().isEmpty());
}

void TestMultiEditWindows::selectedRecordsGetTheTickedFields()
{
    Scene s;
    QVERIFY(s.open());
    // Alpha and Gamma are selected by id. Beta is left out to check that it is untouched.
    s.select({s.rowOf(s.ids[0]), s.rowOf(s.ids[2])});
    QString count;
    // EditMulti calls this in place of running the dialog; its return value tells the page whether
    // to write. The count label is read here because the dialog is reachable only inside this
    // hook.
    s.page->execMultiEditDialog = [&](TfrmKalvorCollectionMultiEdit &dialog) {
        count = dialog.labRecordCount->text();
        // "Name:" ticked with a blank input clears the names.
        dialog.inputs()->tick(QStringLiteral("NAME"))->setChecked(true);
        // A value containing a quote checks that text reaches the database exactly as typed.
        QTest::keyClicks(lineEdit(dialog.inputs(), "CUSTOM2"), QStringLiteral("x'y"));
        dialog.action(QStringLiteral("acnSaveAndClose"))->trigger();
        // Save and Close sets the dialog's result, and the hook reports that result rather than a
        // fixed true.
        return dialog.result() == QDialog::Accepted;
    };
    s.page->EditMulti();
    QCOMPARE(count, QStringLiteral("You have 2 selected records"));
    // s.ui collects messages instead of showing them. Any message here means the write failed, and
    // the last one is printed.
    QVERIFY2(s.ui.messages.isEmpty(), qPrintable(s.ui.lastMessage()));
    for (int id : {s.ids[0], s.ids[2]}) {
        QVERIFY(s.column(id, "NAME").isNull());
        QCOMPARE(s.column(id, "CUSTOM2").toString(), QStringLiteral("x'y"));
        // GROUP_NAME was not ticked, so it keeps the 'G' written by Scene::open.
        QCOMPARE(s.column(id, "GROUP_NAME").toString(), QStringLiteral("G"));
        // The list shows what was written, without a reload.
        QVERIFY(s.page->mainDataSet().value(s.rowOf(id), QStringLiteral("NAME")).isNull());
        // The written values appear in the list with nothing pending, so no second post is needed.
        QVERIFY(!s.page->mainDataSet().hasPendingChanges());
    }
    // Beta was not selected, so it keeps its name and gets no CUSTOM2.
    QCOMPARE(s.column(s.ids[1], "NAME").toString(), QStringLiteral("Beta"));
    QVERIFY(s.column(s.ids[1], "CUSTOM2").isNull());
}

void TestMultiEditWindows::loadsAskedForDuringABulkWriteWait()
{
    // Between slices the progress box lets timers and queued calls run; a
    // load one of them asks for must not replace the rows under the write.
    Scene s;
    QVERIFY(s.open());
    s.select({s.rowOf(s.ids[0]), s.rowOf(s.ids[2])});
    int asked = 0;
    bool loadedMeanwhile = false;
    // Called at each progress step of the write. It asks for a full reload right then and records
    // whether the page started loading while the write was still running.
    s.ui.onProgress = [&](const QString &, int, int) {
        ++asked;
        s.page->SetDataSetMain(true);
        loadedMeanwhile = loadedMeanwhile || s.page->inProgress();
    };
    // Counts finished loads, so the deferred reload can be seen after EditMulti has returned.
    QSignalSpy loads(s.page.get(), &TfrmKalvorCollection::loadFinished);
    s.page->execMultiEditDialog = [&](TfrmKalvorCollectionMultiEdit &dialog) {
        QTest::keyClicks(lineEdit(dialog.inputs(), "CUSTOM2"), QStringLiteral("z"));
        dialog.action(QStringLiteral("acnSaveAndClose"))->trigger();
        return dialog.result() == QDialog::Accepted;
    };
    s.page->EditMulti();
    // asked > 0 proves the hook ran during the write, so the check on loadedMeanwhile is not
    // vacuous.
    QVERIFY(asked > 0);
    QVERIFY(!loadedMeanwhile);
    QVERIFY2(s.ui.messages.isEmpty(), qPrintable(s.ui.lastMessage()));
    // The load asked for is made once the write is over.
    QTRY_VERIFY(loads.count() > 0);
    QTRY_VERIFY(!s.page->inProgress());
    // After the reload, both selected records show the value that was written.
    for (int id : {s.ids[0], s.ids[2]})
        QCOMPARE(s.page->mainDataSet().value(s.rowOf(id), QStringLiteral("CUSTOM2")).toString(), QStringLiteral("z"));
}

void TestMultiEditWindows::failedSaveReopensWithTicksAndValues()
{
    Scene s;
    QVERIFY(s.open());
    // Gamma's update will be refused, so a write over all three records cannot complete.
    s.failUpdatesOf(s.ids[2]);
    // Raw rows 0 to 2 select the whole page, whatever order the records are in.
    s.select({0, 1, 2});
    int shown = 0;
    QString reopenedCustom;
    bool reopenedTick = false;
    bool reopenedPictures = false;
    // The page calls this hook twice. The first call types a value, ticks a picture option and
    // saves. After the failure the page reopens the dialog, and the second call records its state
    // and cancels by returning false.
    s.page->execMultiEditDialog = [&](TfrmKalvorCollectionMultiEdit &dialog) {
        if (++shown == 1) {
            QTest::keyClicks(lineEdit(dialog.inputs(), "CUSTOM1"), QStringLiteral("kept"));
            dialog.chkRemoveAdditionalImages->setChecked(true);
            dialog.action(QStringLiteral("acnSaveAndClose"))->trigger();
            // Returning true tells the page to write; the forced failure then brings the dialog
            // back.
            return true;
        }
        reopenedCustom = lineEdit(dialog.inputs(), "CUSTOM1")->text();
        reopenedTick = dialog.inputs()->tick(QStringLiteral("CUSTOM1"))->isChecked();
        reopenedPictures = dialog.chkRemoveAdditionalImages->isChecked();
        return false;
    };
    s.page->EditMulti();
    QCOMPARE(shown, 2);
    QCOMPARE(reopenedCustom, QStringLiteral("kept"));
    QVERIFY(reopenedTick);
    QVERIFY(reopenedPictures);
    // Exactly one message is shown, headed "Error at Applying Data." and carrying the trigger's
    // exception text.
    QCOMPARE(s.ui.messages.size(), 1);
    QVERIFY(s.ui.lastMessage().startsWith(QStringLiteral("Error at Applying Data.")));
    QVERIFY(s.ui.lastMessage().contains(QStringLiteral("forced failure")));
    // No record keeps "kept", not even Alpha or Beta, whose updates the trigger allows: the write
    // is all or nothing.
    for (int id : s.ids)
        QCOMPARE(s.column(id, "CUSTOM1").toString(), QStringLiteral("c"));
}

void TestMultiEditWindows::keywordsOfOneAndOfSeveralRecords()
{
    Scene s;
    QVERIFY(s.open());
    // The new keyword's id is read back by name, because the selector's items carry ids in
    // Qt::UserRole.
    s.exec(QStringLiteral("INSERT INTO BAN_KEYWORDS (NAME, SYS) VALUES ('Zebra', 0)"));
    const int zebra = s.scalar(QStringLiteral("SELECT ID FROM BAN_KEYWORDS WHERE NAME = 'Zebra'")).toInt();
    // Sets the check state of the item whose UserRole id is Zebra's and leaves the other items as
    // they are.
    const auto tickZebra = [zebra](TfrmKalvorMultiSelectKeywords &selector, Qt::CheckState state) {
        QListWidget *list = selector.list();
        for (int r = 0; r < list->count(); ++r) {
            if (list->item(r)->data(Qt::UserRole).toInt() == zebra)
                list->item(r)->setCheckState(state);
        }
    };

    // One record: two-state ticks.
    s.page->detailsRight()->pageControl()->setCurrentIndex(TfrmKalvorCollectionDetailsRight::TabKeywordsStatus);
    // With the keywords tab showing and Beta current, the selector works on this one record.
    s.page->grid()->setCurrentRow(s.rowOf(s.ids[1]));
    s.page->execKeywordDialog = [&](TfrmKalvorMultiSelectKeywords &selector) {
        tickZebra(selector, Qt::Checked);
        // accept() closes the selector as OK, and returning true lets the page write.
        selector.accept();
        return true;
    };
    s.page->EditKeywords();
    // Exactly one link from Beta to Zebra must exist, and the record's last-edit date column must
    // be filled.
    QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COL_KEY_LINK WHERE COL_ID = ? AND KEY_ID = ?"), {s.ids[1], zebra}).toInt(), 1);
    QVERIFY(!s.column(s.ids[1], "RECORD_LAST_COLNECT_DATA_EDIT").isNull());
    // The current record's keywords are read again.
    QTRY_VERIFY(s.page->detailsRight()->keywordsLabel()->text().contains(QStringLiteral("Zebra")));

    // Several records: "Remove Existing Keywords" with nothing ticked.
    s.select({0, 1, 2});
    // With several records selected, Remove Existing Keywords with nothing ticked removes every
    // link of those records. All three are selected, so the link table ends empty, Beta's new link
    // included.
    s.page->execKeywordDialog = [&](TfrmKalvorMultiSelectKeywords &selector) {
        selector.removeExistingBox()->setChecked(true);
        selector.accept();
        return true;
    };
    s.page->EditKeywords();
    QVERIFY2(s.ui.messages.isEmpty(), qPrintable(s.ui.lastMessage()));
    QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COL_KEY_LINK")).toInt(), 0);
}

void TestMultiEditWindows::everyMatchingRecordBeyondTheWindow()
{
    Scene s;
    // Page size 2 with three records, so one matching record lies outside the loaded rows.
    QVERIFY(s.open(2));
    QLabel *offer = s.page->findChild<QLabel *>(QStringLiteral("labSelectAllMatching"));
    QVERIFY(offer);
    QVERIFY(offer->isHidden());
    // Selecting both loaded rows reveals the offer, which counts all 3 matching records.
    s.select({0, 1});
    QVERIFY(offer->isVisible());
    QVERIFY(offer->text().contains(QStringLiteral("Select all 3 matching records")));
    // Emitting linkActivated acts as a click on the label's link.
    emit offer->linkActivated(QStringLiteral("all"));
    QVERIFY(s.page->allMatchingSelected());

    QString count;
    // The dialog must count 3, not the 2 selected rows, and every record must get CUSTOM1,
    // including the one that was never loaded.
    s.page->execMultiEditDialog = [&](TfrmKalvorCollectionMultiEdit &dialog) {
        count = dialog.labRecordCount->text();
        QTest::keyClicks(lineEdit(dialog.inputs(), "CUSTOM1"), QStringLiteral("all"));
        dialog.action(QStringLiteral("acnSaveAndClose"))->trigger();
        return true;
    };
    s.page->EditMulti();
    QCOMPARE(count, QStringLiteral("You have 3 selected records"));
    for (int id : s.ids)
        QCOMPARE(s.column(id, "CUSTOM1").toString(), QStringLiteral("all"));
    // The list is read again and the choice is over.
    QVERIFY(!s.page->allMatchingSelected());
    // Waits up to 20000 ms for the reload that follows the write, so the next selection works on
    // fresh rows.
    QVERIFY(QTest::qWaitFor([&] { return !s.page->inProgress(); }, 20000));

    // Unselecting a row ends the choice as well.
    s.select({0, 1});
    emit offer->linkActivated(QStringLiteral("all"));
    QVERIFY(s.page->allMatchingSelected());
    // Deselecting a single row must end the all-matching choice at once.
    s.page->grid()->selectionModel()->select(s.page->grid()->model()->index(0, 0),
                                             QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    QVERIFY(!s.page->allMatchingSelected());
}

namespace {

// The list editor the table opens on a cell, as the user would type into it.
QComboBox *openListEditor(QTableView *table, const QModelIndex &index)
{
    // The current index is set first so that the view opens its editor on that cell. The combo box
    // is searched for among the viewport's children, and findChild gives null when the cell's
    // editor is not a combo box.
    table->setCurrentIndex(index);
    table->edit(index);
    return table->viewport()->findChild<QComboBox *>();
}

} // namespace

void TestMultiEditWindows::tableWindowOffersNewValuesAndSaves()
{
    Scene s;
    QVERIFY(s.open());
    s.select({s.rowOf(s.ids[0]), s.rowOf(s.ids[2])});
    bool ran = false;
    // The window is shown rather than run modally. The checks sit in an inner lambda that is
    // called at once, because QVERIFY and QCOMPARE end in a plain return that a bool-returning
    // hook cannot hold. The window's result is read after the inner lambda, whether or not a check
    // failed.
    s.page->execMultiEditTable = [&](TfrmKalvorCollectionMultiEditTable &window) {
        ran = true;
        window.show();
        [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(window.windowTitle(), QStringLiteral("Multi Edit"));
            QTableView *table = window.table();
            // Two selected records give two table rows.
            QCOMPARE(table->model()->rowCount(), 2);
            const int denomination = window.columnOf(QStringLiteral("DENOMINATION"));
            QVERIFY(!table->isColumnHidden(denomination));
            // In the default layout DENOMINATION is shown and GROUP_NAME is hidden.
            QVERIFY(table->isColumnHidden(window.columnOf(QStringLiteral("GROUP_NAME"))));

            // A denomination typed into one row is offered in the next.
            QComboBox *combo = openListEditor(table, table->model()->index(0, denomination));
            QVERIFY(combo);
            // setEditText enters a value that is not yet in the list. Moving focus to the table
            // closes and commits the editor, and QTRY_ waits until the combo box is gone.
            combo->setEditText(QStringLiteral("77 Soles"));
            table->setFocus();
            QTRY_VERIFY(!table->viewport()->findChild<QComboBox *>());
            QComboBox *next = openListEditor(table, table->model()->index(1, denomination));
            QVERIFY(next);
            // The second row's list must offer "77 Soles", which can only come from the first
            // row's edit.
            QVERIFY(next->findText(QStringLiteral("77 Soles")) >= 0);
            table->setFocus();

            // Typed into the table, a number without digits has no sort key.
            table->model()->setData(table->model()->index(1, window.columnOf(QStringLiteral("WORLD_PAPER_MONEY_NUMBER"))),
                                    QStringLiteral("ABC"));
            // bDenomination must be set by now, after the denomination edit.
            QVERIFY(window.bDenomination);
            window.action(QStringLiteral("acnSaveAndClose"))->trigger();
            // Save and Close leaves the window Accepted only when the write went through.
            QCOMPARE(window.result(), int(QDialog::Accepted));
        }();
        return window.result() == QDialog::Accepted;
    };
    s.page->EditMultiTable();
    QVERIFY(ran);
    QVERIFY2(s.ui.messages.isEmpty(), qPrintable(s.ui.lastMessage()));
    QVERIFY(!s.page->mainDataSet().hasPendingChanges());
    const QList<int> rows{s.ids[0], s.ids[2]};
    // Exactly one record other than Beta has the new denomination, because only row 0 was given
    // it.
    QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION WHERE DENOMINATION = '77 Soles' AND ID <> ?"), {s.ids[1]}).toInt(), 1);
    int abc = -1;
    // The test does not assume which id row 1 holds, so the record given "ABC" is found by its
    // stored value.
    for (int id : rows) {
        if (s.column(id, "WORLD_PAPER_MONEY_NUMBER").toString() == QLatin1String("ABC"))
            abc = id;
    }
    QVERIFY(abc > 0);
    // A number with no digits leaves the _K column null, and the edit still fills the last-edit
    // date.
    QVERIFY(s.column(abc, "WORLD_PAPER_MONEY_NUMBER_K").isNull());
    QVERIFY(!s.column(abc, "RECORD_LAST_COLNECT_DATA_EDIT").isNull());
    QVERIFY(s.column(s.ids[1], "DENOMINATION").isNull());
    // The value given to the list in memory is not kept once it is closed.
    QVERIFY(!s.page->filterPanel()->listModule()->tabDenomination.hasPendingChanges());
}

void TestMultiEditWindows::tableWindowKeepsRefusedEditsUntilCancelled()
{
    Scene s;
    QVERIFY(s.open());
    // Beta's update is refused, while Alpha's and Gamma's would go through on their own.
    s.failUpdatesOf(s.ids[1]);
    s.page->execMultiEditTable = [&](TfrmKalvorCollectionMultiEditTable &window) {
        window.show();
        [&] {
            // One row selected: every loaded row is shown.
            QTableView *table = window.table();
            QCOMPARE(table->model()->rowCount(), 3);
            const int custom = window.columnOf(QStringLiteral("CUSTOM2"));
            // Each row gets its own text, "typed 0" to "typed 2", so that a kept edit can be told
            // apart from the others.
            for (int r = 0; r < 3; ++r)
                table->model()->setData(table->model()->index(r, custom), QStringLiteral("typed %1").arg(r));
            window.action(QStringLiteral("acnSaveAndClose"))->trigger();
            // Refused: the window stays with every edit.
            QVERIFY(window.isVisible());
            // After the refused save: the result stays Rejected, one message is shown, row 2's
            // edit is still in the table and the main data set still has pending changes.
            QCOMPARE(window.result(), int(QDialog::Rejected));
            QCOMPARE(s.ui.messages.size(), 1);
            QCOMPARE(table->model()->index(2, custom).data().toString(), QStringLiteral("typed 2"));
            QVERIFY(s.page->mainDataSet().hasPendingChanges());
            // Cancel drops the edits, and the hook returns false so the page writes nothing.
            window.action(QStringLiteral("acnCancelAndClose"))->trigger();
        }();
        return false;
    };
    s.page->EditMultiTable();
    // Nothing is pending and no record got CUSTOM2, not even the two the trigger would have let
    // through.
    QVERIFY(!s.page->mainDataSet().hasPendingChanges());
    for (int id : s.ids)
        QVERIFY(s.column(id, "CUSTOM2").isNull());
}

void TestMultiEditWindows::tableWindowLayoutPicturesAndLists()
{
    Scene s;
    QVERIFY(s.open());
    // A small red JPEG is stored as Alpha's small front picture, so the picture column has
    // something to draw for that row only.
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && red.save(&buffer, "JPG"));
    s.exec(QStringLiteral("UPDATE BAN_COLLECTION SET IMAGE_FRONT_SMALL = ? WHERE ID = ?"), {jpeg, s.ids[0]});
    TDMKalvorList *lists = s.page->filterPanel()->listModule();
    // Both lists are closed so the test can see which ones the window opens again.
    lists->tabDenomination.close();
    lists->tabShape.close();
    // Counts the windows. The two EditMultiTable calls at the end take different branches below.
    int opened = 0;
    s.page->execMultiEditTable = [&](TfrmKalvorCollectionMultiEditTable &window) {
        window.show();
        [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTableView *table = window.table();
            // The lists of the shown list columns are read under a box; a
            // hidden column's list is not.
            QTRY_VERIFY(lists->tabDenomination.isOpen());
            QVERIFY(!lists->tabShape.isOpen());
            // The loading must be reported as a busy status with this text.
            QVERIFY(s.ui.busyStatuses.contains(QStringLiteral("Loading Lookup Data...")));
            const int front = window.columnOf(QStringLiteral("IMAGE_FRONT_SMALL"));
            const int name = window.columnOf(QStringLiteral("NAME"));
            QHeaderView *header = table->horizontalHeader();
            // opened++ yields 0 for the first window and 1 for the second.
            if (opened++ == 0) {
                // Pictures hidden at first; "Show Images" shows them, rows as high as a picture.
                QVERIFY(table->isColumnHidden(front));
                window.action(QStringLiteral("acnShowImages"))->trigger();
                QVERIFY(!table->isColumnHidden(front));
                // Show Images makes the default row height 80.
                QCOMPARE(table->verticalHeader()->defaultSectionSize(), 80);
                const QModelIndex alpha = table->model()->index(0, front);
                QCOMPARE(table->model()->index(0, name).data().toString(), QStringLiteral("Alpha"));
                // The picture arrives after the cell is shown, so QTRY_ waits for it. Beta's cell
                // has no picture and so no decoration.
                QTRY_VERIFY(alpha.data(Qt::DecorationRole).value<QImage>().width() > 0);
                QVERIFY(table->model()->index(1, front).data(Qt::DecorationRole).isNull());
                // The user's arrangement: Name moved last, Denomination hidden.
                header->moveSection(header->visualIndex(name), header->count() - 1);
                table->setColumnHidden(window.columnOf(QStringLiteral("DENOMINATION")), true);
                // A click on the panel's pictures shows both sides large.
                emit window.details()->picturesClicked(s.ids[0]);
                // Returns the first visible viewer among the top-level widgets, or null. The final
                // cast gives both returns one type, so the lambda's return type can be deduced.
                const auto viewer = [] {
                    for (QWidget *w : QApplication::topLevelWidgets()) {
                        if (auto *v = qobject_cast<TfrmKalvorDlgPictureDouble *>(w); v && v->isVisible())
                            return v;
                    }
                    return static_cast<TfrmKalvorDlgPictureDouble *>(nullptr);
                };
                QVERIFY(viewer());
                // The viewer's title is the panel's name-and-year text.
                QCOMPARE(viewer()->windowTitle(), window.details()->nameYear());
                viewer()->close();
            } else {
                // Kept from the last window; "Restore Defaults" brings the designed one back.
                QVERIFY(!table->isColumnHidden(front));
                QVERIFY(table->isColumnHidden(window.columnOf(QStringLiteral("DENOMINATION"))));
                // Name still sits after UNIQUE_NUMBER, as arranged in the first window.
                QVERIFY(header->visualIndex(name) > header->visualIndex(window.columnOf(QStringLiteral("UNIQUE_NUMBER"))));
                window.action(QStringLiteral("acnRestoreDefaults"))->trigger();
                QVERIFY(table->isColumnHidden(front));
                QVERIFY(!table->isColumnHidden(window.columnOf(QStringLiteral("DENOMINATION"))));
                // Restore Defaults hides the pictures again, shows DENOMINATION, puts Name back
                // before COU_ID and unchecks Show Images.
                QVERIFY(header->visualIndex(name) < header->visualIndex(window.columnOf(QStringLiteral("COU_ID"))));
                QVERIFY(!window.action(QStringLiteral("acnShowImages"))->isChecked());
            }
            // Cancel leaves the records unwritten, and the hook's false tells the page the same.
            window.action(QStringLiteral("acnCancelAndClose"))->trigger();
        }();
        return false;
    };
    // Two runs in a row: the second window must open with the layout the first one left.
    s.page->EditMultiTable();
    s.page->EditMultiTable();
    QCOMPARE(opened, 2);
}

QTEST_MAIN(TestMultiEditWindows)
#include "tst_multieditwindows.moc"
