/*
 * Tests the purchase and sale rows of a record in three places. The add dialogs write into one
 * cached data set row. The editor's grid keeps its edits until the editor saves. The Collection
 * page's lower grid writes each edit and deletion at once and keeps its column layout per kind. A
 * last test adds one row to several selected records through a single dialog. MoneyFile gives each
 * test its own database and user folder, with two records, two people and the list module.
 * ScriptedDatabaseUi answers questions from its answers string and records the questions and
 * messages for the checks. Tests replace the modal run through execDialog hooks.
 */
#include "ScriptedDatabaseUi.h"
#include "TestFolder.h"
#include "TestSql.h"

#include "collection/CollectionFilter.h"
#include "collection/CollectionMoneyPage.h"
#include "collection/FormKalvorCollection.h"
#include "collection/FormKalvorCollectionDetails.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "collection/CollectionGridModel.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/KalvorDataBaseManagment.h"
#include "editing/FormKalvorCollectionAddPurchase.h"
#include "editing/FormKalvorCollectionAddSingle.h"
#include "editing/MoneyRowInputs.h"
#include "editing/MoneyRowsGrid.h"
#include "editing/RecordEditing.h"
#include "editing/RecordPurchasesSalesTab.h"
#include "lists/DataModuleKalvorList.h"
#include "platform/data/CachedDataSet.h"
#include "platform/widgets/NullableDateEdit.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

namespace {

// A collection file of the test's own with two records, a person and the
// lookup lists, on a data module whose questions the test answers.
struct MoneyFile
{
    // Owns the file and the user folder. ui must come before dm, which is built with a pointer to
    // it.
    TestFolder folder;
    ScriptedDatabaseUi ui;
    TDMKalvor dm{&ui};
    // Created only after the connection is open, because the list module is built on the data
    // module.
    std::unique_ptr<TDMKalvorList> lists;
    qint64 alpha = 0;
    qint64 beta = 0;
    int anne = 0;
    int bob = 0;

    // The user folder variable must be set before Settings().load(), so the settings and stored
    // layouts come from this test's folder. Returns false if the file cannot be created or
    // connected.
    bool open()
    {
        qputenv("KALVOR_USER_FOLDER", QFile::encodeName(folder.dataPath(QStringLiteral("user"))));
        Settings().load();
        const QString file = folder.dataPath(QStringLiteral("money.fdb"));
        if (!CreateDatabase(dm, file, false, ui) || !dm.SetConnection(file))
            return false;
        FbAttachment &db = dm.ADConnection1;
        ExecSql(db, QStringLiteral("INSERT INTO BAN_COLLECTION (NAME) VALUES ('Alpha')"));
        alpha = ScalarSql(db, QStringLiteral("SELECT MAX(ID) FROM BAN_COLLECTION")).toLongLong();
        ExecSql(db, QStringLiteral("INSERT INTO BAN_COLLECTION (NAME) VALUES ('Beta')"));
        beta = ScalarSql(db, QStringLiteral("SELECT MAX(ID) FROM BAN_COLLECTION")).toLongLong();
        ExecSql(db, QStringLiteral("INSERT INTO BAN_PEOPLE (NAME) VALUES ('Zoe Bob')"));
        bob = ScalarSql(db, QStringLiteral("SELECT MAX(ID) FROM BAN_PEOPLE")).toInt();
        // The doubled quote escapes the apostrophe in SQL. The lower-case "anne" must still sort
        // before "Zoe", which byte order would not do, so the dialog test checks a case-blind
        // sort.
        ExecSql(db, QStringLiteral("INSERT INTO BAN_PEOPLE (NAME) VALUES ('anne O''Neil')"));
        anne = ScalarSql(db, QStringLiteral("SELECT MAX(ID) FROM BAN_PEOPLE")).toInt();
        lists = std::make_unique<TDMKalvorList>(dm);
        // Loads the lookup lists the dialogs and grids read.
        lists->SetDataSetApplicationStart();
        return true;
    }

    void purchase(qint64 record, const QDate &date, int quantity, double value, const QString &note)
    {
        // Writes straight to the table, bypassing every dialog. The sum comes from MoneyRowSum so
        // the row matches what the UI computes, for example 2 × 1.5 = 3.
        ExecSql(dm.ADConnection1,
                QStringLiteral("INSERT INTO BAN_COLLECTION_PURCHASES (COL_ID, PURCHASE_DATE, PURCHASE_QUANTITY, PURCHASE_VALUE, "
                               "PURCHASE_SUM, NOTE) VALUES (?, ?, ?, ?, ?, ?)"),
                {record, date, quantity, value, MoneyRowSum(quantity, value), note});
    }

