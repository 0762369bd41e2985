/*
 * Exercises the quantity widgets through Qt Test: the condition grid's model, header bands,
 * delegate and column layout; the add and multi-edit quantity dialogs; the record editor's
 * quantities tab; and the collection page's quantities panel. The tab and panel tests run against
 * a new database file built by QuantityScene. QuantityScene points the user-settings folder into
 * its own test folder before loading settings, so each test reads its own settings. Signal spies
 * count the change and status signals the tab and panel emit. The scripted UI records the
 * questions asked and takes its answers from a preset string.
 */
#include "ScriptedDatabaseUi.h"
#include "TestFolder.h"
#include "TestSql.h"

#include "collection/CollectionQuantitiesPanel.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/KalvorDataBaseManagment.h"
#include "editing/ConditionGrid.h"
#include "editing/FormKalvorCollectionAddQuantity.h"
#include "editing/FormKalvorCollectionMultiEditQuantity.h"
#include "editing/RecordEditing.h"
#include "editing/RecordQuantitiesTab.h"
#include "lists/KalvorStatus.h"
#include "platform/widgets/BandedHeaderView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QListWidget>
#include <QtTest>

#include <memory>

namespace {

// A collection file with one record holding a "Fine (F)" row (Have 2) and
// a row of a condition the list lacks.
struct QuantityScene
{
    // Holds both the user-settings folder and the database file that open() creates.
    TestFolder folder;
    // The page test reads the questions and last message from this UI and sets the answers it
    // gives.
    ScriptedDatabaseUi ui;
    // Every SQL helper below goes through this module's connection; it takes ui's address, so ui
    // must be declared first because members are initialised in declaration order.
    TDMKalvor dm{&ui};
    // The IDs of the record and its two quantity rows; all stay 0 until open() succeeds.
    int record = 0;
    qint64 fine = 0;
    qint64 odd = 0;

