/*
 * Drives the list editing forms against a fresh copy of the collection file, which ListsFixture
 * supplies before every test function. Tests seed rows in their own committed transaction, call
 * the form actions directly instead of clicking, and read the file back with scalarOf or rowsOf.
 * Dialogs are replaced by lambdas set on the forms' exec hooks, and questions are answered from
 * m_ui.confirmAnswer. m_ui records every message and question; init resets it before each test, so
 * the counts checked below start at zero.
 */
#include "ListsTestSupport.h"

#include "lists/DataModuleKalvorList.h"
#include "lists/FormKalvorListCountry.h"
#include "lists/FormKalvorListKeywords.h"
#include "lists/FormKalvorListPeople.h"
#include "lists/FormKalvorListQuantity.h"
#include "lists/FormKalvorListStatus.h"
#include "lists/FormKalvorMultiSelectKeywords.h"
#include "lists/FormKalvorMultiSelectStatus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

class TestListForms : public ListsFixture
{
    Q_OBJECT
private slots:
    void countryRemovalInUseIsRefusedAndRenameSaved();
    void duplicateFoundBehindTheSystemFilter();
    void failedSaveStaysOpenWithEdits();
    void keywordRemovalAsksAndTakesLinks();
    void personDeletionClearsReferences();
    void conditionInsertBeforeFirst();
    void statusDialogProtectsSystemRows_data();
    void statusDialogProtectsSystemRows();
    void statusDialogSavesInOneGo();
    void statusNamesAreUniqueInTheirGroup_data();
    void statusNamesAreUniqueInTheirGroup();
    void conditionsAreUnique();
    void keywordSelectorModes();
    void statusSelectorModes();

};

// A record uses the seeded country, so removing that country must be refused, while renaming it
// must reach the record's COU_NAME.
void TestListForms::countryRemovalInUseIsRefusedAndRenameSaved()
{
    int used = 0;
    {
        FbTransaction tr(m_dm->ADConnection1);
        used = nextId(tr, "BAN_COUNTRY_ID_GEN");
        tr.execute(QStringLiteral("INSERT INTO BAN_COUNTRY (ID, NAME, SYS) VALUES (?, 'Usedland', 0)"), {used});
        insertRecord(tr, QStringLiteral("a"), used, QStringLiteral("Usedland"));
        tr.commit();
    }
    // Reloads the country data set, because the lists were loaded before the seed was committed.
    m_lists->SetDataSetCountry(true);
    TfrmKalvorListCountry form(*m_dm, *m_lists);
    form.nameEdit()->setText(QStringLiteral("Newland"));
    form.acnAddExecute();
    // findName gives a non-zero id when the name is in the editor and 0 when it is not, as checked
    // elsewhere below.
    QVERIFY(form.editor().findName(QStringLiteral("Newland")) != 0);

    QVERIFY(form.selectName(QStringLiteral("Usedland")));
    QCOMPARE(form.nameEdit()->text(), QStringLiteral("Usedland"));
    form.acnRemoveExecute();
    // The refused removal shows exactly one message and asks no question.
    QCOMPARE(m_ui.messages.size(), 1);
    QVERIFY(m_ui.messages.last().contains(QLatin1String("cannot be removed")));
    QVERIFY(form.editor().findName(QStringLiteral("Usedland")) != 0);

    // The apostrophe checks that the renamed value reaches the file with its quote intact.
    form.nameEdit()->setText(QStringLiteral("Used O'Land"));
    form.acnRenameExecute();
    form.acnSaveExecute();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(form.bRename);
    // Only one record was seeded, so the unfiltered SELECT reads that record's country name.
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT COU_NAME FROM BAN_COLLECTION")).toString(), QStringLiteral("Used O'Land"));
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_COUNTRY WHERE NAME = 'Newland'")).toInt(), 1);
    // The lists were reloaded from the file.
    QVERIFY(!m_lists->tabCountry.hasPendingChanges());
}