    int count(const char *table, qint64 record)
    {
        // The table name goes into the SQL text. Only the record id is bound.
        return ScalarSql(dm.ADConnection1, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COL_ID = ?").arg(QLatin1String(table)), {record})
            .toInt();
    }
};

// Types into a cell's editor and ends the edit with Enter, as a user does.
bool typeIntoCell(QTableView *view, const QModelIndex &index, const QString &text)
{
    // Returns false if the cell's editor is not a line edit. selectAll makes the typed text
    // replace the old value. Return ends the edit, and callers poll for the result because the
    // hand-over can come later.
    view->setCurrentIndex(index);
    view->edit(index);
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(index));
    if (!editor)
        return false;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    return true;
}

bool dateHasFocus(const TfrmKalvorCollectionAddMoneyRow &d)
{
    QWidget *focus = d.focusWidget();
    // The date editor is a composite, so focus on any of its children counts too.
    return focus && (focus == d.edtDate || d.edtDate->isAncestorOf(focus));
}

QString money(const QString &amount)
{
    // For example, "10.00" becomes "10.00 " followed by the currency from the settings.
    return amount + QLatin1Char(' ') + Settings().FCurrency;
}

} // namespace

class TestMoneyGrids : public QObject
{
    Q_OBJECT
private slots:
    void dialogRefusesABlankRowAndBindsItsFields();
    void editorGridEditsInPlaceAndMarksTheSet();
    void editorSavesAnEditTypedIntoItsGridAlone();
    void pageEditsOnlyAfterADoubleClickAndDeletesWhenAsked();
    void pageKeepsItsLayoutsUntilRestored();
    void addPurchaseToTwoSelectedRecords();
};

