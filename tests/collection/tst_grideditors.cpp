/*
 * Tests, with QtTest, the Collection grid's cell editors in two layers. The first checks the free
 * functions alone: which editor, length and value list a field gets, how typed years and mintages
 * parse and print, which web links may be opened, and when an edit counts as no change. The second
 * opens real editors in a QTableView over a CachedDataSet on a database that initTestCase creates
 * and seeds with three rows, optionally behind a ForwardingDelegate. Slots run in declaration
 * order, and editsBecomePendingChanges saves its edits to the file, so the view tests after it
 * read those saved values; the cells they rely on are ones it leaves untouched.
 */
#include "ModalDialog.h"
#include "TestFolder.h"

#include "collection/CollectionGridEditRules.h"
#include "collection/CollectionGridEditors.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "lists/DataModuleKalvorList.h"
#include "lists/FormKalvorListCountry.h"
#include "platform/data/CachedDataSet.h"
#include "platform/data/DataSetTableModel.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"
#include "platform/widgets/NullableDateEdit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Registers the enums and the nested state type with the meta-type system, so QTest::addColumn and
// QFETCH can carry them through QVariant.
Q_DECLARE_METATYPE(GridEditorKind)
Q_DECLARE_METATYPE(GridValueList)
Q_DECLARE_METATYPE(GridNumberInput::State)

namespace {

// Shows what a cell would paint, which the view keeps to itself.
class ProbeDelegate : public CollectionGridEditDelegate
{
public:
    using CollectionGridEditDelegate::CollectionGridEditDelegate;
    // initStyleOption fills option.text the way painting would, through the delegate's display
    // text, so a test can read the formatted cell, e.g. "1,234,567" for a mintage of 1234567 or
    // the country name for a COU_ID cell.
    QString shownText(const QModelIndex &index) const
    {
        QStyleOptionViewItem option;
        initStyleOption(&option, index);
        return option.text;
    }
};

// How a view that paints its cells itself hands editing on to the edit
// delegate: the view then watches the editor through this one, not through
// the edit delegate.
class ForwardingDelegate : public QStyledItemDelegate
{
public:
    // The view connects only to its own delegate, so commitData and closeEditor raised by the edit
    // delegate are relayed as this delegate's signals; without them the view would never hear an
    // editor commit or close in the forwarded case.
    explicit ForwardingDelegate(QAbstractItemDelegate *edit)
        : m_edit(edit)
    {
        connect(edit, &QAbstractItemDelegate::commitData, this, &QAbstractItemDelegate::commitData);
        connect(edit, &QAbstractItemDelegate::closeEditor, this, &QAbstractItemDelegate::closeEditor);
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return m_edit->createEditor(parent, option, index);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override { m_edit->setEditorData(editor, index); }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        m_edit->setModelData(editor, model, index);
    }
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_edit->updateEditorGeometry(editor, option, index);
    }
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index) override
    {
        return m_edit->editorEvent(event, model, option, index);
    }

private:
    // Not owned; the Grid owns the edit delegate and destroys it after this forwarder.
    QAbstractItemDelegate *m_edit;
};

// Appends " RETURNING ID" so Firebird hands back the new row's ID as column 0 of the executed
// statement; sql must therefore be an INSERT with no RETURNING of its own.
qint64 insertReturningId(FbTransaction &tr, const QString &sql, const QVariantList &params)
{
    FbStatement st(tr, sql + QStringLiteral(" RETURNING ID"));
    st.bindAll(params);
    st.execute();
    return st.value(0).toLongLong();
}

} // namespace

// The editors of the Collection grid's cells: which field gets which editor,
// how typed numbers and links are judged, and that an edit made in a view
// ends up as a pending change of the cached dataset.
class TestGridEditors : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void editorRule_data();
    void editorRule();
    void numberInput_data();
    void numberInput();
    void numberText_data();
    void numberText();
    void webLinkTarget_data();
    void webLinkTarget();
    void leavesValue_data();
    void leavesValue();

    // View tests, each with a fresh Grid; they share only the database file.
    void editsBecomePendingChanges();
    void refusedNumbersLeaveTheCell();
    // Borrows forwardedColumn, so the test runs once with the edit delegate set on the view and
    // once behind ForwardingDelegate.
    void leavingAnEditorWithAButtonCommits_data() { forwardedColumn(); }
    void leavingAnEditorWithAButtonCommits();
    void countryListOpensOverTheEditor_data() { forwardedColumn(); }
    void countryListOpensOverTheEditor();
    void valueListDropsDownOnClick_data();
    void unchangedEditsLeaveNoChange_data();
    void unchangedEditsLeaveNoChange();
    // Declared after unchangedEditsLeaveNoChange, so it runs after it, even though its _data
    // function is declared earlier.
    void valueListDropsDownOnClick();

private:
    struct Grid;
    std::unique_ptr<Grid> openGrid(bool forwarded = false);
    static void forwardedColumn();

    // Test folder that holds both the user folder and the database file.
    TestFolder m_folder;
    QString m_file;
    // The first two countries by name and their names, as read back from the newly created
    // database.
    QVariant m_country, m_otherCountry;
    QString m_countryName, m_otherCountryName;
    // IDs of the three seeded rows; openGrid orders by ID, so they are grid rows 0, 1 and 2.
    qint64 m_first = 0, m_second = 0, m_third = 0;
};