void TestListForms::duplicateFoundBehindTheSystemFilter()
{
    // Any system keyword will do; hiding system rows must not hide it from the duplicate check.
    const QString sysName = scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT FIRST 1 NAME FROM BAN_KEYWORDS WHERE SYS = 1")).toString();
    QVERIFY(!sysName.isEmpty());
    TfrmKalvorListKeywords form(*m_dm, *m_lists);
    const int all = form.view()->model()->rowCount();
    form.hideSystemBox()->setChecked(true);
    QVERIFY(form.view()->model()->rowCount() < all);
    // Given in lower case, so the duplicate is found regardless of case and although the row is
    // filtered out of the view.
    form.nameEdit()->setText(sysName.toLower());
    form.acnAddExecute();
    // The refusal is the only message, and nothing is queued for saving.
    QCOMPARE(m_ui.messages, QStringList{QStringLiteral("Data Already Exists.")});
    QVERIFY(!form.editor().hasPendingChanges());
    form.hideSystemBox()->setChecked(false);
    QCOMPARE(form.view()->model()->rowCount(), all);
}

void TestListForms::failedSaveStaysOpenWithEdits()
{
    TfrmKalvorListCountry form(*m_dm, *m_lists);
    form.nameEdit()->setText(QStringLiteral("Kept"));
    form.acnAddExecute();
    // Longer than the column allows; the field would stop it, code does not.
    QCOMPARE(form.editor().add(QString(151, QLatin1Char('x'))), LookupListEditor::AddResult::Added);
    const int before = scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_COUNTRY")).toInt();
    form.acnSaveExecute();
    // The failed save leaves the dialog open, shows the form-named error, keeps the other pending
    // edit and writes nothing.
    QVERIFY(form.result() != QDialog::Accepted);
    QVERIFY(m_ui.messages.last().startsWith(QLatin1String("Error at Applying Data.\r\nForm: frmKalvorListCountry")));
    QVERIFY(form.editor().findName(QStringLiteral("Kept")) != 0);
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_COUNTRY")).toInt(), before);
    // Rejecting drops the pending changes from the shared lists, and the row count in the file is
    // still as before.
    form.reject();
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(!m_lists->tabCountry.hasPendingChanges());
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_COUNTRY")).toInt(), before);
}

// The keyword is linked to a record, so removing it asks first; a "no" keeps it, and a "yes"
// removes it and its links once saved.
void TestListForms::keywordRemovalAsksAndTakesLinks()
{
    int keyword = 0;
    {
        FbTransaction tr(m_dm->ADConnection1);
        keyword = nextId(tr, "BAN_KEYWORDS_ID_GEN");
        tr.execute(QStringLiteral("INSERT INTO BAN_KEYWORDS (ID, NAME, SYS) VALUES (?, 'Tagged', 0)"), {keyword});
        const int rec = insertRecord(tr, QStringLiteral("a"));
        tr.execute(QStringLiteral("INSERT INTO BAN_COL_KEY_LINK (KEY_ID, COL_ID) VALUES (?, ?)"), {keyword, rec});
        tr.commit();
    }
    m_lists->SetDataSetKeywords(true);
    TfrmKalvorListKeywords form(*m_dm, *m_lists);
    // Selection also finds the name in another case.
    QVERIFY(form.selectName(QStringLiteral("tagged")));
    m_ui.confirmAnswer = false;
    form.acnRemoveExecute();
    QCOMPARE(m_ui.questions.size(), 1);
    QVERIFY(form.editor().findName(QStringLiteral("Tagged")) != 0);
    m_ui.confirmAnswer = true;
    form.acnRemoveExecute();
    QCOMPARE(form.editor().findName(QStringLiteral("Tagged")), 0);
    form.acnSaveExecute();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_COL_KEY_LINK WHERE KEY_ID = ?"), {keyword}).toInt(), 0);
}