    // Sets KALVOR_USER_FOLDER before Settings().load() so the settings read are the test's own,
    // then creates and connects the file and inserts one record with two quantity rows. Each ID is
    // read with MAX(ID) straight after its insert, which holds because the file is new and nothing
    // else writes to it. Returns false before any insert if the file cannot be created or
    // connected.
    bool open()
    {
        qputenv("KALVOR_USER_FOLDER", QFile::encodeName(folder.dataPath(QStringLiteral("user"))));
        Settings().load();
        const QString file = folder.dataPath(QStringLiteral("quantities.fdb"));
        if (!CreateDatabase(dm, file, false, ui) || !dm.SetConnection(file))
            return false;
        exec(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME) VALUES ('Rupee')"));
        record = scalar(QStringLiteral("SELECT MAX(ID) FROM BAN_COLLECTION")).toInt();
        // Stored with Have 2; the tests find this row by its condition text.
        exec(QStringLiteral("INSERT INTO BAN_COLLECTION_QUANTITES (COL_ID, CONDITION, QUANTITY_HAVE) VALUES (?, 'Fine (F)', 2)"), {record});
        fine = scalar(QStringLiteral("SELECT MAX(ID) FROM BAN_COLLECTION_QUANTITES")).toLongLong();
        // 'Mint' is not in the fixed condition list; its Wish 1 is the record's only Wish, so
        // deleting this row removes the last Wish.
        exec(QStringLiteral("INSERT INTO BAN_COLLECTION_QUANTITES (COL_ID, CONDITION, QUANTITY_WISH) VALUES (?, 'Mint', 1)"), {record});
        odd = scalar(QStringLiteral("SELECT MAX(ID) FROM BAN_COLLECTION_QUANTITES")).toLongLong();
        return true;
    }
    void exec(const QString &sql, const QVariantList &params = {}) { ExecSql(dm.ADConnection1, sql, params); }
    QVariant scalar(const QString &sql, const QVariantList &params = {}) { return ScalarSql(dm.ADConnection1, sql, params); }
    // Counts the quantity rows of the scene's record only.
    int storedRows() { return scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION_QUANTITES WHERE COL_ID = ?"), {record}).toInt(); }
    // Counts the record's status link rows, which the rule box writes.
    int links() { return scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COL_STA_LINK WHERE COL_ID = ?"), {record}).toInt(); }
};

// The grid line of the first row with this condition.
int lineOf(const ConditionGridView &grid, const QString &condition)
{
    // Scans model lines, not table rows, so the answer follows the grid's current sorting and
    // hiding. Returns the first match when several lines share a condition, and -1 when none has
    // it.
    for (int line = 0; line < grid.model()->rowCount(); ++line) {
        if (grid.model()->index(line, QtyCondition).data().toString() == condition)
            return line;
    }
    return -1;
}

} // namespace

// Each slot is one Qt Test case; multiEditTicksFollowTheInputs runs once for each row of its _data
// companion.
class TestQuantityWidgets : public QObject
{
    Q_OBJECT
private slots:
    void gridShowsBandsAndFormats();
    void columnCustomizationIsKept();
    void dialogFieldsToRow();
    void multiEditTicksFollowTheInputs_data();
    void multiEditTicksFollowTheInputs();
    void editorTabMarksAndRule();
    void pageEditsInPlaceAndDeletes();
};

void TestQuantityWidgets::gridShowsBandsAndFormats()
{
    // The condition list has two entries but only 'Fine (F)' has a stored row, so 'Poor (PR)'
    // appears as an empty line until empty lines are hidden.
    ConditionGridTable table;
    QuantityRow row;
    row.id = 1;
    row.condition = QStringLiteral("Fine (F)");
    row.quantityHave = 1234567;
    row.valueSell = 2.5;
    row.valueCatalog = 2.125;
    table.load({{1, QStringLiteral("Fine (F)")}, {2, QStringLiteral("Poor (PR)")}}, {row});
    ConditionGridView grid(table, nullptr);
    // The currency code is appended to the money columns, as the expected '2.50 EUR' shows.
    grid.setCurrency(QStringLiteral("EUR"));
    auto *header = qobject_cast<BandedHeaderView *>(grid.horizontalHeader());
    QVERIFY(header);
    // A column reports the caption of the band above it; QtyCertifiedBy sits under the 'Condition'
    // band.
    QCOMPARE(header->bandCaption(QtyCertifiedBy), QStringLiteral("Condition"));
    QCOMPARE(header->bandCaption(QtyValueSell), QStringLiteral("Sell"));
    QCOMPARE(header->bandCaption(QtyAlbumPage), QStringLiteral("Album"));
    // The section caption adds the page in brackets; the column-list caption joins band and
    // column, so like-named columns can be told apart.
    QCOMPARE(grid.model()->headerData(QtyAlbumPage, Qt::Horizontal).toString(), QStringLiteral("Album (Page)"));
    QCOMPARE(ConditionGridModel::columnListCaption(QtyValueCatalog2), QStringLiteral("Value - Catalog 2"));
    const QAbstractItemModel *m = grid.model();
    // Have is shown with thousands separators: 1234567 gives '1,234,567'.
    QCOMPARE(m->index(0, QtyHave).data().toString(), QStringLiteral("1,234,567"));
    // Money shows at least two decimals: 2.5 gives '2.50 EUR', while 2.125 keeps its third digit.
    QCOMPARE(m->index(0, QtyValueSell).data().toString(), QStringLiteral("2.50 EUR"));
    QCOMPARE(m->index(0, QtyValueCatalog).data().toString(), QStringLiteral("2.125 EUR"));
    // An unset album page shows as empty text, not as 0.
    QCOMPARE(m->index(0, QtyAlbumPage).data().toString(), QString());
    // On the page, stored rows are green while every row shows; hiding the
    // empty ones leaves the stored rows only.
    grid.setHideEmpty(false);
    QVERIFY(m->index(0, 0).data(Qt::BackgroundRole).isValid());
    QVERIFY(!m->index(1, 0).data(Qt::BackgroundRole).isValid());
    grid.setHideEmpty(true);
    // Only the stored row is left, and it no longer carries the background.
    QCOMPARE(m->rowCount(), 1);
    QVERIFY(!m->index(0, 0).data(Qt::BackgroundRole).isValid());

    // A stored condition the fixed list lacks survives its cell being
    // opened and closed; another choice replaces it.
    QuantityRow mint;
    mint.id = 2;
    mint.condition = QStringLiteral("Mint");
    mint.quantityWish = 1;
    // Reloaded with a one-entry list, so the stored 'Mint' row is the only way 'Mint' reaches the
    // grid.
    table.load({{1, QStringLiteral("Fine (F)")}}, {row, mint});
    grid.reload();
    const QModelIndex mintCell = m->index(1, QtyCondition);
    QCOMPARE(mintCell.data().toString(), QStringLiteral("Mint"));
    QAbstractItemDelegate *delegate = grid.itemDelegate();
    // The delegate is driven by hand, with no view edit in between, so only the delegate decides
    // the result; the unique_ptr owns the editor because no view takes it.
    std::unique_ptr<QWidget> editor(delegate->createEditor(grid.viewport(), QStyleOptionViewItem(), mintCell));
    delegate->setEditorData(editor.get(), mintCell);
    // Writing back an untouched editor must keep 'Mint' and leave the row NotChanged, although the
    // combo's list lacks it.
    delegate->setModelData(editor.get(), grid.model(), mintCell);
    QCOMPARE(table.row(1).condition, QStringLiteral("Mint"));
    QCOMPARE(table.changed(1), int(ConditionGridTable::NotChanged));
    // The condition editor is taken to be a QComboBox; choosing a listed entry then replaces
    // 'Mint' and marks the row Changed.
    qobject_cast<QComboBox *>(editor.get())->setCurrentText(QStringLiteral("Good (G)"));
    delegate->setModelData(editor.get(), grid.model(), mintCell);
    QCOMPARE(table.row(1).condition, QStringLiteral("Good (G)"));
    QCOMPARE(table.changed(1), int(ConditionGridTable::Changed));

    // The layout goes out and comes back by column name.
    GridLayout layout = grid.columnLayout();
    QCOMPARE(layout.size(), int(QuantityColumnCount));
    layout[QtyCertifiedBy].visible = false;
    layout[QtyLocation].index = 0;
    // Moves Location to the front and Condition to 11; applyColumnLayout must place each section
    // by its entry.
    layout[QtyCondition].index = 11;
    grid.applyColumnLayout(layout);
    QVERIFY(grid.horizontalHeader()->isSectionHidden(QtyCertifiedBy));
    QCOMPARE(grid.horizontalHeader()->visualIndex(QtyLocation), 0);
}

void TestQuantityWidgets::columnCustomizationIsKept()
{
    TestFolder folder;
    // Settings come from a fresh user folder, so no earlier run's layout is read.
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(folder.dataPath(QStringLiteral("user"))));
    Settings().load();
    // Without a grid settings file name there would be nowhere to keep the user's layout.
    QVERIFY(!Settings().FIniGridUserSettings.isEmpty());
    ConditionGridTable table;
    table.load({{1, QStringLiteral("Fine (F)")}}, {});
    ConditionGridView::storeDesignedLayout();
    // Finds a customization-list item by the logical column kept in its UserRole, so the lookup
    // holds whatever the item order or text; returns null when no item has the column.
    const auto itemOf = [](QListWidget *list, int column) -> QListWidgetItem * {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->data(Qt::UserRole).toInt() == column)
                return list->item(i);
        }
        return nullptr;
    };
    {
        // This grid lives only in this block; the grid built after it reads back what was stored
        // here.
        ConditionGridView grid(table, nullptr);
        grid.restoreUserLayout();
        grid.setColumnCustomizationVisible(true);
        QVERIFY(grid.columnCustomizationVisible());
        QListWidget *list = grid.columnCustomizationList();
        QCOMPARE(list->count(), int(QuantityColumnCount));
        // Like-named columns are told apart.
        QCOMPARE(itemOf(list, QtyHave)->text(), QStringLiteral("Quantity - Have"));
        QCOMPARE(itemOf(list, QtyValueCatalog2)->text(), QStringLiteral("Value - Catalog 2"));
        // Unticking a column hides its section at once.
        itemOf(list, QtyValueCatalog2)->setCheckState(Qt::Unchecked);
        QVERIFY(grid.horizontalHeader()->isSectionHidden(QtyValueCatalog2));
        // The last shown column cannot go.
        for (int c = 0; c < QuantityColumnCount; ++c)
            itemOf(list, c)->setCheckState(c == QtyCondition ? Qt::Checked : Qt::Unchecked);
        itemOf(list, QtyCondition)->setCheckState(Qt::Unchecked);
        QCOMPARE(itemOf(list, QtyCondition)->checkState(), Qt::Checked);
        QVERIFY(!grid.horizontalHeader()->isSectionHidden(QtyCondition));
        // Have is shown again, so the grid below must see a column that was hidden and then
        // restored within one session.
        itemOf(list, QtyHave)->setCheckState(Qt::Checked);
    }
    // Kept in the user's layout, without waiting for the grid to close.
    ConditionGridView again(table, nullptr);
    again.restoreUserLayout();
    QVERIFY(!again.horizontalHeader()->isSectionHidden(QtyCondition));
    QVERIFY(!again.horizontalHeader()->isSectionHidden(QtyHave));
    QVERIFY(again.horizontalHeader()->isSectionHidden(QtyValueCatalog2));
    // "Restore Defaults" shows them all, in the list too.
    again.setColumnCustomizationVisible(true);
    // The list is open while defaults are restored, so its ticks must follow the header as well.
    again.restoreDefaultLayout();
    QVERIFY(!again.horizontalHeader()->isSectionHidden(QtyValueCatalog2));
    QCOMPARE(itemOf(again.columnCustomizationList(), QtyValueCatalog2)->checkState(), Qt::Checked);
}