void TestGridEditors::initTestCase()
{
    // Points KALVOR_USER_FOLDER into the test folder before the settings are loaded;
    // cleanupTestCase unsets it again.
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_folder.dataPath(QStringLiteral("user"))));
    Settings().load();
    SilentDatabaseUi ui;
    TDMKalvor dm(&ui);
    m_file = m_folder.dataPath(QStringLiteral("Grid's edits.fdb"));
    // On failure the message the silent UI recorded becomes the test's failure text.
    QVERIFY2(CreateDatabase(dm, m_file, false, ui), qPrintable(ui.lastMessage));

    FbAttachment db;
    db.attach(m_file);
    FbTransaction tr(db);
    {
        // Both fetches must succeed, so the created database has to come with at least two
        // countries; ordering by name makes the pair fixed from run to run.
        FbStatement st(tr, QStringLiteral("SELECT FIRST 2 ID, \"NAME\" FROM BAN_COUNTRY ORDER BY \"NAME\""));
        st.open();
        QVERIFY(st.fetch());
        m_country = st.value(0);
        m_countryName = st.value(1).toString();
        QVERIFY(st.fetch());
        m_otherCountry = st.value(0);
        m_otherCountryName = st.value(1).toString();
    }
    // One statement for all three rows. Row 0 holds every value, with quotes in its texts, row 1
    // keeps a country ID beside a COU_NAME ("stale name") that is not the list's name, and row 2
    // has only a name with every other column NULL.
    const QString record = QStringLiteral(
        "INSERT INTO BAN_COLLECTION (\"NAME\", COU_ID, COU_NAME, SERIES, ISSUED_YEAR, MINTAGE, FIRST_ISSUED_DATE, WEB_LINK1) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // An invalid QVariant, bound for every NULL parameter.
    const QVariant null;
    m_first = insertReturningId(tr, record,
                                {QStringLiteral("O'Brien's note"), m_country, m_countryName, QStringLiteral("Queen's 'Portrait'"), 1991,
                                 qlonglong(1234567), QDate(1990, 3, 4), QStringLiteral("https://example.org/n?id=1")});
    m_second = insertReturningId(tr, record,
                                 {QStringLiteral("undefined"), m_country, QStringLiteral("stale name"), QStringLiteral("all"), 2001, null,
                                  null, null});
    m_third = insertReturningId(tr, record, {QStringLiteral("Élan"), null, null, null, null, null, null, null});
    // Committed, so each Grid's own connection sees the rows.
    tr.commit();
}

void TestGridEditors::cleanupTestCase()
{
    qunsetenv("KALVOR_USER_FOLDER");
}

// -- Rules -------------------------------------------------------------------

void TestGridEditors::editorRule_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<GridEditorKind>("kind");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<GridValueList>("list");

    // The field name doubles as the row tag; length 0 and no list are the defaults for kinds that
    // have neither, such as Country and Date.
    const auto row = [](const char *field, GridEditorKind kind, int length = 0, GridValueList list = GridValueList::None) {
        QTest::newRow(field) << QString::fromLatin1(field) << kind << length << list;
    };
    using K = GridEditorKind;
    using L = GridValueList;
    // Texts, limited to their column's length.
    row("NAME", K::Text, 200);
    row("INDEX_CUSTOM", K::Text, 30);
    row("WORLD_PAPER_MONEY_NUMBER", K::Text, 20);
    row("CATALOG_NUMBER", K::Text, 20);
    row("CUSTOM1", K::Text, 50);
    row("CUSTOM2", K::Text, 50);
    // Either binding of the Country column picks from the country list.
    row("COU_ID", K::Country);
    row("COU_NAME", K::Country);
    // Value lists take any text, up to the column's length.
    row("SERIES", K::ValueList, 200, L::Series);
    row("DENOMINATION", K::ValueList, 50, L::Denomination);
    row("CURRENCY", K::ValueList, 150, L::Currency);
    row("SIZE", K::ValueList, 50, L::Size);
    row("SHAPE", K::ValueList, 50, L::Shape);
    row("GROUP_NAME", K::ValueList, 100, L::Group);
    row("CUSTOM3", K::ValueList, 150, L::Custom3);
    row("ISSUED_YEAR", K::Year, 4);
    row("FIRST_ISSUED_YEAR", K::Year, 4);
    row("LAST_ISSUED_YEAR", K::Year, 4);
    row("MINTAGE", K::Mintage, 18);
    row("FIRST_ISSUED_DATE", K::Date);
    row("LAST_ISSUED_DATE", K::Date);
    row("WEB_LINK1", K::WebLink, 150);
    row("WEB_LINK2", K::WebLink, 150);
    // Computed, stamped and picture columns are never edited in the grid.
    for (const char *f : {"INDEX_AUTO_SHOW", "NAME_YEAR", "RECORD_ADDED", "RECORD_LAST_EDIT", "UNIQUE_NUMBER", "STATUS_NAME", "STATUS_ID",
                          "IMAGE_FRONT_SMALL", "IMAGE_BACK_SMALL", "IMAGE_FRONT_LARGE", "IMAGE_BACK_LARGE", "ID",
                          "WORLD_PAPER_MONEY_NUMBER_K", "NAME_SORT", "DENOMINATION_SORT"})
        row(f, K::ReadOnly);
    // A caption is no field, even one that reads like an editable column.
    QTest::newRow("caption Status") << QStringLiteral("Status") << K::ReadOnly << 0 << L::None;
    QTest::newRow("caption Name & Year") << QStringLiteral("Name & Year") << K::ReadOnly << 0 << L::None;
    QTest::newRow("empty") << QString() << K::ReadOnly << 0 << L::None;
    // Field lookup ignores letter case: "series" gets the same rule as SERIES.
    QTest::newRow("lower case name") << QStringLiteral("series") << K::ValueList << 200 << L::Series;
}