void TestListForms::personDeletionClearsReferences()
{
    TfrmKalvorListPeople form(*m_dm, *m_lists);
    // The hook first tries a blank name, which accept() must not let through, then gives a valid
    // one; it returns true only when the dialog was accepted.
    form.execPersonDialog = [](TfrmKalvorListPeopleAdd &d) {
        d.nameEdit()->setText(QStringLiteral("  "));
        d.accept();
        if (d.result() == QDialog::Accepted)
            return false; // a blank name must not get through
        d.nameEdit()->setText(QStringLiteral("Dealer"));
        d.accept();
        return d.result() == QDialog::Accepted;
    };
    form.acnAddExecute();
    // The person is already in the file at this point, without a save step, as the query below
    // shows.
    QVERIFY(form.FChanged);
    const int id = scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT ID FROM BAN_PEOPLE WHERE NAME = 'Dealer'")).toInt();
    QVERIFY(id > 0);
    {
        FbTransaction tr(m_dm->ADConnection1);
        const int rec = insertRecord(tr, QStringLiteral("a"));
        // A sale that refers to the person, so deleting the person raises a second question.
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION_SALES (COL_ID, PEO_ID) VALUES (?, ?)"), {rec, id});
        tr.commit();
    }
    form.acnDeleteExecute();
    QCOMPARE(m_ui.questions.size(), 2); // the usual question, then the one about the sale
    QVERIFY(m_ui.questions.last().contains(QLatin1String("1 sale(s)")));
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_PEOPLE")).toInt(), 0);
    // The sale row stays; only its reference to the person is cleared to NULL.
    QVERIFY(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT PEO_ID FROM BAN_COLLECTION_SALES")).isNull());
}

void TestListForms::conditionInsertBeforeFirst()
{
    TfrmKalvorListQuantity form(*m_dm);
    form.execConditionDialog = [](TfrmKalvorListQuantityAdd &d) {
        d.conditionBox()->setCurrentText(QStringLiteral("Poor (PR)"));
        return true;
    };
    // Selects the first condition in display order, so the insert goes before it and takes POS 1.
    form.selectId(form.editor().idsInOrder().first());
    form.acnInsertExecute();
    QVERIFY(form.FChanged);
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT CONDITION FROM BAN_QUANTITES WHERE POS = 1")).toString(),
             QStringLiteral("Poor (PR)"));
    // After inserting one row, the highest POS in the file is 5.
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT MAX(POS) FROM BAN_QUANTITES")).toInt(), 5);
}

// Each row names a system row by its id and the exact refusal text that the edit or delete must
// show.
void TestListForms::statusDialogProtectsSystemRows_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("message");

    QTest::newRow("edit Have") << 2 << true << "You cannot edit system statuses.";
    QTest::newRow("delete Sell") << 5 << false << "You cannot delete system statuses.";
    QTest::newRow("delete group Status") << 1 << false << "You cannot delete the group \"Status\": it holds system statuses.";
}

void TestListForms::statusDialogProtectsSystemRows()
{
    QFETCH(int, id);
    QFETCH(bool, edit);
    QFETCH(QString, message);
    TfrmKalvorListStatus form(*m_dm);
    bool dialogOpened = false;
    // Sets the flag and returns true; any dialog opening makes the test fail below.
    form.execDialog = [&](QDialog &) { return dialogOpened = true; };
    QVERIFY(form.selectId(id));
    if (edit)
        form.acnEditExecute();
    else
        form.acnDeleteExecute();
    QCOMPARE(m_ui.messages, QStringList{message});
    QVERIFY(m_ui.questions.isEmpty());
    QVERIFY(!dialogOpened);
    // The refusal shows only its message: no question, no dialog and no pending change.
    QVERIFY(!form.editor().hasPendingChanges());
}