void TestQuantityWidgets::dialogFieldsToRow()
{
    TfrmKalvorCollectionAddQuantity dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Quantity"));
    // The condition combo holds a fixed list of 10 entries.
    QCOMPARE(dialog.cbCondition->count(), 10);
    QuantityRow stored;
    stored.id = 42;
    stored.pos = 3;
    // The condition and the certifier are both outside their lists; setRow must keep them as
    // given.
    stored.condition = QStringLiteral("Mint"); // not in the fixed list
    stored.certifiedBy = QStringLiteral("Not in any list");
    stored.quantityWish = 4;
    stored.valueCatalog2 = 1234.5;
    dialog.setRow(stored);
    QCOMPARE(dialog.cbCertifiedBy->currentText(), QStringLiteral("Not in any list"));
    // 1234.5 is shown with a separator and two decimals as '1,234.50'.
    QCOMPARE(dialog.edtValueCatalog2->text(), QStringLiteral("1,234.50"));

    // Untouched, the row comes back as it was given.
    QVERIFY(SameQuantityValues(dialog.row(), stored));
    // The dialog carries the given id through to row(), so an edited row can still be matched to
    // its stored row.
    QCOMPARE(*dialog.row().id, qint64(42));

    dialog.cbCondition->setCurrentText(QStringLiteral("Very Fine (VF)"));
    // '1,000' with its separator parses to 1000.
    dialog.edtHave->setText(QStringLiteral("1,000"));
    // An emptied Sell gives 0, not the value it had.
    dialog.edtSell->setText(QString());
    // The typed value keeps its four decimals; display rounding does not reach the row.
    dialog.edtValueSell->setText(QStringLiteral("12.3456"));
    // Page '0' comes back as no page at all, as the has_value check shows.
    dialog.edtAlbumPage->setText(QStringLiteral("0"));
    dialog.cbAlbum->setEditText(QStringLiteral("Red album"));
    dialog.cbLocation->setEditText(QStringLiteral("Drawer"));
    const QuantityRow row = dialog.row();
    QCOMPARE(row.condition, QStringLiteral("Very Fine (VF)"));
    QCOMPARE(row.quantityHave, qint64(1000));
    QCOMPARE(row.quantitySell, qint64(0));
    QCOMPARE(row.quantityWish, qint64(4));
    QCOMPARE(row.valueSell, 12.3456);
    QVERIFY(!row.locationAlbumPage.has_value());
    QCOMPARE(row.locationAlbum, QStringLiteral("Red album"));
    QCOMPARE(row.location, QStringLiteral("Drawer"));
    // The dialog does not edit pos; it keeps 3 from the stored row.
    QCOMPARE(row.pos, 3);

    // Whole numbers take nine digits at most, and no sign.
    QLineEdit *have = dialog.edtHave;
    have->clear();
    // Of '-12345678901' the minus is refused and input stops after nine digits, leaving
    // '123456789'.
    QTest::keyClicks(have, QStringLiteral("-12345678901"));
    QCOMPARE(have->text(), QStringLiteral("123456789"));
}