void TestGridEditors::editorRule()
{
    QFETCH(QString, field);
    QFETCH(GridEditorKind, kind);
    QFETCH(int, maxLength);
    QFETCH(GridValueList, list);
    const GridEditorRule rule = GridEditorRuleFor(field);
    QCOMPARE(rule.kind, kind);
    QCOMPARE(rule.maxLength, maxLength);
    QCOMPARE(rule.list, list);
}

void TestGridEditors::numberInput_data()
{
    QTest::addColumn<GridEditorKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<GridNumberInput::State>("state");
    QTest::addColumn<QVariant>("value");

    using K = GridEditorKind;
    using S = GridNumberInput::State;
    const QVariant null;
    // Year rows: an optional leading minus and at most four digits, blanks around are trimmed,
    // empty or blank is NULL, and group separators, fractions and a second or inner minus are
    // refused.
    QTest::newRow("year") << K::Year << "1990" << S::Acceptable << QVariant(1990);
    QTest::newRow("year blanks around") << K::Year << " 2001 " << S::Acceptable << QVariant(2001);
    QTest::newRow("year empty is NULL") << K::Year << "" << S::Acceptable << null;
    QTest::newRow("year blank is NULL") << K::Year << "   " << S::Acceptable << null;
    QTest::newRow("year zero") << K::Year << "0" << S::Acceptable << QVariant(0);
    QTest::newRow("year negative") << K::Year << "-44" << S::Acceptable << QVariant(-44);
    // A lone minus is Intermediate: it may still become a year while typing, but it carries no
    // value yet.
    QTest::newRow("year minus alone") << K::Year << "-" << S::Intermediate << null;
    QTest::newRow("year five digits") << K::Year << "12345" << S::Invalid << null;
    QTest::newRow("year letter") << K::Year << "19a0" << S::Invalid << null;
    QTest::newRow("year fraction") << K::Year << "1990.5" << S::Invalid << null;
    QTest::newRow("year group separator") << K::Year << "1,990" << S::Invalid << null;
    QTest::newRow("year minus inside") << K::Year << "19-0" << S::Invalid << null;
    QTest::newRow("year two minus") << K::Year << "--1" << S::Invalid << null;

    // Mintage rows accept the comma grouping GridNumberText prints, so "1,234,567" parses back to
    // 1234567; 18 digits pass and 19 do not, matching the rule's maxLength of 18.
    QTest::newRow("mintage") << K::Mintage << "1234567" << S::Acceptable << QVariant(qlonglong(1234567));
    QTest::newRow("mintage as shown") << K::Mintage << "1,234,567" << S::Acceptable << QVariant(qlonglong(1234567));
    QTest::newRow("mintage negative") << K::Mintage << "-1,000" << S::Acceptable << QVariant(qlonglong(-1000));
    QTest::newRow("mintage 18 digits") << K::Mintage << "999999999999999999" << S::Acceptable
                                       << QVariant(qlonglong(999999999999999999LL));
    QTest::newRow("mintage 19 digits") << K::Mintage << "1000000000000000000" << S::Invalid << null;
    QTest::newRow("mintage empty is NULL") << K::Mintage << "" << S::Acceptable << null;
    // A separator alone is Intermediate, like the year's lone minus.
    QTest::newRow("mintage separator alone") << K::Mintage << "," << S::Intermediate << null;
    QTest::newRow("mintage fraction") << K::Mintage << "1.5" << S::Invalid << null;
    QTest::newRow("mintage exponent") << K::Mintage << "1e6" << S::Invalid << null;
    QTest::newRow("mintage inner blank") << K::Mintage << "1 000" << S::Invalid << null;

    // Any kind other than Year or Mintage refuses every text.
    QTest::newRow("not a number column") << K::Text << "12" << S::Invalid << null;
}

void TestGridEditors::numberInput()
{
    QFETCH(GridEditorKind, kind);
    QFETCH(QString, text);
    QFETCH(GridNumberInput::State, state);
    QFETCH(QVariant, value);
    const GridNumberInput input = ParseGridNumber(kind, text);
    QCOMPARE(input.state, state);
    // Validity is compared first, so a NULL result never passes where a value is expected, nor the
    // reverse.
    QCOMPARE(input.value.isValid(), value.isValid());
    if (value.isValid()) {
        // The type the column's field holds, so a rewrite of the same number
        // is no change.
        QCOMPARE(input.value.typeId(), value.typeId());
        QCOMPARE(input.value, value);
    }
}