// Tree edits stay in memory until save; the save then writes new rows and positions together.
void TestListForms::statusDialogSavesInOneGo()
{
    TfrmKalvorListStatus form(*m_dm);
    QString nextName;
    form.execDialog = [&](QDialog &d) {
        if (auto *g = qobject_cast<TfrmKalvorListStatusAddGroup *>(&d))
            g->nameEdit()->setText(nextName);
        if (auto *s = qobject_cast<TfrmKalvorListStatusAddStatus *>(&d))
            s->nameEdit()->setText(nextName);
        d.accept();
        return d.result() == QDialog::Accepted;
    };
    QVERIFY(form.selectId(7)); // "For replace"
    nextName = QStringLiteral("Swap");
    // Inserting places "Swap" before the selected status, so after saving it is POS 1 and "For
    // replace" moves to 2.
    form.acnInsertStatusExecute();
    nextName = QStringLiteral("Mine");
    form.acnAddGroupExecute();
    // The new group moved first takes POS 1 among the groups, pushing "Status" to 2.
    form.acnMoveFirstExecute();
    QCOMPARE(form.tree()->topLevelItem(0)->text(0), QStringLiteral("Mine"));
    // Before the save the file still holds 7 status rows.
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_STATUS")).toInt(), 7);
    form.acnSaveExecute();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT POS FROM BAN_STATUS WHERE NAME = 'Swap'")).toInt(), 1);
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT POS FROM BAN_STATUS WHERE NAME = 'For replace'")).toInt(), 2);
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT POS FROM BAN_STATUS WHERE NAME = 'Mine'")).toInt(), 1);
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT POS FROM BAN_STATUS WHERE NAME = 'Status'")).toInt(), 2);
}

void TestListForms::statusNamesAreUniqueInTheirGroup_data()
{
    QTest::addColumn<int>("select"); // the row current when the action runs
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");

    QTest::newRow("a status twice in a group") << 7 << "add status" << " for REPLACE " << true;
    QTest::newRow("wish beside the system Wish") << 2 << "insert status" << "wish" << true;
    QTest::newRow("a name of another group's status") << 7 << "add status" << "Have" << false;
    QTest::newRow("a group twice") << 6 << "add group" << "STATUS" << true;
    QTest::newRow("a group named as a status") << 6 << "insert group" << "Have" << false;
    // Row 2 is a system status, so the edit is refused before any name check; the early return
    // below covers this row.
    QTest::newRow("renaming onto a sibling") << 2 << "edit" << "Trade" << false; // system statuses are not edited at all
    QTest::newRow("a group renamed onto another") << 6 << "edit" << "status" << true;
    QTest::newRow("a status renamed in another case") << 7 << "edit" << "FOR REPLACE" << false;
}