void TestQuantityWidgets::multiEditTicksFollowTheInputs_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("have") << int(QtyHave);
    QTest::newRow("selling value") << int(QtyValueSell);
    QTest::newRow("page") << int(QtyAlbumPage);
    QTest::newRow("certified by") << int(QtyCertifiedBy);
}

void TestQuantityWidgets::multiEditTicksFollowTheInputs()
{
    QFETCH(int, column);
    TfrmKalvorCollectionMultiEditQuantity dialog(nullptr, 250);
    // Shown and exposed so focus and key clicks reach the line edits.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.rbEditExisting->isChecked());
    QCOMPARE(dialog.edtHave->text(), QStringLiteral("0"));
    // Every tick from QtyCertifiedBy up to the last column starts cleared.
    for (int c = QtyCertifiedBy; c < QuantityColumnCount; ++c)
        QVERIFY(!dialog.tick(c)->isChecked());
    QVERIFY(!dialog.edit().anyTicked());

    QWidget *input = nullptr;
    switch (column) {
    case QtyHave: input = dialog.edtHave; break;
    case QtyValueSell: input = dialog.edtValueSell; break;
    case QtyAlbumPage: input = dialog.edtAlbumPage; break;
    // The certified-by combo is editable, so its line edit takes the typed keys.
    default: input = dialog.cbCertifiedBy->lineEdit(); break;
    }
    auto *edit = qobject_cast<QLineEdit *>(input);
    QVERIFY(edit);
    edit->setFocus();
    // Selecting all before typing replaces the initial text (Have starts at '0'), so the value
    // read is 7, not 07.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("7"));
    QVERIFY(dialog.tick(column)->isChecked());
    MultiQuantityEdit e = dialog.edit();
    QVERIFY(e.anyTicked());
    switch (column) {
    // value_or(-1) turns an unset value into one that fails the comparison.
    case QtyHave: QCOMPARE(e.have.value_or(-1), qint64(7)); break;
    case QtyValueSell: QCOMPARE(e.valueSell.value_or(-1), 7.0); break;
    case QtyAlbumPage: QCOMPARE(e.page.value_or(-1), qint64(7)); break;
    default: QCOMPARE(e.certifiedBy.value_or(QString()), QStringLiteral("7")); break;
    }
    // Wish stays unset: only the edited input's tick and value change.
    QVERIFY(!e.wish.has_value());
    // Emptied, the box clears and the value is left alone.
    edit->selectAll();
    // Deleting the whole selection empties the input and clears its tick.
    QTest::keyClick(edit, Qt::Key_Delete);
    QVERIFY(!dialog.tick(column)->isChecked());
    QVERIFY(!dialog.edit().anyTicked());
}