void TestGridEditors::numberText_data()
{
    QTest::addColumn<GridEditorKind>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    using K = GridEditorKind;
    // Years print without grouping, mintages with commas every three digits, and NULL prints as
    // empty for both.
    QTest::newRow("year without separator") << K::Year << QVariant(1990) << "1990";
    QTest::newRow("year NULL") << K::Year << QVariant() << "";
    QTest::newRow("mintage") << K::Mintage << QVariant(qlonglong(1234567)) << "1,234,567";
    QTest::newRow("mintage negative") << K::Mintage << QVariant(qlonglong(-1500)) << "-1,500";
    QTest::newRow("mintage zero") << K::Mintage << QVariant(qlonglong(0)) << "0";
    QTest::newRow("mintage NULL") << K::Mintage << QVariant() << "";
}

void TestGridEditors::numberText()
{
    QFETCH(GridEditorKind, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(GridNumberText(kind, value), text);
}

void TestGridEditors::webLinkTarget_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url"); // empty: the button opens nothing

    QTest::newRow("https") << "https://example.org/notes?id=1&x='2'" << "https://example.org/notes?id=1&x='2'";
    QTest::newRow("http") << "http://example.org" << "http://example.org";
    QTest::newRow("blanks around") << "  https://example.org/a  " << "https://example.org/a";
    QTest::newRow("mailto") << "mailto:someone@example.org" << "mailto:someone@example.org";
    QTest::newRow("bare www") << "www.example.org/x" << "http://www.example.org/x";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("local file") << "file:///etc/passwd" << "";
    QTest::newRow("windows program") << "C:\\Windows\\System32\\calc.exe" << "";
    QTest::newRow("command") << "cmd.exe /c del *" << "";
    QTest::newRow("quoted command") << "\"https://example.org\" & calc" << "";
    QTest::newRow("script") << "javascript:alert(1)" << "";
    QTest::newRow("ftp") << "ftp://example.org/file" << "";
    QTest::newRow("http without host") << "http:///path" << "";
}

void TestGridEditors::webLinkTarget()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    const QUrl target = GridWebLinkTarget(text);
    if (url.isEmpty())
        QVERIFY2(target.isEmpty(), qPrintable(target.toString()));
    else
        QCOMPARE(target, QUrl(url));
}

void TestGridEditors::leavesValue_data()
{
    QTest::addColumn<QVariant>("current");
    QTest::addColumn<QVariant>("edited");
    QTest::addColumn<bool>("leaves");

    const QVariant null;
    // NULL and empty text count as the same value, so clearing an empty cell is no change, but
    // letter case counts. For numbers NULL and 0 differ, so 0 typed into a NULL year is a change.
    QTest::newRow("NULL text left empty") << null << QVariant(QString()) << true;
    QTest::newRow("empty text cleared") << QVariant(QStringLiteral("")) << null << true;
    QTest::newRow("same text") << QVariant(QStringLiteral("all")) << QVariant(QStringLiteral("all")) << true;
    QTest::newRow("letter case") << QVariant(QStringLiteral("all")) << QVariant(QStringLiteral("All")) << false;
    QTest::newRow("text typed") << null << QVariant(QStringLiteral("x")) << false;
    QTest::newRow("same year") << QVariant(1990) << QVariant(1990) << true;
    QTest::newRow("NULL year set to 0") << null << QVariant(0) << false;
    QTest::newRow("year cleared") << QVariant(1990) << null << false;
    QTest::newRow("same date") << QVariant(QDate(1990, 3, 4)) << QVariant(QDate(1990, 3, 4)) << true;
}

void TestGridEditors::leavesValue()
{
    QFETCH(QVariant, current);
    QFETCH(QVariant, edited);
    QFETCH(bool, leaves);
    QCOMPARE(GridEditLeavesValue(current, edited), leaves);
}

// -- In a view ---------------------------------------------------------------

struct TestGridEditors::Grid
{
    // Declared before dm, which is built from its address.
    SilentDatabaseUi ui;
    TDMKalvor dm{&ui};
    std::unique_ptr<TDMKalvorList> lists;
    std::unique_ptr<CachedDataSet> data;
    std::unique_ptr<DataSetTableModel> model;
    std::unique_ptr<ProbeDelegate> delegate;
    std::unique_ptr<ForwardingDelegate> forwarder;
    // Members are destroyed in reverse order: the view first, then the forwarder before the
    // delegate it points to, and the model before its dataset.
    std::unique_ptr<QTableView> view;

    // Column of a field in the dataset, which is also its column in the model.
    int column(const char *field) const { return data->fieldIndex(QString::fromLatin1(field)); }
    QModelIndex cell(int row, const char *field) const { return model->index(row, column(field)); }

    // Opens the cell's editor as a click in grid edit mode would.
    QWidget *edit(const QModelIndex &index)
    {
        // The cell becomes current first, so the editor opens where the user's cursor would be.
        view->setCurrentIndex(index);
        view->edit(index);
        // The view's widget for the cell is the open editor, or null when none was opened, for
        // example on a read-only column.
        return view->indexWidget(index);
    }
    // Enter, as the user ends an edit; the view commits once the editor has
    // handled the key.
    bool commit(QWidget *keyTarget, const QModelIndex &index)
    {
        QTest::keyClick(keyTarget, Qt::Key_Return);
        // Polls up to 5000 ms for the editor to go, so the result is false when Enter was refused
        // and the editor stayed open.
        return QTest::qWaitFor([&] { return !view->indexWidget(index); }, 5000);
    }
};