// A refused name shows one message and opens the dialog again on the typed
// text; cancelling then leaves the tree as it was.
void TestListForms::statusNamesAreUniqueInTheirGroup()
{
    QFETCH(int, select);
    QFETCH(QString, action);
    QFETCH(QString, name);
    QFETCH(bool, refused);
    TfrmKalvorListStatus form(*m_dm);
    QStringList shown; // the text each opening of the dialog held
    // Records the text of every opening. The first opening types the row's name; a second opening,
    // which only comes after a refusal, cancels.
    form.execDialog = [&](QDialog &d) {
        QLineEdit *edit = nullptr;
        if (auto *g = qobject_cast<TfrmKalvorListStatusAddGroup *>(&d))
            edit = g->nameEdit();
        if (auto *st = qobject_cast<TfrmKalvorListStatusAddStatus *>(&d))
            edit = st->nameEdit();
        shown.append(edit->text());
        if (shown.size() > 1)
            return false; // the user gives up
        edit->setText(name);
        return true;
    };
    QVERIFY(form.selectId(select));
    // Flattens the tree into group names and "group/status" names, so the state before and after
    // the action can be compared.
    const auto names = [&] {
        QStringList all;
        for (const StatusTreeEditor::Node &g : form.editor().groups()) {
            all.append(g.name);
            for (const StatusTreeEditor::Node &st : form.editor().statusesOf(g.id))
                all.append(g.name + QLatin1Char('/') + st.name);
        }
        return all;
    };
    const QStringList before = names();
    if (action == QLatin1String("add status"))
        form.acnAddStatusExecute();
    else if (action == QLatin1String("insert status"))
        form.acnInsertStatusExecute();
    else if (action == QLatin1String("add group"))
        form.acnAddGroupExecute();
    else if (action == QLatin1String("insert group"))
        form.acnInsertGroupExecute();
    else
        form.acnEditExecute();
    // The system-row refusal replaces the uniqueness check, so only its message is compared.
    if (select == 2 && action == QLatin1String("edit")) {
        QCOMPARE(m_ui.messages, QStringList{QStringLiteral("You cannot edit system statuses.")});
        return;
    }
    if (refused) {
        QCOMPARE(m_ui.messages, QStringList{QStringLiteral("Data Already Exists.")});
        QCOMPARE(shown.size(), 2);
        // The reopened dialog still holds the refused text, for example " for REPLACE " with its
        // spaces and case.
        QCOMPARE(shown.last(), name); // the typed text is still there
        QCOMPARE(names(), before);
    } else {
        QVERIFY2(m_ui.messages.isEmpty(), qPrintable(m_ui.messages.join(QLatin1Char('|'))));
        QVERIFY(names() != before);
    }
}

void TestListForms::conditionsAreUnique()
{
    TfrmKalvorListQuantity form(*m_dm);
    QString next;
    int opened = 0;
    form.execConditionDialog = [&](TfrmKalvorListQuantityAdd &d) {
        // The first opening uses next; a reopening after next was cleared cancels, so a duplicate
        // shows as opened == 2.
        if (++opened > 1 && next.isEmpty())
            return false;
        d.conditionBox()->setCurrentText(next);
        next.clear();
        return true;
    };
    const int count = scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_QUANTITES")).toInt();
    next = QStringLiteral("Fine (F)"); // already in the list
    form.acnAddExecute();
    QCOMPARE(m_ui.messages, QStringList{QStringLiteral("Data Already Exists.")});
    QCOMPARE(opened, 2);
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_QUANTITES")).toInt(), count);

    // Keeping its own condition is no duplicate.
    m_ui.messages.clear();
    opened = 0;
    const int fine = scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT ID FROM BAN_QUANTITES WHERE CONDITION = 'Fine (F)'")).toInt();
    form.selectId(fine);
    next = QStringLiteral("Fine (F)");
    // Editing a condition to its own value is accepted on the first opening, with no message.
    form.acnEditExecute();
    QVERIFY(m_ui.messages.isEmpty());
    QCOMPARE(opened, 1);
}