void TestQuantityWidgets::editorTabMarksAndRule()
{
    QuantityScene s;
    QVERIFY(s.open());
    // The tab works on the quantities set of these detail sets; writeBack below writes into that
    // same set.
    RecordDetailSets details(s.dm.ADConnection1);
    details.load(s.record);
    RecordQuantitiesTab tab(s.dm, nullptr);
    QSignalSpy changed(&tab, &RecordQuantitiesTab::quantitiesChanged);
    QSignalSpy due(&tab, &RecordQuantitiesTab::statusesDue);
    tab.load(details.tabQuantites);
    ConditionGridView *grid = tab.grid();
    const int fineLine = lineOf(*grid, QStringLiteral("Fine (F)"));
    QVERIFY(fineLine >= 0);
    // Loading the rows does not count as a change.
    QCOMPARE(changed.count(), 0);

    // The box copied from the page applies nothing; ticking it applies the
    // rule at once.
    tab.setChangeStatuses(true);
    QCOMPARE(due.count(), 0);
    // Cleared first so the click turns it on the way a user does; the rule then calls for Have
    // from 'Fine' and Wish from 'Mint'.
    tab.setChangeStatuses(false);
    tab.changeStatusesBox()->click();
    QCOMPARE(due.count(), 1);
    QCOMPARE(due.last().first().value<QSet<int>>(), (QSet<int>{SysHave, SysWish}));

    // An edit in place posts the row: it is changed and the rule runs.
    const QModelIndex have = grid->model()->index(fineLine, QtyHave);
    // The real line-edit editor is opened on Fine's Have cell and found as the grid's QLineEdit
    // child.
    grid->setCurrentIndex(have);
    grid->edit(have);
    auto *editor = grid->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("0"));
    // Posts the open editor without moving focus away, so the test goes on straight after.
    grid->commitOpenEditor();
    QCOMPARE(tab.table().row(fineLine).quantityHave, qint64(0));
    QCOMPARE(tab.table().changed(fineLine), int(ConditionGridTable::Changed));
    QCOMPARE(changed.count(), 1);
    // With Fine's Have at 0 only Mint's Wish is left, so the rule now calls for {SysWish} alone.
    QCOMPARE(due.last().first().value<QSet<int>>(), QSet<int>{SysWish});

    // Delete asks nothing and applies the rule too: the last Wish goes.
    grid->setCurrentTableRow(lineOf(*grid, QStringLiteral("Mint")));
    tab.Delete();
    QVERIFY(s.ui.questions.isEmpty());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(due.last().first().value<QSet<int>>(), QSet<int>{});

    // "Add" through the dialog: a new row at the end.
    tab.execQuantityDialog = [](QuantityRow &row) {
        row.condition = QStringLiteral("Poor (PR)");
        row.quantityTrade = 3;
        return true;
    };
    const int rowsBefore = tab.table().rowCount();
    tab.Add();
    QCOMPARE(tab.table().rowCount(), rowsBefore + 1);
    // pos is one-based: the row at index rowsBefore gets pos rowsBefore + 1.
    QCOMPARE(tab.table().row(rowsBefore).pos, rowsBefore + 1);
    // Fine has Have 0 and Mint is gone, so the new row's Trade is all the rule calls for.
    QCOMPARE(due.last().first().value<QSet<int>>(), QSet<int>{SysTrade});

    // The save's write-back: the emptied "Fine" and "Mint" go, "Poor" comes.
    tab.writeBack(details.tabQuantites, s.record);
    QStringList errors;
    QVERIFY(details.tabQuantites.applyUpdates(&errors));
    QCOMPARE(s.storedRows(), 1);
    QCOMPARE(s.scalar(QStringLiteral("SELECT CONDITION FROM BAN_COLLECTION_QUANTITES WHERE COL_ID = ?"), {s.record}).toString(),
             QStringLiteral("Poor (PR)"));
}