std::unique_ptr<TestGridEditors::Grid> TestGridEditors::openGrid(bool forwarded)
{
    auto g = std::make_unique<Grid>();
    // The lists module is built on dm before the connection is set.
    g->lists = std::make_unique<TDMKalvorList>(g->dm);
    if (!g->dm.SetConnection(m_file))
        return nullptr;
    // The dataset writes back to BAN_COLLECTION, taking new IDs from BAN_COLLECTION_ID_GEN. The
    // query selects only the columns the tests edit, plus RECORD_ADDED as a read-only one, in ID
    // order.
    g->data = std::make_unique<CachedDataSet>(&g->dm.ADConnection1, QStringLiteral("tabCollectionList"));
    g->data->setUpdateTable(QStringLiteral("BAN_COLLECTION"), QStringLiteral("BAN_COLLECTION_ID_GEN"));
    g->data->open(QStringLiteral("SELECT ID, \"NAME\", COU_ID, COU_NAME, SERIES, ISSUED_YEAR, MINTAGE, FIRST_ISSUED_DATE, WEB_LINK1, "
                                 "RECORD_ADDED FROM BAN_COLLECTION ORDER BY ID"));
    g->model = std::make_unique<DataSetTableModel>(g->data.get());
    CachedDataSet *data = g->data.get();
    // Maps a model column to its field name; an out-of-range column gives an empty name, which the
    // rules make ReadOnly. The captured pointer stays valid because the Grid destroys the delegate
    // before the dataset.
    g->delegate = std::make_unique<ProbeDelegate>(g->dm, *g->lists, [data](int column) {
        return column >= 0 && column < data->fieldCount() ? data->field(column).name : QString();
    });
    g->view = std::make_unique<QTableView>();
    g->view->setModel(g->model.get());
    // In the forwarded case the view sees only the forwarder, while the tests still read texts and
    // signals from the edit delegate itself.
    if (forwarded) {
        g->forwarder = std::make_unique<ForwardingDelegate>(g->delegate.get());
        g->view->setItemDelegate(g->forwarder.get());
    } else {
        g->view->setItemDelegate(g->delegate.get());
    }
    g->view->resize(1200, 300);
    g->view->show();
    // Clicks and focus need a shown, exposed window; when it never appears, openGrid returns null
    // and the caller's QVERIFY fails.
    if (!QTest::qWaitForWindowExposed(g->view.get()))
        return nullptr;
    return g;
}