void TestListForms::keywordSelectorModes()
{
    // Two keywords in descending name order, so the given order differs from the list's usual
    // order.
    const QList<QVariantList> two = rowsOf(m_dm->ADConnection1, QStringLiteral("SELECT FIRST 2 ID, NAME FROM BAN_KEYWORDS ORDER BY NAME DESC"));
    QCOMPARE(two.size(), 2);
    const QList<int> given{two[0][0].toInt(), two[1][0].toInt()};
    {
        // The third constructor argument selects the mode: 0 hides the removal box and ticks the
        // given keywords.
        TfrmKalvorMultiSelectKeywords one(*m_dm, given, 0);
        QVERIFY(one.removeExistingBox()->isHidden());
        // The given keywords come first, in the given order, ticked.
        QCOMPARE(one.list()->item(0)->text(), two[0][1].toString());
        QCOMPARE(one.list()->item(1)->text(), two[1][1].toString());
        QCOMPARE(one.list()->item(2)->checkState(), Qt::Unchecked);
        // Emits the signal directly, as a double click would. Unticking the first given keyword
        // leaves only given[1] selected.
        emit one.list()->itemDoubleClicked(one.list()->item(0));
        QCOMPARE(one.SelectedKeywords().size(), 1);
        QCOMPARE(one.SelectedKeywords().first().first, given[1]);
    }
    // Mode 1 with no given keywords shows the removal box and starts every row PartiallyChecked.
    TfrmKalvorMultiSelectKeywords many(*m_dm, {}, 1);
    QVERIFY(!many.removeExistingBox()->isHidden());
    for (int r = 0; r < many.list()->count(); ++r)
        QCOMPARE(many.list()->item(r)->checkState(), Qt::PartiallyChecked);
    QListWidgetItem *item = many.list()->item(0);
    const int id = item->data(Qt::UserRole).toInt();
    QList<int> cycle;
    // Three double clicks on the same row step its state through 1, 0 and -1, as compared below.
    for (int i = 0; i < 3; ++i) {
        emit many.list()->itemDoubleClicked(item);
        cycle.append(many.States().first().second);
    }
    QCOMPARE(cycle, (QList<int>{1, 0, -1}));
    QCOMPARE(many.States().first().first, id);
}

void TestListForms::statusSelectorModes()
{
    QList<int> recs;
    {
        FbTransaction tr(m_dm->ADConnection1);
        for (int i = 0; i < 2; ++i)
            recs.append(insertRecord(tr, QStringLiteral("r")));
        // Only the first record holds status 3 before the dialogs run.
        tr.execute(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, 3)"), {recs[0]});
        tr.commit();
    }
    {
        TfrmKalvorMultiSelectStatus one(*m_dm, {recs[0]}, 0);
        QCOMPARE(one.itemForStatus(3)->checkState(0), Qt::Checked);
        QCOMPARE(one.itemForStatus(2)->checkState(0), Qt::Unchecked);
        // Ticking status 5 beside the held 3 yields the codes "2,4" and "Wish,Sell" for that
        // record.
        one.itemForStatus(5)->setCheckState(0, Qt::Checked);
        one.acnSaveExecute();
        QCOMPARE(one.result(), int(QDialog::Accepted));
        QCOMPARE(one.FStatusCodes.value(recs[0]).statusId, QStringLiteral("2,4"));
        QCOMPARE(one.FStatusCodes.value(recs[0]).statusName, QStringLiteral("Wish,Sell"));
    }
    const QString links = QStringLiteral("SELECT COUNT(*) FROM BAN_COL_STA_LINK");
    {
        // Everything grey and no removal: nothing is written.
        TfrmKalvorMultiSelectStatus many(*m_dm, recs, 1);
        QCOMPARE(many.itemForStatus(2)->checkState(0), Qt::PartiallyChecked);
        many.acnSaveExecute();
        QCOMPARE(many.result(), int(QDialog::Accepted));
        QVERIFY(many.FStatusCodes.isEmpty());
        QCOMPARE(scalarOf(m_dm->ADConnection1, links).toInt(), 2);
    }
    TfrmKalvorMultiSelectStatus many(*m_dm, recs, 1);
    // Status 2 ticked for both records and 5 unticked: the first record keeps 3, drops 5 and gains
    // 2, the second gains 2, so 3 links remain.
    many.itemForStatus(2)->setCheckState(0, Qt::Checked);
    many.itemForStatus(5)->setCheckState(0, Qt::Unchecked);
    many.acnSaveExecute();
    QCOMPARE(many.FStatusCodes.value(recs[0]).statusId, QStringLiteral("1,2"));
    QCOMPARE(many.FStatusCodes.value(recs[1]).statusId, QStringLiteral("1"));
    QCOMPARE(scalarOf(m_dm->ADConnection1, links).toInt(), 3);
}

// QTEST_MAIN creates a full application object, which the widget forms need.
QTEST_MAIN(TestListForms)
#include "tst_listforms.moc"