void TestMoneyGrids::dialogRefusesABlankRowAndBindsItsFields()
{
    MoneyFile f;
    QVERIFY(f.open());
    CachedDataSet set(&f.dm.ADConnection1, QStringLiteral("tabPurchases"));
    // A new row for alpha in a set opened for alpha. The dialog edits this row in place.
    OpenMoneyRows(set, MoneyKind::Purchases, f.alpha);
    const int row = set.appendRow();
    InitMoneyRow(set, row, MoneyKind::Purchases, f.alpha);

    TfrmKalvorCollectionAddPurchase d(f.dm, *f.lists, set, row);
    QCOMPARE(d.windowTitle(), QStringLiteral("Add Purchase"));
    d.show();
    QVERIFY(dateHasFocus(d));
    QVERIFY(!d.labSelectedRecords->isVisible());
    // People sorted by name, nobody first.
    QCOMPARE(d.cbPerson->combo()->count(), 3);
    QCOMPARE(d.cbPerson->combo()->itemText(1), QStringLiteral("anne O'Neil"));

    // Nothing but the new row's 0s: OK is refused, the focus goes to the date.
    d.edtQuantity->setFocus();
    // A row holding only the new row's zeros is refused. The dialog stays open as Rejected and
    // puts the focus back on the date.
    d.accept();
    QVERIFY(d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(dateHasFocus(d));

    d.edtQuantity->selectAll();
    QTest::keyClicks(d.edtQuantity, QStringLiteral("4"));
    d.edtValue->selectAll();
    QTest::keyClicks(d.edtValue, QStringLiteral("2.5"));
    // The sum is written to the set as soon as the value is typed: 4 × 2.5 = 10.
    QCOMPARE(set.value(row, QStringLiteral("PURCHASE_SUM")).toDouble(), 10.0);
    QCOMPARE(d.edtSum->text(), money(QStringLiteral("10.00")));
    QVERIFY(d.edtSum->isReadOnly());
    d.cbPerson->combo()->setCurrentIndex(1);
    QCOMPARE(set.value(row, QStringLiteral("PEO_ID")).toInt(), f.anne);
    d.memNote->setPlainText(QStringLiteral("at the fair"));
    d.edtDate->setNullableDate(QDate(2021, 6, 1));
    QCOMPARE(set.value(row, QStringLiteral("NOTE")).toString(), QStringLiteral("at the fair"));
    QCOMPARE(set.value(row, QStringLiteral("PURCHASE_DATE")).toDate(), QDate(2021, 6, 1));

    // The caller's write refuses: the dialog stays with what was typed.
    bool refuse = true;
    // A false result from onAccept keeps the dialog open with its fields as typed.
    d.onAccept = [&] { return !refuse; };
    d.accept();
    QVERIFY(d.isVisible());
    refuse = false;
    d.accept();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(set.value(row, QStringLiteral("PURCHASE_QUANTITY")).toInt(), 4);
    QCOMPARE(set.value(row, QStringLiteral("PURCHASE_VALUE")).toDouble(), 2.5);

    // The sale dialog: its own caption and person, and the count line when asked.
    CachedDataSet sales(&f.dm.ADConnection1, QStringLiteral("tabSales"));
    OpenMoneyTemplate(sales, MoneyKind::Sales);
    // A template row with record id -1 stands for every selected record. The count line is asked
    // for before showing.
    const int template_ = sales.appendRow();
    InitMoneyRow(sales, template_, MoneyKind::Sales, -1);
    TfrmKalvorCollectionAddSale sale(f.dm, *f.lists, sales, template_);
    sale.showSelectedRecords(2);
    sale.show();
    QCOMPARE(sale.windowTitle(), QStringLiteral("Add Sale"));
    QVERIFY(sale.labSelectedRecords->isVisible());
    QCOMPARE(sale.labSelectedRecords->text(), QStringLiteral("You have 2 selected records"));
    bool soldTo = false;
    for (QLabel *label : sale.findChildren<QLabel *>())
        soldTo = soldTo || label->text() == QLatin1String("Sold To:");
    QVERIFY(soldTo);
    // A row with only a note counts as filled in, unlike the zero row above.
    sale.memNote->setPlainText(QStringLiteral("only a note"));
    sale.accept();
    QCOMPARE(sale.result(), int(QDialog::Accepted));
}

void TestMoneyGrids::editorGridEditsInPlaceAndMarksTheSet()
{
    MoneyFile f;
    QVERIFY(f.open());
    // Rows are inserted 2020 first. The model shows them by date, so row 0 is 2019 (2 × 1.5) and
    // row 1 is 2020 (1 × 3.0). The total is 6 over 3 pieces, an average of 2.
    f.purchase(f.alpha, QDate(2020, 5, 1), 1, 3.0, QStringLiteral("first\nsecond line"));
    f.purchase(f.alpha, QDate(2019, 5, 1), 2, 1.5, QString());
    RecordDetailSets details(f.dm.ADConnection1);
    details.load(int(f.alpha));
    RecordChangeMarks marks;
    RecordPurchasesSalesTab tab(f.dm, *f.lists, details, marks, [&] { return f.alpha; });
    tab.load();
    tab.resize(900, 500);
    tab.show();

    MoneyRowsGrid *grid = tab.grid(MoneyKind::Purchases);
    MoneyRowsModel *model = grid->model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, MoneyRowsModel::ColDate).data(Qt::EditRole).toDate(), QDate(2019, 5, 1)); // by date
    QCOMPARE(model->note(1), QStringLiteral("first\nsecond line"));
    QCOMPARE(tab.edtPurchaseSum->text(), money(QStringLiteral("6.00")));
    QCOMPARE(tab.edtPurchaseAverage->text(), money(QStringLiteral("2.00")));
    QCOMPARE(grid->footerQuantityText(), QStringLiteral("3.00"));
    // The sum column is computed and cannot be edited.
    QCOMPARE(model->flags(model->index(0, MoneyRowsModel::ColSum)) & Qt::ItemIsEditable, Qt::ItemFlags());

    // Quantity typed in place: the sum follows, the set is marked for the
    // save, the sums follow a moment later.
    QVERIFY(typeIntoCell(grid->view(), model->index(1, MoneyRowsModel::ColQuantity), QStringLiteral("4")));
    // Row 1's quantity of 4 gives 4 × 3.0 = 12. The total becomes 12 + 3 = 15, with 2 + 4 = 6
    // pieces, and the net is sales minus purchases, 0 − 15.
    QTRY_COMPARE(details.tabPurchases.value(1, QStringLiteral("PURCHASE_SUM")).toDouble(), 12.0); // the editor hands over after Enter
    QVERIFY(marks.purchases);
    QVERIFY(!marks.sales);
    QTRY_COMPARE(tab.edtPurchaseSum->text(), money(QStringLiteral("15.00")));
    QCOMPARE(tab.edtSum->text(), money(QStringLiteral("-15.00")));
    QCOMPARE(grid->footerSumText(), QStringLiteral("15.00"));
    QCOMPARE(grid->footerQuantityText(), QStringLiteral("6.00"));

    // "Add" through the dialog, then "Delete" without a question.
    marks = {};
    tab.execDialog = [](QDialog &d) {
        auto &dialog = static_cast<TfrmKalvorCollectionAddMoneyRow &>(d);
        dialog.edtValue->setText(QStringLiteral("7"));
        // setText does not emit textEdited, which fires only on user edits, so the signal is sent
        // by hand for the dialog to take the value.
        emit dialog.edtValue->textEdited(dialog.edtValue->text());
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    };
    tab.Add(MoneyKind::Sales);
    QCOMPARE(details.tabSales.rowCount(), 1);
    QCOMPARE(details.tabSales.value(0, QStringLiteral("SALE_SUM")).toDouble(), 7.0);
    QVERIFY(marks.sales);
    // Net after a sale of 7: 7 − 15 = −8.
    QTRY_COMPARE(tab.edtSum->text(), money(QStringLiteral("-8.00")));
    tab.execDialog = [](QDialog &) { return false; };
    tab.Add(MoneyKind::Sales); // cancelled: no row
    QCOMPARE(details.tabSales.rowCount(), 1);
    grid->setCurrentRow(0);
    // Deletes model row 0, the 2019 row with a sum of 3, without a question, leaving 12. The file
    // still holds both rows.
    tab.Delete(MoneyKind::Purchases);
    QCOMPARE(details.tabPurchases.rowCount(), 1);
    QCOMPARE(tab.edtPurchaseSum->text(), money(QStringLiteral("12.00")));
    QCOMPARE(f.count("BAN_COLLECTION_PURCHASES", f.alpha), 2); // the editor's save writes it, not the grid
}