void TestQuantityWidgets::pageEditsInPlaceAndDeletes()
{
    QuantityScene s;
    QVERIFY(s.open());
    CollectionQuantitiesPanel panel;
    // The panel gets the scripted UI for its questions and messages, and the data module for its
    // writes.
    panel.setServices(&s.ui, nullptr, &s.dm);
    // The panel asks this callback for the current grouping; the saved result must then report
    // that the grouping needs refreshing.
    panel.viewBy = [] { return 12; };
    QSignalSpy saved(&panel, &CollectionQuantitiesPanel::rowSaved);
    QSignalSpy statuses(&panel, &CollectionQuantitiesPanel::statusCodesChanged);
    const RecordDetails d = ReadRecordDetails(s.dm.ADConnection1, s.record, DetailsQuantities);
    panel.showRows(s.dm.ADConnection1, s.record, d.conditionList, d.quantities);
    // Sized and shown so visualRect gives a real point for the mouse clicks.
    panel.resize(900, 200);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    ConditionGridView *grid = panel.grid();

    // Read-only until a cell is double-clicked.
    const int fineLine = lineOf(*grid, QStringLiteral("Fine (F)"));
    const QModelIndex wish = grid->model()->index(fineLine, QtyWish);
    // Cells start read-only; only the double-click opens an editor.
    QVERIFY(!(grid->model()->flags(wish) & Qt::ItemIsEditable));
    const QPoint cell = grid->visualRect(wish).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    // The single click makes the cell current, and the double-click then opens its editor.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QVERIFY(panel.inPlaceEditing());
    auto *editor = grid->findChild<QLineEdit *>();
    QVERIFY(editor && editor->isVisible());
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("5"));
    // Return posts the edit and writes it to the file, with no separate save.
    QTest::keyClick(editor, Qt::Key_Return);
    // Posted and written at once; the editing ends with the post.
    QTRY_VERIFY(!panel.inPlaceEditing());
    QCOMPARE(saved.count(), 1);
    QVERIFY(saved.first().first().value<QuantityRowSaveResult>().refreshGrouping);
    QCOMPARE(s.scalar(QStringLiteral("SELECT QUANTITY_WISH FROM BAN_COLLECTION_QUANTITES WHERE ID = ?"), {s.fine}).toInt(), 5);
    QCOMPARE(statuses.count(), 0); // the rule is off

    // Ticking the rule box applies it to the record in the file at once.
    panel.changeStatusesBox()->click();
    // The click applies the rule to the file straight away: one statusCodesChanged, whose second
    // argument carries the codes, and two link rows written.
    QCOMPARE(statuses.count(), 1);
    QCOMPARE(statuses.last().at(1).value<StatusCodes>().statusId, QStringLiteral("1,2"));
    QCOMPARE(s.links(), 2);

    // Delete asks; No keeps everything, Yes deletes the stored row and
    // leaves the statuses alone.
    const int oddLine = lineOf(*grid, QStringLiteral("Mint"));
    // lineOf gives a model line; tableRowAt maps it to the table row that setCurrentTableRow
    // takes.
    grid->setCurrentTableRow(grid->tableRowAt(oddLine));
    const int rows = grid->model()->rowCount();
    // 'n' answers the confirmation with No.
    s.ui.answers = QStringLiteral("n");
    panel.Delete();
    QCOMPARE(s.ui.questions, QStringList{QStringLiteral("Are you sure that you want to delete the selected record?")});
    QCOMPARE(grid->model()->rowCount(), rows);
    QCOMPARE(s.storedRows(), 2);
    s.ui.answers = QStringLiteral("y");
    panel.Delete();
    QCOMPARE(grid->model()->rowCount(), rows - 1);
    QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION_QUANTITES WHERE ID = ?"), {s.odd}).toInt(), 0);
    // Deleting Mint's Wish row leaves the two status links as they were.
    QCOMPARE(s.links(), 2);
    // After the delete each table row i has pos i + 1, with no gap where Mint was.
    for (int line = 0; line < grid->model()->rowCount(); ++line)
        QCOMPARE(panel.table().row(grid->tableRowAt(line)).pos, grid->tableRowAt(line) + 1);

    // A refused write keeps what was typed and says why.
    s.exec(QStringLiteral("CREATE EXCEPTION E_REFUSED 'row refused'"));
    // Any update to a quantity row now raises E_REFUSED, so the edit's write fails.
    s.exec(QStringLiteral("CREATE TRIGGER T_REFUSE FOR BAN_COLLECTION_QUANTITES BEFORE UPDATE AS BEGIN EXCEPTION E_REFUSED; END"));
    grid->setCurrentTableRow(lineOf(*grid, QStringLiteral("Fine (F)")));
    // Stands in for the dialog: it sets a certifier and accepts.
    panel.execQuantityDialog = [](QuantityRow &row) {
        row.certifiedBy = QStringLiteral("PMG");
        return true;
    };
    panel.Edit();
    // The shown message carries the database's exception text.
    QVERIFY2(s.ui.lastMessage().contains(QLatin1String("row refused")), qPrintable(s.ui.lastMessage()));
    // The typed certifier stays in the table while the file still holds NULL.
    QCOMPARE(panel.table().row(grid->currentTableRow()).certifiedBy, QStringLiteral("PMG"));
    QVERIFY(s.scalar(QStringLiteral("SELECT CERTIFIED_BY FROM BAN_COLLECTION_QUANTITES WHERE ID = ?"), {s.fine}).isNull());
}

// QTEST_MAIN builds a full application, which the widgets and window exposure above need.
QTEST_MAIN(TestQuantityWidgets)
#include "tst_quantitywidgets.moc"