void TestGridEditors::editsBecomePendingChanges()
{
    // Turns Qt's warning about an editor that does not belong to the view into a failure, which
    // catches an editor that is closed twice or through the wrong delegate.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to this view")));
    std::unique_ptr<Grid> g = openGrid();
    QVERIFY(g);
    CachedDataSet &data = *g->data;
    QCOMPARE(data.rowCount(), 3);
    QCOMPARE(data.value(0, QStringLiteral("ID")).toLongLong(), m_first);

    // What the cells show before any edit.
    QCOMPARE(g->delegate->shownText(g->cell(0, "ISSUED_YEAR")), QStringLiteral("1991"));
    QCOMPARE(g->delegate->shownText(g->cell(0, "MINTAGE")), QStringLiteral("1,234,567"));
    QCOMPARE(g->delegate->shownText(g->cell(0, "COU_ID")), m_countryName);

    // A read-only column opens no editor and changes nothing.
    QVERIFY(!g->edit(g->cell(0, "RECORD_ADDED")));
    QVERIFY(!data.hasPendingChanges());

    // Text: cut to the column's length.
    {
        const QModelIndex cell = g->cell(0, "NAME");
        auto *edit = qobject_cast<QLineEdit *>(g->edit(cell));
        QVERIFY(edit);
        QCOMPARE(edit->text(), QStringLiteral("O'Brien's note"));
        // 7 + 250 = 257 characters go in, and 200 are stored, the NAME rule's length.
        edit->setText(QStringLiteral("Anne's ") + QString(250, QLatin1Char('x')));
        QVERIFY(g->commit(edit, cell));
        const QString stored = data.value(0, QStringLiteral("NAME")).toString();
        QCOMPARE(stored.size(), 200);
        QVERIFY(stored.startsWith(QStringLiteral("Anne's xx")));
        QCOMPARE(data.rowState(0), CachedDataSet::RowState::Modified);
        // The dataset keeps the value from before the edit beside the new one until the changes
        // are applied.
        QCOMPARE(data.oldValue(0, g->column("NAME")).toString(), QStringLiteral("O'Brien's note"));
    }

    // A year emptied becomes NULL.
    {
        const QModelIndex cell = g->cell(0, "ISSUED_YEAR");
        auto *edit = qobject_cast<QLineEdit *>(g->edit(cell));
        QVERIFY(edit);
        QCOMPARE(edit->text(), QStringLiteral("1991"));
        edit->clear();
        QVERIFY(g->commit(edit, cell));
        QVERIFY(data.value(0, QStringLiteral("ISSUED_YEAR")).isNull());
        // A NULL year is shown as an empty cell.
        QCOMPARE(g->delegate->shownText(cell), QString());
    }

    // Mintage typed as it is shown.
    {
        const QModelIndex cell = g->cell(1, "MINTAGE");
        auto *edit = qobject_cast<QLineEdit *>(g->edit(cell));
        QVERIFY(edit);
        // Typed key by key, so the text passes the editor's input checks as a user's would, unlike
        // setText.
        QTest::keyClicks(edit, QStringLiteral("2,500,000"));
        QVERIFY(g->commit(edit, cell));
        QCOMPARE(data.value(1, QStringLiteral("MINTAGE")), QVariant(qlonglong(2500000)));
        QCOMPARE(g->delegate->shownText(cell), QStringLiteral("2,500,000"));
    }

    // The country: the ID is stored and the name copied for the cell to show.
    {
        const QModelIndex cell = g->cell(1, "COU_ID");
        auto *editor = qobject_cast<GridCountryEditor *>(g->edit(cell));
        QVERIFY(editor);
        QComboBox *combo = editor->combo();
        QVERIFY(!combo->isEditable());
        QCOMPARE(combo->currentText(), m_countryName);
        // One entry more than the country list has rows; other > 0 shows the chosen country is not
        // the first entry.
        QCOMPARE(combo->count(), g->lists->tabCountry.rowCount() + 1);
        const int other = combo->findData(m_otherCountry);
        QVERIFY(other > 0);
        combo->setCurrentIndex(other);
        QVERIFY(g->commit(combo, cell));
        QCOMPARE(data.value(1, QStringLiteral("COU_ID")), m_otherCountry);
        // The name is copied into COU_NAME, which the cell then shows.
        QCOMPARE(data.value(1, QStringLiteral("COU_NAME")).toString(), m_otherCountryName);
        QCOMPARE(g->delegate->shownText(cell), m_otherCountryName);
    }

    // An editable value list offers the values already typed and takes a
    // new one.
    {
        const QModelIndex cell = g->cell(2, "SERIES");
        auto *combo = qobject_cast<QComboBox *>(g->edit(cell));
        QVERIFY(combo);
        QVERIFY(combo->isEditable());
        QCOMPARE(combo->lineEdit()->maxLength(), 200);
        QVERIFY(combo->findText(QStringLiteral("Queen's 'Portrait'")) >= 0);
        QVERIFY(combo->findText(QStringLiteral("all")) >= 0);
        // Row 2's SERIES is NULL, so the text starts empty while the list still offers the values
        // of rows 0 and 1.
        QCOMPARE(combo->currentText(), QString());
        combo->setEditText(QStringLiteral("Kings' \"new\" series"));
        QVERIFY(g->commit(combo, cell));
        QCOMPARE(data.value(2, QStringLiteral("SERIES")).toString(), QStringLiteral("Kings' \"new\" series"));
        QCOMPARE(data.rowState(2), CachedDataSet::RowState::Modified);
    }

    // A date cleared becomes NULL.
    {
        const QModelIndex cell = g->cell(0, "FIRST_ISSUED_DATE");
        auto *edit = qobject_cast<NullableDateEdit *>(g->edit(cell));
        QVERIFY(edit);
        QCOMPARE(edit->nullableDate(), QDate(1990, 3, 4));
        // Delete clears the date editor to NULL.
        QTest::keyClick(edit, Qt::Key_Delete);
        QVERIFY(g->commit(edit, cell));
        QVERIFY(data.value(0, QStringLiteral("FIRST_ISSUED_DATE")).isNull());
    }

    // Opening and leaving an editor without a change leaves the row alone.
    {
        const QModelIndex cell = g->cell(2, "WEB_LINK1");
        auto *editor = qobject_cast<GridWebLinkEditor *>(g->edit(cell));
        QVERIFY(editor);
        QCOMPARE(editor->lineEdit()->maxLength(), 150);
        // Enter on the inner line edit, with nothing typed; row 2's NULL link must stay NULL.
        QVERIFY(g->commit(editor->lineEdit(), cell));
        QVERIFY(data.value(2, QStringLiteral("WEB_LINK1")).isNull());
    }

    // Nothing has reached the file yet; the page's save writes it all.
    QStringList errors;
    // Writes every pending change to the database; any errors are joined into the failure text.
    QVERIFY2(data.applyUpdates(&errors), qPrintable(errors.join(QLatin1Char('\n'))));
    FbTransaction tr(g->dm.ADConnection1);
    // Reads a row back through its own transaction; a missing row gives an empty list, so the size
    // checks fail. Columns are 0 NAME, 1 ISSUED_YEAR, 2 FIRST_ISSUED_DATE, 3 MINTAGE, 4 COU_ID, 5
    // COU_NAME and 6 SERIES.
    const auto stored = [&](qint64 id) {
        FbStatement st(tr, QStringLiteral("SELECT \"NAME\", ISSUED_YEAR, FIRST_ISSUED_DATE, MINTAGE, COU_ID, COU_NAME, SERIES "
                                          "FROM BAN_COLLECTION WHERE ID = ?"));
        st.bindAll({id});
        st.open();
        return st.fetch() ? st.rowValues() : QVariantList();
    };
    const QVariantList first = stored(m_first);
    QCOMPARE(first.size(), 7);
    QCOMPARE(first.at(0).toString().size(), 200);
    QVERIFY(first.at(1).isNull());
    QVERIFY(first.at(2).isNull());
    const QVariantList second = stored(m_second);
    QCOMPARE(second.size(), 7);
    QCOMPARE(second.at(3), QVariant(qlonglong(2500000)));
    QCOMPARE(second.at(4), m_otherCountry);
    QCOMPARE(second.at(5).toString(), m_otherCountryName);
    const QVariantList third = stored(m_third);
    QCOMPARE(third.size(), 7);
    QCOMPARE(third.at(6).toString(), QStringLiteral("Kings' \"new\" series"));
}