void TestMoneyGrids::editorSavesAnEditTypedIntoItsGridAlone()
{
    // A value typed into the editor's grid is a change of the record: the
    // editor asks to save it when it is closed, and writes it.
    MoneyFile f;
    QVERIFY(f.open());
    f.purchase(f.alpha, QDate(2020, 5, 1), 1, 3.0, QStringLiteral("n"));
    TfrmKalvorCollection page(f.dm);
    page.setListModule(f.lists.get());
    // Loading is asynchronous, and the spy lets the test wait until it ends.
    QSignalSpy loads(&page, &TfrmKalvorCollection::loadFinished);
    page.resize(1200, 800);
    page.show();
    page.FormActivate(true);
    QVERIFY(QTest::qWaitFor([&] { return loads.count() > 0; }, 20000));
    page.grid()->setCurrentRow(page.mainDataSet().findRow(f.alpha));
    QCOMPARE(page.currentRecordId(), f.alpha);

    f.ui.answers = QStringLiteral("y");
    bool ran = false;
    // Queued because OpenRecordEditor blocks in the editor's modal loop. The body runs once that
    // loop processes events.
    QTimer::singleShot(0, &page, [&] {
        TfrmKalvorCollectionAddSingle *editor = page.recordEditor();
        // A failed check returns from the lambda early. The guard then cancels and closes a
        // still-open editor so the modal loop ends and the test does not hang.
        const auto close = qScopeGuard([editor] {
            if (editor->isVisible()) {
                editor->FCancel = true;
                editor->reject();
            }
        });
        QTRY_VERIFY(editor->isVisible());
        RecordPurchasesSalesTab *tab = editor->purchasesSalesTab();
        QCOMPARE(tab->edtPurchaseSum->text(), money(QStringLiteral("3.00")));
        MoneyRowsGrid *grid = tab->grid(MoneyKind::Purchases);
        editor->pcDetails->setCurrentWidget(tab);
        QVERIFY(typeIntoCell(grid->view(), grid->model()->index(0, MoneyRowsModel::ColValue), QStringLiteral("2.5")));
        // The single piece is revalued to 2.5, so the sum becomes 2.50.
        QTRY_COMPARE(tab->edtPurchaseSum->text(), money(QStringLiteral("2.50")));
        QVERIFY(editor->marks().purchases);
        editor->reject(); // the window's close: asks, then saves
        // Reached only if every check above passed. It is verified after the editor returns.
        ran = true;
    });
    page.OpenRecordEditor(TfrmKalvorCollection::EditorMode::Edit);
    QVERIFY(ran);
    QCOMPARE(f.ui.questions.value(0), QStringLiteral("Do you want to save your changes?"));
    QCOMPARE(ScalarSql(f.dm.ADConnection1, QStringLiteral("SELECT PURCHASE_SUM FROM BAN_COLLECTION_PURCHASES WHERE COL_ID = ?"), {f.alpha})
                 .toDouble(),
             2.5);
}