void TestGridEditors::refusedNumbersLeaveTheCell()
{
    std::unique_ptr<Grid> g = openGrid();
    QVERIFY(g);
    CachedDataSet &data = *g->data;
    const QModelIndex cell = g->cell(1, "ISSUED_YEAR");

    auto *edit = qobject_cast<QLineEdit *>(g->edit(cell));
    QVERIFY(edit);
    // What cannot be part of a year is not even typed.
    edit->clear();
    // "x" and "." are dropped as they are typed, leaving "1987"; then a fifth digit, "6", is
    // refused as well.
    QTest::keyClicks(edit, QStringLiteral("19x8.7"));
    QCOMPARE(edit->text(), QStringLiteral("1987"));
    QTest::keyClicks(edit, QStringLiteral("6"));
    QCOMPARE(edit->text(), QStringLiteral("1987"));

    // Text that got in some other way is refused: Enter keeps the editor open
    // and the cell as it was.
    edit->setText(QStringLiteral("20015"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Lets a deferred commit or close run before checking that none happened.
    QCoreApplication::processEvents();
    QCOMPARE(g->view->indexWidget(cell), edit);
    QCOMPARE(data.value(1, QStringLiteral("ISSUED_YEAR")), QVariant(2001));

    // Called directly, the delegate writes nothing either.
    g->delegate->setModelData(edit, g->model.get(), cell);
    QCOMPARE(data.value(1, QStringLiteral("ISSUED_YEAR")), QVariant(2001));
    edit->setText(QStringLiteral("-"));
    g->delegate->setModelData(edit, g->model.get(), cell);
    QCOMPARE(data.value(1, QStringLiteral("ISSUED_YEAR")), QVariant(2001));

    // Escape closes the editor without committing, so no change is left pending.
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(QTest::qWaitFor([&] { return !g->view->indexWidget(cell); }, 5000));
    QVERIFY(!data.hasPendingChanges());
}

// Shared _data column for the tests that run both with and without ForwardingDelegate.
void TestGridEditors::forwardedColumn()
{
    QTest::addColumn<bool>("forwarded");
    QTest::newRow("edit delegate on the view") << false;
    QTest::newRow("forwarded to") << true;
}

void TestGridEditors::leavingAnEditorWithAButtonCommits()
{
    QFETCH(bool, forwarded);
    QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to this view")));
    std::unique_ptr<Grid> g = openGrid(forwarded);
    QVERIFY(g);
    // An active window is needed for focus to move, and so for the focus-out that ends the edit.
    g->view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(g->view.get()));
    CachedDataSet &data = *g->data;
    const QModelIndex cell = g->cell(1, "WEB_LINK1");

    auto *editor = qobject_cast<GridWebLinkEditor *>(g->edit(cell));
    QVERIFY(editor);
    // The editor passes its focus to the inner line edit, possibly after a queued event, so this
    // is polled.
    QTRY_VERIFY(editor->lineEdit()->hasFocus());
    QTest::keyClicks(editor->lineEdit(), QStringLiteral("https://example.org/?q='1'"));
    // Only the line inside the editor had the focus; its leaving counts for
    // the whole editor, which commits and closes once.
    g->view->setFocus(Qt::MouseFocusReason);
    QVERIFY(QTest::qWaitFor([&] { return !g->view->indexWidget(cell); }, 5000));
    QCOMPARE(data.value(1, QStringLiteral("WEB_LINK1")).toString(), QStringLiteral("https://example.org/?q='1'"));
    QCOMPARE(data.rowState(1), CachedDataSet::RowState::Modified);
}

void TestGridEditors::countryListOpensOverTheEditor()
{
    QFETCH(bool, forwarded);
    QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to this view")));
    std::unique_ptr<Grid> g = openGrid(forwarded);
    QVERIFY(g);
    g->view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(g->view.get()));
    CachedDataSet &data = *g->data;
    const QModelIndex cell = g->cell(2, "COU_ID");
    // Counts countryListClosed on the edit delegate; its first argument is false once the dialog
    // has saved and closed here.
    QSignalSpy closed(g->delegate.get(), &CollectionGridEditDelegate::countryListClosed);

    auto *editor = qobject_cast<GridCountryEditor *>(g->edit(cell));
    QVERIFY(editor);
    // Becomes null if the editor is deleted while the dialog is open.
    const QPointer<GridCountryEditor> alive(editor);
    QCOMPARE(editor->countryId(), QVariant());
    const int other = editor->combo()->findData(m_otherCountry);
    QVERIFY(other > 0);
    editor->combo()->setCurrentIndex(other);

    // The user adds a country in the dialog and saves it.
    const QString added = forwarded ? QStringLiteral("Zed's Ísland 2") : QStringLiteral("Zed's Ísland");
    // The handler fills in and saves the country dialog once it opens; seen() reports that the
    // dialog appeared.
    const OnModalDialog<TfrmKalvorListCountry> dialog([&](TfrmKalvorListCountry &d) {
        d.nameEdit()->setText(added);
        d.acnAddExecute();
        d.acnSaveExecute();
    });
    // The editor's button opens the dialog modally; the checks below poll until it has run and
    // closed.
    editor->button()->click();
    QTRY_VERIFY(dialog.seen());
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(closed.first().first().toBool(), false);

    // The editor outlived the dialog, keeps the choice and offers the new name.
    QVERIFY(alive);
    QCOMPARE(g->view->indexWidget(cell), editor);
    QCOMPARE(editor->countryId(), m_otherCountry);
    QVERIFY(editor->combo()->findText(added) > 0);
    // Neither the dialog nor the choice writes to the dataset; only the commit below does.
    QVERIFY(!data.hasPendingChanges());

    QVERIFY(g->commit(editor->combo(), cell));
    QCOMPARE(data.value(2, QStringLiteral("COU_ID")), m_otherCountry);
    QCOMPARE(data.value(2, QStringLiteral("COU_NAME")).toString(), m_otherCountryName);
}

void TestGridEditors::valueListDropsDownOnClick_data()
{
    QTest::addColumn<bool>("click");
    QTest::addColumn<bool>("forwarded");
    QTest::newRow("double-click") << true << false;
    QTest::newRow("F2") << false << false;
    QTest::newRow("double-click, forwarded") << true << true;
    QTest::newRow("F2, forwarded") << false << true;
}

void TestGridEditors::valueListDropsDownOnClick()
{
    QFETCH(bool, click);
    QFETCH(bool, forwarded);
    std::unique_ptr<Grid> g = openGrid(forwarded);
    QVERIFY(g);
    g->view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(g->view.get()));
    // Double-click and F2 become the triggers that open editors in this test.
    g->view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    const QModelIndex cell = g->cell(1, "SERIES");
    g->view->setCurrentIndex(cell);
    if (click) {
        // A click comes first, so the view gets the press and release a real double-click starts
        // with.
        QTest::mouseClick(g->view->viewport(), Qt::LeftButton, {}, g->view->visualRect(cell).center());
        QTest::mouseDClick(g->view->viewport(), Qt::LeftButton, {}, g->view->visualRect(cell).center());
    } else {
        QTest::keyClick(g->view.get(), Qt::Key_F2);
    }
    auto *combo = qobject_cast<QComboBox *>(g->view->indexWidget(cell));
    QVERIFY(combo);
    // Row 1's SERIES still holds "all", because editsBecomePendingChanges leaves it alone.
    QCOMPARE(combo->currentText(), QStringLiteral("all"));
    if (click) {
        // A double-click drops the list down; the popup may appear a little later, so it is
        // polled.
        QTRY_VERIFY(combo->view()->isVisible());
    } else {
        // Typing goes into the text, not into a list that took the keyboard.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(!combo->view()->isVisible());
        // The text is selected, so typing replaces "all" with "Kings".
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("Kings"));
        QVERIFY(g->commit(combo, cell));
        QCOMPARE(g->data->value(1, QStringLiteral("SERIES")).toString(), QStringLiteral("Kings"));
    }
}

void TestGridEditors::unchangedEditsLeaveNoChange_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("field");
    // Each editable field is tried on row 0, which holds values, and on row 2, whose fields are
    // NULL apart from its name.
    for (const char *field : {"NAME", "COU_ID", "SERIES", "ISSUED_YEAR", "MINTAGE", "FIRST_ISSUED_DATE", "WEB_LINK1"}) {
        QTest::addRow("%s with values", field) << 0 << QString::fromLatin1(field);
        QTest::addRow("%s with NULLs", field) << 2 << QString::fromLatin1(field);
    }
    // The stored name copy differs from the list's name; keeping the country
    // does not rewrite it.
    QTest::newRow("COU_ID with a stale name") << 1 << QStringLiteral("COU_ID");
}

void TestGridEditors::unchangedEditsLeaveNoChange()
{
    QFETCH(int, row);
    QFETCH(QString, field);
    std::unique_ptr<Grid> g = openGrid();
    QVERIFY(g);
    const QModelIndex cell = g->model->index(row, g->data->fieldIndex(field));
    QWidget *editor = g->edit(cell);
    QVERIFY(editor);
    // Composite editors take keys through their focus proxy, so Enter goes there when one is set.
    QWidget *keyTarget = editor->focusProxy() ? editor->focusProxy() : editor;
    QVERIFY(g->commit(keyTarget, cell));
    // Opening an editor and committing it with nothing changed must leave no pending change in any
    // case.
    QVERIFY(!g->data->hasPendingChanges());
}

// Builds main with an application object for the widgets; the moc include compiles the Q_OBJECT
// class defined in this .cpp.
QTEST_MAIN(TestGridEditors)
#include "tst_grideditors.moc"