void TestMoneyGrids::pageEditsOnlyAfterADoubleClickAndDeletesWhenAsked()
{
    MoneyFile f;
    QVERIFY(f.open());
    f.purchase(f.alpha, QDate(2020, 5, 1), 1, 3.0, QStringLiteral("kept"));
    f.purchase(f.alpha, QDate(2021, 5, 1), 2, 1.5, QStringLiteral("to go"));
    // Grouped by people. groupingChanged counts the writes that regroup the list.
    CollectionMoneyPage page(f.dm, *f.lists, MoneyKind::Purchases, [] { return int(ViewBy::People); });
    QSignalSpy grouping(&page, &CollectionMoneyPage::groupingChanged);
    page.resize(800, 300);
    page.show();
    page.setRecord(f.alpha);
    page.ensureLoaded();
    MoneyRowsView *view = page.grid()->view();
    MoneyRowsModel *model = page.grid()->model();
    QCOMPARE(model->rowCount(), 2);

    // Read-only until a double-click without Shift or Ctrl.
    const QModelIndex value = model->index(0, MoneyRowsModel::ColValue);
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    // A double-click with Ctrl does not start editing.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, view->visualRect(value).center());
    QVERIFY(!page.FBottomGridEdit);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(value).center());
    QVERIFY(page.FBottomGridEdit);
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(value));
    QVERIFY(editor);
    editor->selectAll();
    // Row 0 is the 2020 row with one piece, so a value of 5 gives a sum of 5.
    QTest::keyClicks(editor, QStringLiteral("5"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Posted on Enter: written at once in its own transaction, editing ends.
    QTRY_VERIFY(!page.FBottomGridEdit);
    QCOMPARE(ScalarSql(f.dm.ADConnection1, QStringLiteral("SELECT PURCHASE_SUM FROM BAN_COLLECTION_PURCHASES WHERE NOTE = 'kept'")).toDouble(),
             5.0);
    // One regrouping per write: the edit here, the deletion below.
    QCOMPARE(grouping.count(), 1);
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);

    // "Delete" asks every time; No keeps the row.
    page.grid()->setCurrentRow(1);
    f.ui.answers = QStringLiteral("n");
    page.Delete();
    QCOMPARE(f.ui.questions.last(), QStringLiteral("Are you sure that you want to delete the selected record?"));
    QCOMPARE(f.count("BAN_COLLECTION_PURCHASES", f.alpha), 2);
    f.ui.answers = QStringLiteral("y");
    page.Delete();
    // Each Delete asks once, two questions for two calls. Only "y" removes the row.
    QCOMPARE(f.ui.questions.size(), 2);
    QCOMPARE(f.count("BAN_COLLECTION_PURCHASES", f.alpha), 1);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->note(0), QStringLiteral("kept"));
    QCOMPARE(grouping.count(), 2);

    // A refused write keeps the row in the file and says why.
    ExecSql(f.dm.ADConnection1, QStringLiteral("CREATE EXCEPTION E_REFUSED 'delete refused'"));
    ExecSql(f.dm.ADConnection1,
            QStringLiteral("CREATE TRIGGER T_REFUSE FOR BAN_COLLECTION_PURCHASES BEFORE DELETE AS BEGIN EXCEPTION E_REFUSED; END"));
    page.grid()->setCurrentRow(0);
    f.ui.answers = QStringLiteral("y");
    page.Delete();
    // The database's error text reaches the message, and both the model and the file keep the row.
    QVERIFY(f.ui.lastMessage().contains(QLatin1String("delete refused")));
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(f.count("BAN_COLLECTION_PURCHASES", f.alpha), 1);
}

void TestMoneyGrids::pageKeepsItsLayoutsUntilRestored()
{
    MoneyFile f;
    QVERIFY(f.open());
    const auto personWidth = [](CollectionMoneyPage &page) {
        return page.grid()->view()->horizontalHeader()->sectionSize(MoneyRowsModel::ColPerson);
    };
    int designed = 0;
    {
        CollectionMoneyPage page(f.dm, *f.lists, MoneyKind::Sales, [] { return -1; });
        // Read before any change, from a user folder that starts empty.
        designed = personWidth(page);
        page.grid()->view()->horizontalHeader()->resizeSection(MoneyRowsModel::ColPerson, designed + 77);
        page.grid()->view()->horizontalHeader()->hideSection(MoneyRowsModel::ColDate);
    }
    CollectionMoneyPage page(f.dm, *f.lists, MoneyKind::Sales, [] { return -1; });
    QCOMPARE(personWidth(page), designed + 77);
    QVERIFY(page.grid()->view()->horizontalHeader()->isSectionHidden(MoneyRowsModel::ColDate));
    // The purchases keep theirs apart.
    CollectionMoneyPage purchases(f.dm, *f.lists, MoneyKind::Purchases, [] { return -1; });
    // Purchases keep a layout apart from sales, so they still show the designed width.
    QCOMPARE(personWidth(purchases), designed);
    page.action(QStringLiteral("acnSaleRestoreDefaults"))->trigger();
    QCOMPARE(personWidth(page), designed);
    QVERIFY(!page.grid()->view()->horizontalHeader()->isSectionHidden(MoneyRowsModel::ColDate));
}

void TestMoneyGrids::addPurchaseToTwoSelectedRecords()
{
    MoneyFile f;
    QVERIFY(f.open());
    TfrmKalvorCollection page(f.dm);
    page.setListModule(f.lists.get());
    QSignalSpy loads(&page, &TfrmKalvorCollection::loadFinished);
    page.resize(1200, 800);
    page.show();
    page.FormActivate(true);
    QVERIFY(QTest::qWaitFor([&] { return loads.count() > 0; }, 20000));
    // The load's first argument reports success.
    QVERIFY(loads.last().first().toBool());
    QCOMPARE(page.mainDataSet().rowCount(), 2);

    CollectionMoneyPage *purchases = page.detailsBottom()->moneyPage(MoneyKind::Purchases);
    QVERIFY(purchases);
    int dialogs = 0;
    QString countLine;
    purchases->execDialog = [&](QDialog &d) {
        ++dialogs;
        auto &dialog = static_cast<TfrmKalvorCollectionAddMoneyRow &>(d);
        // The substitute never shows the dialog, so the label is tested with isVisibleTo against
        // the dialog rather than isVisible.
        countLine = dialog.labSelectedRecords->isVisibleTo(&dialog) ? dialog.labSelectedRecords->text() : QString();
        dialog.edtQuantity->setText(QStringLiteral("2"));
        // 2 × 1.25 gives a sum of 2.5 per row. The note's apostrophes test quoting on the write.
        dialog.edtValue->setText(QStringLiteral("1.25"));
        emit dialog.edtValue->textEdited(dialog.edtValue->text());
        dialog.memNote->setPlainText(QStringLiteral("O'Hara's"));
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    };

    // One record: the ordinary "Add" for the current record.
    page.grid()->setCurrentRow(0);
    const qint64 current = page.currentRecordId();
    // With one record selected there is no count line, and one row is written for the current
    // record.
    page.AddMoneyRowToSelected(MoneyKind::Purchases);
    QCOMPARE(dialogs, 1);
    QVERIFY(countLine.isEmpty());
    QCOMPARE(f.count("BAN_COLLECTION_PURCHASES", current), 1);

    // Two selected: one row each, written together.
    CollectionGridModel *model = page.grid()->model();
    page.grid()->selectionModel()->select(QItemSelection(model->index(0, 0), model->index(1, model->columnCount() - 1)),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCOMPARE(page.grid()->selectedRows().size(), 2);
    page.AddMoneyRowToSelected(MoneyKind::Purchases);
    QCOMPARE(dialogs, 2);
    QCOMPARE(countLine, QStringLiteral("You have 2 selected records"));
    // Each of the two records gets one row, three rows in all. The total is 3 × 2.5 = 7.5.
    QCOMPARE(f.count("BAN_COLLECTION_PURCHASES", f.alpha) + f.count("BAN_COLLECTION_PURCHASES", f.beta), 3);
    QCOMPARE(f.count("BAN_COLLECTION_PURCHASES", f.alpha == current ? f.beta : f.alpha), 1);
    QCOMPARE(ScalarSql(f.dm.ADConnection1, QStringLiteral("SELECT SUM(PURCHASE_SUM) FROM BAN_COLLECTION_PURCHASES")).toDouble(), 7.5);
    // The current record's rows below the list show the new one.
    QCOMPARE(purchases->recordId(), current);
    // The current record's lower grid is reloaded and shows both of its rows.
    QCOMPARE(purchases->grid()->model()->rowCount(), 2);
}

QTEST_MAIN(TestMoneyGrids)
#include "tst_moneygrids.moc"
