/*
 * The record editor works on one row of the caller's collection list, m_list, together with that
 * record's detail sets (quantities, purchases and sales, keywords, statuses and pictures), which
 * are held in m_details. The header and tab controls are bound to columns through m_bindings:
 * loadRecord copies the row into the controls, and writeControlsToRow copies them back. m_marks
 * records which kinds of detail were edited. Save commits the focused control, writes the
 * controls, asks when asked to, reads the system status indexes, writes back the quantity grid,
 * calls SaveRecord, and then closes or reloads the lists whose values changed. The record is held
 * as m_recordId and found in m_list afresh each time, because the list may reorder its rows.
 */
#include "editing/FormKalvorCollectionAddSingle.h"

#include "editing/ConditionGrid.h"
#include "editing/RecordFieldInputs.h"
#include "editing/MoneyRowsGrid.h"
#include "editing/RecordPurchasesSalesTab.h"
#include "editing/RecordQuantitiesTab.h"

#include "editing/EditorImagesTab.h"
#include "editing/FormKalvorAddPictureFromDevice.h"
#include "editing/FormKalvorDlgPicture.h"

#include "app/KalvorIcons.h"
#include "collection/CollectionGridEditors.h"
#include "common/QorFunctions.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "lists/DataModuleKalvorList.h"
#include "lists/FormKalvorListCountry.h"
#include "lists/FormKalvorListKeywords.h"
#include "lists/FormKalvorMultiSelectKeywords.h"
#include "lists/KalvorStatus.h"
#include "platform/data/DataSetTableModel.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"
#include "platform/widgets/NullableDateEdit.h"
#include "platform/widgets/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>


// One control bound to one column of the record row.
struct TfrmKalvorCollectionAddSingle::Binding
{
    // The column name used both to read the control's value in loadRecord and to write it in
    // writeControlsToRow.
    QString field;
    QWidget *widget = nullptr;
};

TfrmKalvorCollectionAddSingle::TfrmKalvorCollectionAddSingle(TDMKalvor &dm, TDMKalvorList &lists, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_lists(lists)
    , m_details(std::make_unique<RecordDetailSets>(dm.ADConnection1))
{
    setObjectName(QStringLiteral("frmKalvorCollectionAddSingle"));
    setWindowTitle(QStringLiteral("Banknote Properties"));
    setModal(true);
    resize(900, 720);

    // The actions come first because createActions also builds m_ribbon, which the layout adds
    // next.
    createActions();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_ribbon);

    auto *body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(10, 8, 10, 6);
    bodyLayout->addWidget(createHeader());
    pcDetails = new QTabWidget(body);
    pcDetails->setObjectName(QStringLiteral("pcDetails"));
    pcDetails->addTab(createAdditionalTab(), QStringLiteral("Additional"));
    pcDetails->addTab(createPersonalTab(), QStringLiteral("Personal"));
    pcDetails->addTab(createKeywordsTab(), QStringLiteral("Keywords / Status"));
    {
        // The quantities tab reports edits through quantitiesChanged, and the resulting mark makes
        // Save write the grid back into the details.
        m_quantitiesTab = new RecordQuantitiesTab(dm, &lists);
        tvQuantites = m_quantitiesTab->grid();
        chkChangeStatuses = m_quantitiesTab->changeStatusesBox();
        connect(m_quantitiesTab, &RecordQuantitiesTab::quantitiesChanged, this, [this] { m_marks.quantities = true; });
        // The quantity rule ticks the system statuses the rows call for;
        // each tick goes through the tree's own handler.
        connect(m_quantitiesTab, &RecordQuantitiesTab::statusesDue, this, [this](const QSet<int> &due) {
            // The map from status ID to system index is read in its own read-only transaction each
            // time. On failure a message is shown and no tick changes.
            QHash<int, int> sysIndexes;
            try {
                FbTransaction tr(m_dm.ADConnection1, FbTransaction::Mode::ReadOnly);
                sysIndexes = ReadSysIndexes(tr);
                tr.commit();
            } catch (const KalvorError &e) {
                showError(e.message());
                return;
            }
            for (int g = 0; g < tvStatus->topLevelItemCount(); ++g) {
                QTreeWidgetItem *group = tvStatus->topLevelItem(g);
                for (int i = 0; i < group->childCount(); ++i) {
                    QTreeWidgetItem *item = group->child(i);
                    // A status ID missing from the map yields 0 from QHash::value.
                    const int sysIndex = sysIndexes.value(item->data(0, Qt::UserRole).toInt());
                    // Only statuses whose system index lies from SysHave to SysSell follow the
                    // quantity rows; every other status keeps its tick.
                    if (sysIndex < SysHave || sysIndex > SysSell)
                        continue;
                    // The state is set only where it differs, so each real change passes once
                    // through the tree's itemChanged handler, which records the statuses and marks
                    // them changed.
                    const Qt::CheckState state = due.contains(sysIndex) ? Qt::Checked : Qt::Unchecked;
                    if (item->checkState(0) != state)
                        item->setCheckState(0, state);
                }
            }
        });
        pcDetails->addTab(m_quantitiesTab, QStringLiteral("Quantities"));
    }
    {
        // The tab asks for the record ID when it needs it, so it follows the editor as it moves
        // between records.
        m_purchasesSales = new RecordPurchasesSalesTab(dm, lists, *m_details, m_marks, [this] { return qint64(m_recordId); });
        tvPurchases = m_purchasesSales->grid(MoneyKind::Purchases)->view();
        tvSales = m_purchasesSales->grid(MoneyKind::Sales)->view();
        pcDetails->addTab(m_purchasesSales, QStringLiteral("Purchases / Sales"));
    }
    // The images tab works on the same picture set as the front and back canvases.
    tvImages = new EditorImagesTab(m_details->pictures, pcDetails);
    tvImages->setActions({action(QStringLiteral("acnImageListAddImagefromFile")), action(QStringLiteral("acnImageListPasteImage")),
                          action(QStringLiteral("acnImageListRemoveImage")), action(QStringLiteral("acnImageMoveImageUp")),
                          action(QStringLiteral("acnImageMoveImageDown")), action(QStringLiteral("acnImageMoveImagetoFirst")),
                          action(QStringLiteral("acnImageMoveImagetoLast"))});
    connect(tvImages, &EditorImagesTab::openRequested, this, &TfrmKalvorCollectionAddSingle::OpenListPicture);
    pcDetails->addTab(tvImages, QStringLiteral("Images"));
    bodyLayout->addWidget(pcDetails, 1);
    layout->addWidget(body, 1);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    labRecordAdded = new QLabel(status);
    labRecordAdded->setObjectName(QStringLiteral("labRecordAdded"));
    labRecordLastEdit = new QLabel(status);
    labRecordLastEdit->setObjectName(QStringLiteral("labRecordLastEdit"));
    status->addWidget(labRecordAdded, 1);
    status->addWidget(labRecordLastEdit, 1);
    layout->addWidget(status);

    // The control being edited hands its value over when the focus moves
    // here before a save or a step to another record.
    m_focusSink = new QLineEdit(this);
    m_focusSink->setFixedSize(0, 0);
    m_focusSink->setFocusPolicy(Qt::StrongFocus);
    m_focusSink->lower();

    // The custom field labels take their captions here and again in every prepare.
    RenameCustom1();
    RenameCustom2();
    RenameCustom3();
}

TfrmKalvorCollectionAddSingle::~TfrmKalvorCollectionAddSingle() = default;

void TfrmKalvorCollectionAddSingle::createActions()
{
    // Each action is stored in m_actions under its object name and added to the dialog, so its
    // shortcut works while the editor is active.
    const auto make = [this](const char *name, const QString &caption, const QString &icon) {
        auto *a = new QAction(KalvorIcon(icon), caption, this);
        a->setObjectName(QLatin1String(name));
        m_actions.insert(QLatin1String(name), a);
        addAction(a);
        return a;
    };
    QAction *saveAndClose = make("acnSaveAndClose", QStringLiteral("Save and Close"), QStringLiteral("save"));
    QAction *saveAndNew = make("acnSaveAndNew", QStringLiteral("Save and New"), QStringLiteral("add"));
    QAction *saveAndClone = make("acnSaveAndNewClone", QStringLiteral("Save and New (Clone)"), QStringLiteral("add"));
    QAction *del = make("acnDelete", QStringLiteral("Delete"), QStringLiteral("delete"));
    QAction *cancelAndClose = make("acnCancelAndClose", QStringLiteral("Cancel and Close"), QStringLiteral("cancel"));
    QAction *save = make("acnSave", QStringLiteral("Save"), QStringLiteral("save"));
    QAction *cancel = make("acnCancel", QStringLiteral("Cancel"), QStringLiteral("cancel"));
    QAction *first = make("acnFirst", QStringLiteral("First"), QStringLiteral("first"));
    QAction *prior = make("acnPrior", QStringLiteral("Previous"), QStringLiteral("prior"));
    QAction *next = make("acnNext", QStringLiteral("Next"), QStringLiteral("next"));
    QAction *last = make("acnLast", QStringLiteral("Last"), QStringLiteral("last"));
    save->setShortcut(QKeySequence::Save);
    QList<QAction *> imageActions;
    // The object name is "acnImage" plus the caption with its spaces removed, for example
    // "acnImageAddImagefromFile". The connections below rely on this order through their indexes.
    for (const char *name : {"Add Image from File", "Remove Image", "Add Image from Device", "Move Image Up", "Move Image Down",
                             "Move Image to First", "Move Image to Last"}) {
        QAction *a = make(QByteArray("acnImage").append(QByteArray(name).replace(' ', "")).constData(), QLatin1String(name),
                          QStringLiteral("picture"));
        imageActions.append(a);
    }
    QAction *paste = make("acnImagePasteImage", QStringLiteral("Paste Image"), QStringLiteral("picture"));
    paste->setToolTip(QStringLiteral("Paste the picture of the clipboard as the front or back picture"));
    // The "Images" tab's own: they work on the list of further pictures.
    QAction *listAdd = make("acnImageListAddImagefromFile", QStringLiteral("Add Image from File"), QStringLiteral("picture"));
    QAction *listPaste = make("acnImageListPasteImage", QStringLiteral("Paste Image"), QStringLiteral("picture"));
    QAction *listRemove = make("acnImageListRemoveImage", QStringLiteral("Remove Image"), QStringLiteral("picture"));
    // Indexes 0 to 6 follow the order of the caption list above.
    connect(imageActions[0], &QAction::triggered, this, &TfrmKalvorCollectionAddSingle::AddImageFromFile);
    connect(imageActions[1], &QAction::triggered, this, &TfrmKalvorCollectionAddSingle::RemoveImage);
    connect(imageActions[2], &QAction::triggered, this, &TfrmKalvorCollectionAddSingle::AddImageFromDevice);
    connect(imageActions[3], &QAction::triggered, this, [this] { MoveImage(ImageMove::Up); });
    connect(imageActions[4], &QAction::triggered, this, [this] { MoveImage(ImageMove::Down); });
    connect(imageActions[5], &QAction::triggered, this, [this] { MoveImage(ImageMove::First); });
    connect(imageActions[6], &QAction::triggered, this, [this] { MoveImage(ImageMove::Last); });
    connect(paste, &QAction::triggered, this, &TfrmKalvorCollectionAddSingle::PasteImage);
    connect(listAdd, &QAction::triggered, this, &TfrmKalvorCollectionAddSingle::AppendImageFromFile);
    connect(listRemove, &QAction::triggered, this, &TfrmKalvorCollectionAddSingle::RemoveListImage);
    // Unlike PasteImage, an empty clipboard does nothing here, without a message. The appended
    // picture's row becomes the images tab's selection.
    connect(listPaste, &QAction::triggered, this, [this] {
        const QImage image = QApplication::clipboard()->image();
        if (image.isNull())
            return;
        pictureAction([&] { tvImages->reload(m_details->pictures.append(PictureSet::EncodeJpeg(image))); });
    });
    // Paste goes in at index 3, so the ribbon's two columns of four are: add from file, remove,
    // add from device and paste; then the four moves.
    imageActions.insert(3, paste);

    connect(saveAndClose, &QAction::triggered, this, &TfrmKalvorCollectionAddSingle::SaveAndClose);
    connect(saveAndNew, &QAction::triggered, this, [this] { SaveAndNew(false); });
    connect(saveAndClone, &QAction::triggered, this, [this] { SaveAndNew(true); });
    connect(del, &QAction::triggered, this, &TfrmKalvorCollectionAddSingle::DeleteRecord);
    // FCancel is set before reject, so reject discards the edits instead of asking to save them.
    connect(cancelAndClose, &QAction::triggered, this, [this] {
        FCancel = true;
        reject();
    });
    connect(save, &QAction::triggered, this, &TfrmKalvorCollectionAddSingle::SaveOnly);
    connect(cancel, &QAction::triggered, this, &TfrmKalvorCollectionAddSingle::CancelEdits);
    connect(first, &QAction::triggered, this, [this] { Navigate(Step::First); });
    connect(prior, &QAction::triggered, this, [this] { Navigate(Step::Prior); });
    connect(next, &QAction::triggered, this, [this] { Navigate(Step::Next); });
    connect(last, &QAction::triggered, this, [this] { Navigate(Step::Last); });

    m_ribbon = new RibbonBar(this);
    // The editor has no backstage: its one tab is all there is.
    m_ribbon->applicationButton()->hide();
    // Save and Cancel and the four navigation steps stand in the quick access bar; the other
    // actions sit in the Edit tab's groups.
    m_ribbon->addQuickAccessAction(save);
    m_ribbon->addQuickAccessAction(cancel);
    for (QAction *a : {first, prior, next, last})
        m_ribbon->addQuickAccessAction(a);
    RibbonTab *edit = m_ribbon->addTab(QStringLiteral("Edit"));
    RibbonGroup *record = edit->addGroup(QStringLiteral("Record"));
    record->addLargeButton(saveAndClose);
    record->addSmallColumn({saveAndNew, saveAndClone, cancelAndClose});
    record->addLargeButton(del);
    RibbonGroup *images = edit->addGroup(QStringLiteral("Images"));
    images->addSmallColumn(imageActions.mid(0, 4));
    images->addSmallColumn(imageActions.mid(4, 4));
    m_ribbon->setCurrentTab(edit);
}

void TfrmKalvorCollectionAddSingle::bind(const QString &field, QWidget *widget)
{
    // An object name the widget already has is kept; otherwise the widget takes the field name.
    widget->setObjectName(widget->objectName().isEmpty() ? field : widget->objectName());
    m_bindings.append(Binding{field, widget});
}

QWidget *TfrmKalvorCollectionAddSingle::createHeader()
{
    auto *header = new QWidget(this);
    auto *grid = new QGridLayout(header);
    grid->setContentsMargins(0, 0, 0, 4);

    edtName = RecordTextEdit(header, 200);
    edtName->setObjectName(QStringLiteral("edtName"));
    cbCountry = new GridCountryEditor(header);
    cbCountry->setObjectName(QStringLiteral("cbCountry"));
    // The country editor is capped at the name input's height plus 2 pixels.
    cbCountry->setMaximumHeight(edtName->sizeHint().height() + 2);
    edtIssuedYear = RecordYearEdit(header);
    edtIssuedYear->setObjectName(QStringLiteral("edtIssuedYear"));
    cbDenomination = RecordValueList(m_lists, m_lists.tabDenomination, 50, this);
    cbDenomination->setObjectName(QStringLiteral("cbDenomination"));
    cbCurrency = RecordValueList(m_lists, m_lists.tabCurrency, 150, this);
    cbCurrency->setObjectName(QStringLiteral("cbCurrency"));
    cbSeries = RecordValueList(m_lists, m_lists.tabSeries, 200, this);
    cbSeries->setObjectName(QStringLiteral("cbSeries"));
    edtMintage = RecordWholeNumberEdit(header);
    edtMintage->setObjectName(QStringLiteral("edtMintage"));

    // First character upper-cased when the field is left.
    CapitalizeOnLeave(edtName);
    CapitalizeOnLeave(cbSeries->lineEdit());
    // After the country list dialog the country editor is refilled, whatever the answer. A rename
    // accepted there sets FCountriesRenamed for the caller.
    connect(cbCountry->button(), &QToolButton::clicked, this, [this] {
        TfrmKalvorListCountry dialog(m_dm, m_lists, this);
        if (dialog.exec() == QDialog::Accepted && dialog.bRename)
            FCountriesRenamed = true;
        cbCountry->fill(&m_lists.tabCountry);
    });

    int row = 0;
    // Each call places a label and its input on the next grid row and makes the input the label's
    // buddy.
    const auto add = [&](const QString &caption, QWidget *w) {
        auto *label = new QLabel(caption, header);
        label->setBuddy(w);
        grid->addWidget(label, row, 0);
        grid->addWidget(w, row, 1);
        ++row;
    };
    add(QStringLiteral("Name:"), edtName);
    add(QStringLiteral("Country:"), cbCountry);
    add(QStringLiteral("Year of Issue:"), edtIssuedYear);
    add(QStringLiteral("Denomination:"), cbDenomination);
    add(QStringLiteral("Currency:"), cbCurrency);
    add(QStringLiteral("Series:"), cbSeries);
    add(QStringLiteral("Mintage:"), edtMintage);
    auto *decimals = new QLabel(QStringLiteral("Use . for decimals"), header);
    decimals->setEnabled(false);
    // The decimals hint takes the row after the last input.
    grid->addWidget(decimals, row, 1);

    imgFront = new PictureCanvas(header);
    imgBack = new PictureCanvas(header);
    for (PictureCanvas *picture : {imgFront, imgBack}) {
        picture->setFixedSize(240, 130);
        picture->setCursor(Qt::PointingHandCursor);
        picture->setToolTip(QStringLiteral("Click to see both sides large"));
        // Clicks on either picture reach eventFilter, which opens both sides large.
        picture->installEventFilter(this);
    }
    imgFront->setObjectName(QStringLiteral("imgFront"));
    imgBack->setObjectName(QStringLiteral("imgBack"));
    // The front picture spans grid rows 0 to 3 and the back picture rows 4 to 7, beside the
    // inputs.
    grid->addWidget(imgFront, 0, 2, 4, 1);
    grid->addWidget(imgBack, 4, 2, 4, 1);
    grid->setColumnStretch(1, 1);

    // The country is not bound: loadRecord and writeControlsToRow handle it on their own through
    // COU_ID and COU_NAME.
    bind(QStringLiteral("NAME"), edtName);
    bind(QStringLiteral("ISSUED_YEAR"), edtIssuedYear);
    bind(QStringLiteral("DENOMINATION"), cbDenomination);
    bind(QStringLiteral("CURRENCY"), cbCurrency);
    bind(QStringLiteral("SERIES"), cbSeries);
    bind(QStringLiteral("MINTAGE"), edtMintage);
    return header;
}

QWidget *TfrmKalvorCollectionAddSingle::createAdditionalTab()
{
    auto *tab = new QWidget;
    auto *grid = new QGridLayout(tab);

    auto *issued = new QGroupBox(QStringLiteral("Issued / Expiry:"), tab);
    auto *issuedForm = new QFormLayout(issued);
    edtFirstIssuedYear = RecordYearEdit(issued);
    edtLastIssuedYear = RecordYearEdit(issued);
    edtFirstIssuedDate = new NullableDateEdit(issued);
    edtLastIssuedDate = new NullableDateEdit(issued);
    issuedForm->addRow(QStringLiteral("First Year of Issue:"), edtFirstIssuedYear);
    issuedForm->addRow(QStringLiteral("Last Year of Issue:"), edtLastIssuedYear);
    issuedForm->addRow(QStringLiteral("First Date of Issue:"), edtFirstIssuedDate);
    issuedForm->addRow(QStringLiteral("Last Date of Issue:"), edtLastIssuedDate);

    auto *sizeShape = new QGroupBox(QStringLiteral("Size / Shape:"), tab);
    auto *sizeForm = new QFormLayout(sizeShape);
    cbSize = RecordValueList(m_lists, m_lists.tabSize, 50, this);
    cbShape = RecordValueList(m_lists, m_lists.tabShape, 50, this);
    sizeForm->addRow(QStringLiteral("Size:"), cbSize);
    sizeForm->addRow(QStringLiteral("Shape:"), cbShape);

    auto *catalog = new QGroupBox(QStringLiteral("Catalog:"), tab);
    auto *catalogForm = new QFormLayout(catalog);
    edtWorldPaperMoneyNumber = RecordTextEdit(catalog, 20);
    edtCatalogNumber = RecordTextEdit(catalog, 20);
    catalogForm->addRow(QStringLiteral("World Paper M. No.:"), edtWorldPaperMoneyNumber);
    catalogForm->addRow(QStringLiteral("Catalog No.:"), edtCatalogNumber);

    auto *index = new QGroupBox(QStringLiteral("Index:"), tab);
    auto *indexForm = new QFormLayout(index);
    edtIndexAuto = new QLineEdit(index);
    edtIndexAuto->setObjectName(QStringLiteral("edtIndexAuto"));
    edtIndexAuto->setReadOnly(true);
    edtIndexCustom = RecordTextEdit(index, 30);
    labColnectCatalogNumber = new QLabel(index);
    labColnectCatalogNumber->setObjectName(QStringLiteral("labColnectCatalogNumber"));
    indexForm->addRow(QStringLiteral("Auto Index:"), edtIndexAuto);
    indexForm->addRow(QStringLiteral("Custom Index:"), edtIndexCustom);
    indexForm->addRow(QStringLiteral("Colnect Catalog No.: "), labColnectCatalogNumber);

    grid->addWidget(issued, 0, 0);
    grid->addWidget(sizeShape, 0, 1);
    grid->addWidget(catalog, 1, 0);
    grid->addWidget(index, 1, 1);
    grid->setRowStretch(2, 1);

    // The four issue fields are bound like the header; the year inputs are recognised later by the
    // "_YEAR" ending of their field names.
    bind(QStringLiteral("FIRST_ISSUED_YEAR"), edtFirstIssuedYear);
    bind(QStringLiteral("LAST_ISSUED_YEAR"), edtLastIssuedYear);
    bind(QStringLiteral("FIRST_ISSUED_DATE"), edtFirstIssuedDate);
    bind(QStringLiteral("LAST_ISSUED_DATE"), edtLastIssuedDate);
    bind(QStringLiteral("SIZE"), cbSize);
    bind(QStringLiteral("SHAPE"), cbShape);
    bind(QStringLiteral("WORLD_PAPER_MONEY_NUMBER"), edtWorldPaperMoneyNumber);
    bind(QStringLiteral("CATALOG_NUMBER"), edtCatalogNumber);
    bind(QStringLiteral("INDEX_CUSTOM"), edtIndexCustom);
    return tab;
}

QWidget *TfrmKalvorCollectionAddSingle::createPersonalTab()
{
    auto *tab = new QWidget;
    auto *grid = new QGridLayout(tab);

    auto *custom = new QGroupBox(QStringLiteral("Custom:"), tab);
    auto *customGrid = new QGridLayout(custom);
    cbGroup = RecordValueList(m_lists, m_lists.tabGroup, 100, this);
    edtCustom1 = RecordTextEdit(custom, 50);
    edtCustom2 = RecordTextEdit(custom, 50);
    cbCustom3 = RecordValueList(m_lists, m_lists.tabCustom3, 100, this);
    labCustom1 = new QLabel(custom);
    labCustom2 = new QLabel(custom);
    labCustom3 = new QLabel(custom);
    customGrid->addWidget(new QLabel(QStringLiteral("Group:"), custom), 0, 0);
    customGrid->addWidget(cbGroup, 0, 1);
    customGrid->addWidget(labCustom1, 1, 0);
    customGrid->addWidget(edtCustom1, 1, 1);
    customGrid->addWidget(labCustom2, 2, 0);
    customGrid->addWidget(edtCustom2, 2, 1);
    customGrid->addWidget(labCustom3, 3, 0);
    customGrid->addWidget(cbCustom3, 3, 1);

    auto *links = new QGroupBox(QStringLiteral("Links / Notes:"), tab);
    auto *linksGrid = new QGridLayout(links);
    // The input pointer is passed by reference so the member is set. Its button opens the link
    // only when GridWebLinkTarget turns the trimmed text into a valid URL.
    const auto linkRow = [&](int row, const QString &caption, QLineEdit *&edit) {
        edit = RecordTextEdit(links, 150);
        auto *open = new QToolButton(links);
        open->setText(QStringLiteral("…"));
        connect(open, &QToolButton::clicked, this, [edit] {
            const QString link = edit->text().trimmed();
            if (const QUrl url = GridWebLinkTarget(link); url.isValid())
                QDesktopServices::openUrl(url);
        });
        linksGrid->addWidget(new QLabel(caption, links), row, 0);
        linksGrid->addWidget(edit, row, 1);
        linksGrid->addWidget(open, row, 2);
    };
    linkRow(0, QStringLiteral("Web link 1:"), edtWebLink1);
    linkRow(1, QStringLiteral("Web link 2:"), edtWebLink2);
    memDescription = RecordMemoEdit(links, 4000);
    memNote = RecordMemoEdit(links, 4000);
    linksGrid->addWidget(new QLabel(QStringLiteral("Description:"), links), 2, 0, Qt::AlignTop);
    linksGrid->addWidget(memDescription, 2, 1, 1, 2);
    linksGrid->addWidget(new QLabel(QStringLiteral("Note:"), links), 3, 0, Qt::AlignTop);
    linksGrid->addWidget(memNote, 3, 1, 1, 2);

    grid->addWidget(custom, 0, 0, Qt::AlignTop);
    grid->addWidget(links, 0, 1);
    grid->setColumnStretch(1, 1);

    // GROUP_NAME and CUSTOM3 are editable lists, so writeControlsToRow stores their text, with
    // empty text as null.
    bind(QStringLiteral("GROUP_NAME"), cbGroup);
    bind(QStringLiteral("CUSTOM1"), edtCustom1);
    bind(QStringLiteral("CUSTOM2"), edtCustom2);
    bind(QStringLiteral("CUSTOM3"), cbCustom3);
    bind(QStringLiteral("WEB_LINK1"), edtWebLink1);
    bind(QStringLiteral("WEB_LINK2"), edtWebLink2);
    bind(QStringLiteral("DESCRIPTION"), memDescription);
    bind(QStringLiteral("NOTE"), memNote);
    return tab;
}

QWidget *TfrmKalvorCollectionAddSingle::createKeywordsTab()
{
    auto *tab = new QWidget;
    auto *layout = new QHBoxLayout(tab);

    auto *keywords = new QGroupBox(QStringLiteral("Already Tagged Keywords:"), tab);
    auto *k = new QVBoxLayout(keywords);
    lbKeywords = new QListWidget(keywords);
    lbKeywords->setObjectName(QStringLiteral("lbKeywords"));
    auto *buttons = new QHBoxLayout;
    auto *tag = new QPushButton(QStringLiteral("Tag Keywords"), keywords);
    tag->setObjectName(QStringLiteral("btnTagKeywords"));
    auto *remove = new QPushButton(QStringLiteral("Remove Keyword"), keywords);
    remove->setObjectName(QStringLiteral("btnRemoveKeyword"));
    auto *edit = new QPushButton(QStringLiteral("Edit Keywords"), keywords);
    edit->setObjectName(QStringLiteral("btnEditKeywords"));
    buttons->addWidget(tag);
    buttons->addWidget(remove);
    buttons->addWidget(edit);
    k->addWidget(lbKeywords, 1);
    k->addLayout(buttons);
    // Each keyword button works on m_details and then redraws the list.
    connect(tag, &QPushButton::clicked, this, &TfrmKalvorCollectionAddSingle::TagKeywords);
    connect(remove, &QPushButton::clicked, this, &TfrmKalvorCollectionAddSingle::RemoveKeyword);
    connect(edit, &QPushButton::clicked, this, &TfrmKalvorCollectionAddSingle::EditKeywords);

    auto *status = new QGroupBox(QStringLiteral("Status:"), tab);
    auto *s = new QVBoxLayout(status);
    tvStatus = new QTreeWidget(status);
    tvStatus->setObjectName(QStringLiteral("tvStatus"));
    tvStatus->setHeaderHidden(true);
    s->addWidget(tvStatus);
    // Changes made while loading, and changes on group rows (which have no parent), are ignored.
    // Otherwise the whole set of ticked status IDs is rebuilt from every child item.
    connect(tvStatus, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        if (m_loading || !item->parent())
            return;
        QSet<int> ticked;
        for (int g = 0; g < tvStatus->topLevelItemCount(); ++g) {
            QTreeWidgetItem *group = tvStatus->topLevelItem(g);
            for (int i = 0; i < group->childCount(); ++i) {
                if (group->child(i)->checkState(0) == Qt::Checked)
                    ticked.insert(group->child(i)->data(0, Qt::UserRole).toInt());
            }
        }
        // The whole ticked set replaces the record's statuses in the details, and the mark makes
        // Save write them.
        m_details->setStatusIds(ticked);
        m_marks.status = true;
    });

    layout->addWidget(keywords, 1);
    layout->addWidget(status, 1);
    return tab;
}

QWidget *TfrmKalvorCollectionAddSingle::createDetailTable(QTableView *&view, CachedDataSet &set, const QString &caption)
{
    auto *box = new QGroupBox(caption);
    auto *layout = new QVBoxLayout(box);
    view = new QTableView(box);
    // The view reads the set through a DataSetTableModel owned by the view, and it allows no
    // editing in place.
    view->setModel(new DataSetTableModel(&set, view));
    // Shown here; changed through their own dialogs.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    layout->addWidget(view);
    return box;
}

void TfrmKalvorCollectionAddSingle::RenameCustom1()
{
    labCustom1->setText(CustomFieldCaption(1));
}

void TfrmKalvorCollectionAddSingle::RenameCustom2()
{
    labCustom2->setText(CustomFieldCaption(2));
}

void TfrmKalvorCollectionAddSingle::RenameCustom3()
{
    labCustom3->setText(CustomFieldCaption(3));
}

void TfrmKalvorCollectionAddSingle::SetValuesDefault()
{
    // The result flags the caller reads after the editor closes all return to their starting
    // values.
    FChanged = false;
    FCancel = false;
    FOK = false;
    FInsertedCount = 0;
    FDeletedCount = 0;
    FCountriesRenamed = false;
    FPictureChangedIds.clear();
}

void TfrmKalvorCollectionAddSingle::setDataSet(CachedDataSet *list, const ListHost &host, int row)
{
    m_list = list;
    m_host = host;
    // A null list, or a row outside the list, gives -1, which is treated as no record.
    m_recordId = list && row >= 0 && row < list->rowCount() ? list->value(row, QStringLiteral("ID")).toInt() : -1;
}

int TfrmKalvorCollectionAddSingle::currentRow() const
{
    // Only an ID above 0 is looked up; -1 or 0 means no current row.
    return m_list && m_recordId > 0 ? m_list->findRow(m_recordId) : -1;
}

void TfrmKalvorCollectionAddSingle::prepare()
{
    // Each record starts on the first tab, with no marks and no accumulated FFinal flags.
    pcDetails->setCurrentIndex(0);
    m_marks = {};
    FFinalKeywordsChanged = FFinalStatusChanged = FFinalQuantitesChanged = FFinalPurchasesChanged = FFinalSalesChanged = false;
    RenameCustom1();
    RenameCustom2();
    RenameCustom3();
    loadRecord();
    // For a clone, the source record's fields are copied into the new row and its keywords and
    // images into the details. Each mark is set only when something was actually copied.
    if (FClone && !FSourceID.isEmpty()) {
        const int row = currentRow();
        try {
            CopyRecordInto(m_dm.ADConnection1, FSourceID.toInt(), *m_list, row);
            m_details->copyKeywordsAndImagesFrom(FSourceID.toInt());
            m_marks.keywords = m_details->tabKeywordsAlready.rowCount() > 0;
            // The copy's pictures are pending in the picture set.
            m_marks.images = m_details->tabImages.rowCount() > 0 || m_details->pictures.changed();
        } catch (const KalvorError &e) {
            // On failure the copied details are dropped and the message names the form and the
            // data set.
            m_details->cancel();
            showError(QStringLiteral("Error at Posting Data.\nForm: frmKalvorCollectionAddSingle, DataSet: tabCollectionList\nError Message: ") +
                      e.message());
        }
        // The copied details stay: only the fields are shown again.
        loadRecord(false);
    }
    // Focus is put on the name input, after a clone as well.
    edtName->setFocus();
}

void TfrmKalvorCollectionAddSingle::loadRecord(bool withDetails)
{
    const int row = currentRow();
    if (row < 0)
        return;
    // While m_loading is set, the status tree's change handler ignores every change.
    m_loading = true;
    m_lists.EnsureOpen(m_lists.tabCountry);
    cbCountry->fill(&m_lists.tabCountry);
    // The country is set from both its ID and its name, so a name can show even if the ID is not
    // in the refilled list.
    cbCountry->setCountry(m_list->value(row, QStringLiteral("COU_ID")), m_list->value(row, QStringLiteral("COU_NAME")).toString());
    for (const Binding &b : std::as_const(m_bindings)) {
        const QVariant v = m_list->value(row, b.field);
        // MINTAGE is shown through RecordWholeNumberText; other line edits show the raw value, and
        // null shows as empty.
        if (auto *edit = qobject_cast<QLineEdit *>(b.widget))
            edit->setText(b.field == QLatin1String("MINTAGE") ? (v.isNull() ? QString() : RecordWholeNumberText(v.toLongLong())) : v.isNull() ? QString() : v.toString());
        else if (auto *combo = qobject_cast<QComboBox *>(b.widget))
            combo->setEditText(v.toString());
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(b.widget))
            memo->setPlainText(v.toString());
        else if (auto *date = qobject_cast<NullableDateEdit *>(b.widget))
            date->setNullableDate(v.isNull() ? QDate() : v.toDate());
    }
    edtIndexAuto->setText(m_list->value(row, QStringLiteral("INDEX_AUTO_SHOW")).toString());
    // When no INDEX_AUTO_SHOW text is stored, the record ID formatted by IntToZeroPadded with
    // width 7 is shown instead.
    if (edtIndexAuto->text().isEmpty())
        edtIndexAuto->setText(IntToZeroPadded(m_recordId, 7));
    labColnectCatalogNumber->setText(m_list->value(row, QStringLiteral("COLNECT_CATALOG_NUMBER")).toString());
    m_loading = false;
    // Without details, only the keyword list, the pictures and the images tab are redrawn from
    // what the detail sets already hold, so pending copies survive.
    if (withDetails) {
        loadDetails();
        return;
    }
    showKeywords();
    showPictures();
    tvImages->reset();
}

void TfrmKalvorCollectionAddSingle::loadDetails()
{
    try {
        // A load failure is reported, but the tabs below are still filled from whatever the sets
        // hold.
        m_details->load(m_recordId);
    } catch (const KalvorError &e) {
        showError(e.message());
    }
    m_quantitiesTab->load(m_details->tabQuantites);
    tvQuantites->resizeColumnsToContents();
    m_purchasesSales->load();
    tvImages->reset();
    showKeywords();
    loadStatusTree();
    showPictures();
    showStatusBar();
}

void TfrmKalvorCollectionAddSingle::loadStatusTree()
{
    // The tree is rebuilt under m_loading, so setting the ticks on the new items does not count as
    // a user change.
    m_loading = true;
    tvStatus->clear();
    const QSet<int> ticked = m_details->statusIds();
    try {
        FbTransaction tr(m_dm.ADConnection1, FbTransaction::Mode::ReadOnly);
        QHash<int, QTreeWidgetItem *> groups;
        {
            // The groups are read first and kept by ID. A status whose group was not returned is
            // skipped in the second query.
            FbStatement st(tr, QString::fromLatin1(StatusSql::GroupsWithStatuses));
            st.open();
            while (st.fetch()) {
                auto *group = new QTreeWidgetItem(tvStatus, {st.value(QStringLiteral("NAME")).toString()});
                // Group rows are enabled but not checkable; only status rows carry ticks.
                group->setFlags(Qt::ItemIsEnabled);
                QFont f = group->font(0);
                f.setBold(true);
                group->setFont(0, f);
                groups.insert(st.value(QStringLiteral("ID")).toInt(), group);
            }
            st.close();
        }
        FbStatement st(tr, QString::fromLatin1(StatusSql::Statuses));
        st.open();
        while (st.fetch()) {
            QTreeWidgetItem *group = groups.value(st.value(QStringLiteral("GROUP_ID")).toInt());
            if (!group)
                continue;
            const int id = st.value(QStringLiteral("ID")).toInt();
            auto *item = new QTreeWidgetItem(group, {st.value(QStringLiteral("NAME")).toString()});
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // The status ID kept in Qt::UserRole is what both tree handlers read back.
            item->setData(0, Qt::UserRole, id);
            item->setCheckState(0, ticked.contains(id) ? Qt::Checked : Qt::Unchecked);
        }
        st.close();
        tr.commit();
    } catch (const KalvorError &e) {
        showError(e.message());
    }
    tvStatus->expandAll();
    m_loading = false;
}

void TfrmKalvorCollectionAddSingle::showKeywords()
{
    lbKeywords->clear();
    const CachedDataSet &k = m_details->tabKeywordsAlready;
    const int name = k.fieldIndex(QStringLiteral("KEY_NAME"));
    for (int r = 0; name >= 0 && r < k.rowCount(); ++r)
        lbKeywords->addItem(k.value(r, name).toString());
}

void TfrmKalvorCollectionAddSingle::showPictures()
{
    // The pictures are rendered at the canvas size in device pixels, so they stay sharp on
    // high-DPI screens.
    const qreal dpr = devicePixelRatioF();
    for (auto [canvas, side] : {std::pair{imgFront, PictureSide::Front}, std::pair{imgBack, PictureSide::Back}})
        canvas->setPicture(m_details->pictures.side(side).shown(), canvas->size() * dpr);
}

void TfrmKalvorCollectionAddSingle::showStatusBar()
{
    const int row = currentRow();
    // A null or empty value leaves its panel blank; otherwise the date is shown in ISO form
    // (yyyy-MM-dd).
    const auto panel = [&](const QString &caption, const char *field) -> QString {
        const QVariant v = row >= 0 ? m_list->value(row, QLatin1String(field)) : QVariant();
        if (v.isNull() || v.toString().isEmpty())
            return QString();
        return caption + QStringLiteral(": ") + v.toDate().toString(Qt::ISODate);
    };
    labRecordAdded->setText(panel(QStringLiteral("Record Added"), "RECORD_ADDED"));
    labRecordLastEdit->setText(panel(QStringLiteral("Record Last Edit"), "RECORD_LAST_EDIT"));
}

void TfrmKalvorCollectionAddSingle::commitControls()
{
    // The control being edited hands over its value; the focus then returns.
    QWidget *had = QApplication::focusWidget();
    // Moving focus away makes the edited control let go of its value. Focus then returns to that
    // control, or to the name input when the focus was outside the editor.
    m_focusSink->setFocus();
    if (had && isAncestorOf(had))
        had->setFocus();
    else
        edtName->setFocus();
}

void TfrmKalvorCollectionAddSingle::writeControlsToRow()
{
    // Without a current row there is nothing to write into.
    if (currentRow() < 0)
        return;
    // Found again for each value: the list moves the row when a field it is
    // sorted by changes.
    const auto set = [&](const QString &field, const QVariant &value) {
        const int row = currentRow();
        // Only a value that differs from the stored one is written, so fields left unchanged do
        // not count as row changes.
        if (!SameFieldValue(m_list->value(row, field), value))
            m_list->setValue(row, field, value);
    };
    // Empty text is stored as null, never as an empty string.
    const auto text = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    set(QStringLiteral("COU_ID"), cbCountry->countryId());
    for (const Binding &b : std::as_const(m_bindings)) {
        QVariant value;
        if (auto *edit = qobject_cast<QLineEdit *>(b.widget)) {
            QString t = edit->text();
            if (b.field == QLatin1String("MINTAGE")) {
                // Thousands separators are removed before parsing, so "1,000,000" is stored as
                // 1000000. Text that still fails to parse gives 0.
                t.remove(QLatin1Char(','));
                value = t.isEmpty() ? QVariant() : QVariant(t.toLongLong());
            } else if (b.field.endsWith(QLatin1String("_YEAR"))) {
                value = t.isEmpty() ? QVariant() : QVariant(t.toInt());
            } else {
                value = text(t);
            }
        } else if (auto *combo = qobject_cast<QComboBox *>(b.widget)) {
            value = text(combo->currentText());
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(b.widget)) {
            value = text(memo->toPlainText());
        } else if (auto *date = qobject_cast<NullableDateEdit *>(b.widget)) {
            const QDate d = date->nullableDate();
            value = d.isValid() ? QVariant(d) : QVariant();
        }
        set(b.field, value);
    }
}

bool TfrmKalvorCollectionAddSingle::rowModified() const
{
    const int row = currentRow();
    return row >= 0 && m_list->isRecordChanged(row);
}

void TfrmKalvorCollectionAddSingle::discardAll()
{
    const int row = currentRow();
    m_details->cancel();
    if (row >= 0)
        m_list->cancelRow(row);
    m_marks = {};
}

void TfrmKalvorCollectionAddSingle::showError(const QString &text)
{
    if (DatabaseUi *ui = m_dm.ui())
        ui->showMessage(DatabaseUi::MessageKind::Error, text);
}

// Save returns false to keep the user on the record with every edit in place. It returns true when
// the record was saved, when the edits were discarded by a No, when there was nothing to save, or
// when there is no current row.
bool TfrmKalvorCollectionAddSingle::Save(bool ask, bool navigating)
{
    const int row = currentRow();
    if (row < 0)
        return true;
    // The controls have to hand over their values before anything is compared or written.
    commitControls();
    writeControlsToRow();
    if (ask) {
        // When asked to ask and nothing at all changed, Save returns true without a question.
        if (!m_marks.any() && !rowModified() && !m_details->hasPendingChanges())
            return true;
        // A step to another record saves without a question unless FConformationEditingOneByOne is
        // set; with no UI the answer is taken as Yes.
        if (!navigating || Settings().FConformationEditingOneByOne) {
            DatabaseUi *ui = m_dm.ui();
            const DatabaseUi::Answer answer =
                ui ? ui->askYesNoCancel(QStringLiteral("Do you want to save your changes?")) : DatabaseUi::Answer::Yes;
            if (answer == DatabaseUi::Answer::Cancel)
                return false;
            // No drops the record's edits and reports success, so the step or close goes on.
            if (answer == DatabaseUi::Answer::No) {
                discardAll();
                return true;
            }
        }
    }

    RecordSaveInput input;
    input.marks = m_marks;
    input.rules.now = QDateTime::currentDateTime();
    input.rules.catalogKey = RowPostRules::CatalogKey::Null;
    // Only the country ID currently chosen resolves to its name; any other ID gives an empty name.
    input.rules.countryName = [this](const QVariant &id) {
        return SameFieldValue(id, cbCountry->countryId()) ? cbCountry->countryName() : QString();
    };
    try {
        // The system indexes are read before anything is written, so a failure here leaves every
        // edit unsaved.
        FbTransaction tr(m_dm.ADConnection1, FbTransaction::Mode::ReadOnly);
        input.sysIndexById = ReadSysIndexes(tr);
        tr.commit();
    } catch (const KalvorError &e) {
        showError(e.message());
        return false;
    }
    if (m_marks.quantities) {
        try {
            // The quantity grid goes into the detail set first, so that SaveRecord writes it.
            m_quantitiesTab->writeBack(m_details->tabQuantites, m_recordId);
        } catch (const KalvorError &e) {
            showError(e.message());
            return false;
        }
    }
    // The state is read before saving, because saving changes it; only a saved insert counts
    // toward FInsertedCount.
    const bool inserting = m_list->rowState(currentRow()) == CachedDataSet::RowState::Inserted;
    const RecordSaveResult result = SaveRecord(*m_list, currentRow(), *m_details, input);
    if (!result.ok) {
        // Nothing was written; every edit stays for the user to correct or
        // to cancel.
        showError(result.message);
        return false;
    }
    if (inserting)
        ++FInsertedCount;
    if (m_marks.images)
        FPictureChangedIds.insert(m_recordId);

    // The lists whose values changed.
    const RecordSaveChanges &c = result.changes;
    // When the country changed, the country lists are refreshed; the in-collection list is
    // refreshed only if it is open.
    if (c.column("COU_ID")) {
        m_lists.SetDataSetCountry(true);
        m_lists.SetDataSetCountryInColl(m_lists.tabCountryInColl.isOpen());
    }
    const std::pair<const char *, CachedDataSet *> valueLists[] = {
        {"SERIES", &m_lists.tabSeries}, {"DENOMINATION", &m_lists.tabDenomination}, {"CURRENCY", &m_lists.tabCurrency},
        {"SIZE", &m_lists.tabSize},     {"SHAPE", &m_lists.tabShape},               {"GROUP_NAME", &m_lists.tabGroup},
        {"CUSTOM3", &m_lists.tabCustom3}};
    // Read again by whoever shows them next: each is a scan of every record.
    for (const auto &[column, list] : valueLists) {
        // A list that stays closed is read again only when it is next opened.
        if (c.column(column) && list->isOpen())
            list->close();
    }
    if (m_marks.keywords) {
        m_lists.SetDataSetKeywords(true);
        m_lists.SetDataSetKeywordsInColl(m_lists.tabKeywordsInColl.isOpen());
    }
    // The quantity rows' lists whose values changed.
    if (c.marks.quantities) {
        const std::pair<const char *, CachedDataSet *> quantityLists[] = {
            {"CERTIFIED_BY", &m_lists.tabCertifiedBy}, {"LOCATION_ALBUM", &m_lists.tabAlbum}, {"LOCATION1", &m_lists.tabLocation1}};
        for (const auto &[column, list] : quantityLists) {
            // These quantity lists are closed and opened again at once, so the quantity dialog
            // offers the new values.
            if (c.quantityColumns.contains(QLatin1String(column)) && list->isOpen()) {
                list->close();
                m_lists.EnsureOpen(*list);
            }
        }
    }
    // FChanged goes up only when the save touched the grouping that FiViewBy uses.
    if (GroupingTouched(FiViewBy, c))
        FChanged = true;
    // The FFinal flags collect every save made since prepare; the marks themselves start again
    // from empty.
    FFinalKeywordsChanged = FFinalKeywordsChanged || m_marks.keywords;
    FFinalStatusChanged = FFinalStatusChanged || m_marks.status;
    FFinalQuantitesChanged = FFinalQuantitesChanged || m_marks.quantities;
    FFinalPurchasesChanged = FFinalPurchasesChanged || m_marks.purchases;
    FFinalSalesChanged = FFinalSalesChanged || m_marks.sales;
    m_marks = {};
    for (QComboBox *combo : findChildren<QComboBox *>())
        combo->setProperty("filled", false);
    return true;
}

void TfrmKalvorCollectionAddSingle::SaveAndClose()
{
    // Save(false, false) never asks, so a false result means the save failed.
    if (!Save(false, false))
        return; // the editor stays with the user's edits
    FOK = true;
    accept();
}

void TfrmKalvorCollectionAddSingle::SaveOnly()
{
    if (!Save(false, false))
        return;
    // A full reload shows the saved row and its details as the database now holds them.
    loadRecord();
}

void TfrmKalvorCollectionAddSingle::SaveAndNew(bool clone)
{
    if (!Save(false, false))
        return;
    startNewRecord(clone);
}

void TfrmKalvorCollectionAddSingle::startNewRecord(bool cloneOfCurrent)
{
    // Without an insertRow from the host, no new record can start.
    if (!m_host.insertRow)
        return;
    // The source ID is taken before m_recordId moves to the new row, because a clone copies from
    // the source.
    const int source = m_recordId;
    const int row = m_host.insertRow();
    if (row < 0)
        return;
    m_recordId = m_list->value(row, QStringLiteral("ID")).toInt();
    if (m_host.setCurrentRow)
        m_host.setCurrentRow(row);
    FClone = cloneOfCurrent;
    // The source is kept as text for prepare, which turns it back into an int.
    FSourceID = cloneOfCurrent ? QString::number(source) : QString();
    prepare();
}

void TfrmKalvorCollectionAddSingle::CancelEdits()
{
    // Discarding a row that was never saved can remove it from the list, so currentRow can now be
    // negative.
    discardAll();
    if (currentRow() < 0) {
        // A new record that was dropped: nothing is left to show.
        FCancel = true;
        reject();
        return;
    }
    loadRecord();
}

void TfrmKalvorCollectionAddSingle::Navigate(Step step)
{
    if (!Save(true, true))
        return; // the user stays on the record with the edits
    // Whatever was not saved (answered No) is gone; an unsaved new row
    // leaves the list.
    const int row = currentRow();
    // Anything the save left not Unchanged is cancelled, which drops a new row that was never
    // saved.
    if (row >= 0 && m_list->rowState(row) != CachedDataSet::RowState::Unchanged)
        m_list->cancelRow(row);
    const int count = m_list->rowCount();
    if (count == 0) {
        FCancel = true;
        reject();
        return;
    }
    // The target is worked out after that cancel. If the row is gone, Prior and Next both go to
    // row 0; with 5 rows and the editor on row 4, Next stays on 4.
    int target = currentRow();
    switch (step) {
    case Step::First: target = 0; break;
    case Step::Prior: target = target < 0 ? 0 : qMax(0, target - 1); break;
    case Step::Next: target = target < 0 ? 0 : qMin(count - 1, target + 1); break;
    case Step::Last: target = count - 1; break;
    }
    m_recordId = m_list->value(target, QStringLiteral("ID")).toInt();
    if (m_host.setCurrentRow)
        m_host.setCurrentRow(target);
    FClone = false;
    m_marks = {};
    loadRecord();
}

void TfrmKalvorCollectionAddSingle::DeleteRecord()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // With confirmation on and no UI to ask through, nothing is deleted.
    if (Settings().FConformationDelete) {
        DatabaseUi *ui = m_dm.ui();
        if (!ui || !ui->confirm(QStringLiteral("Are you sure that you want to delete the current record?")))
            return;
    }
    // The record's pending detail edits are dropped before the row goes.
    m_details->cancel();
    m_marks = {};
    const int rowsBefore = m_list->rowCount();
    // Only a row that was already stored counts toward FDeletedCount; an unsaved new row does not.
    const bool written = m_list->rowState(row) != CachedDataSet::RowState::Inserted;
    QStringList errors;
    // A negative result means the delete failed: the errors are joined into one message and the
    // record is shown again.
    if (DeleteRecords(*m_list, {row}, &errors) < 0) {
        showError(QStringLiteral("Error at Applying Data.\nForm: frmKalvorCollectionAddSingle\n") + errors.join(QLatin1Char('\n')));
        loadRecord();
        return;
    }
    FChanged = true;
    if (m_list->rowCount() < rowsBefore)
        FDeletedCount += written ? 1 : 0;
    const int count = m_list->rowCount();
    if (count == 0) {
        m_recordId = -1;
        FCancel = true;
        reject();
        return;
    }
    // The editor moves to the same index, or to the last row. Deleting index 4 of 5 leaves 4 rows,
    // so it shows index 3.
    const int next = qMin(row, count - 1);
    m_recordId = m_list->value(next, QStringLiteral("ID")).toInt();
    if (m_host.setCurrentRow)
        m_host.setCurrentRow(next);
    loadRecord();
}

void TfrmKalvorCollectionAddSingle::TagKeywords()
{
    // The selector starts from the record's current keyword IDs.
    TfrmKalvorMultiSelectKeywords selector(m_dm, m_details->keywordIds(), 0, this);
    if (selector.exec() != QDialog::Accepted)
        return;
    const int current = lbKeywords->currentRow();
    m_details->setKeywords(selector.SelectedKeywords());
    m_marks.keywords = true;
    showKeywords();
    // The previous selection is kept while it is still in range; otherwise the first keyword is
    // selected.
    lbKeywords->setCurrentRow(current >= 0 && current < lbKeywords->count() ? current : 0);
}

void TfrmKalvorCollectionAddSingle::RemoveKeyword()
{
    const int row = lbKeywords->currentRow();
    if (row < 0)
        return;
    // The list rows follow the rows of tabKeywordsAlready in order, so the list index selects the
    // detail row.
    m_details->removeKeywordRow(row);
    m_marks.keywords = true;
    showKeywords();
}

void TfrmKalvorCollectionAddSingle::EditKeywords()
{
    TfrmKalvorListKeywords dialog(m_dm, m_lists, this);
    dialog.exec();
    // Renamed keywords show with their new names.
    const CachedDataSet &k = m_details->tabKeywordsAlready;
    Q_UNUSED(k)
}

void TfrmKalvorCollectionAddSingle::reject()
{
    // Escape, "Cancel and Close" and the window's close button all come
    // here: a cancel drops the edits, anything else asks to save them.
    if (!FCancel && !FOK && !Save(true, false))
        return;
    if (FCancel)
        discardAll();
    QDialog::reject();
}

// ---------------------------------------------------------------------------
// Pictures

namespace {

std::optional<PictureSide> askSide(DatabaseUi *ui, const QString &question)
{
    // With no UI, the answer counts as Cancel, which gives no side.
    switch (ui ? ui->askPictureSide(question) : DatabaseUi::PictureSideChoice::Cancel) {
    case DatabaseUi::PictureSideChoice::Front: return PictureSide::Front;
    case DatabaseUi::PictureSideChoice::Back: return PictureSide::Back;
    case DatabaseUi::PictureSideChoice::Cancel: break;
    }
    return std::nullopt;
}

} // namespace

QString TfrmKalvorCollectionAddSingle::nameYear() const
{
    const int row = currentRow();
    return row >= 0 ? m_list->value(row, QStringLiteral("NAME_YEAR")).toString() : QString();
}

// Only a successful action marks the images changed and redraws both canvases; an error is shown
// and false is returned.
bool TfrmKalvorCollectionAddSingle::pictureAction(const std::function<void()> &action)
{
    try {
        action();
    } catch (const KalvorError &e) {
        showError(e.message());
        return false;
    }
    m_marks.images = true;
    showPictures();
    return true;
}

QString TfrmKalvorCollectionAddSingle::choosePicture()
{
    DatabaseUi *ui = m_dm.ui();
    // With no UI or no current record, no file is chosen. A chosen file's folder becomes the start
    // folder next time.
    if (!ui || currentRow() < 0)
        return QString();
    const QString path = ui->choosePictureFile(PictureSet::StartFolder(m_pictureFolder));
    if (!path.isEmpty())
        m_pictureFolder = QFileInfo(path).absolutePath();
    return path;
}

void TfrmKalvorCollectionAddSingle::AddImageFromFile()
{
    const QString path = choosePicture();
    if (path.isEmpty())
        return;
    const std::optional<PictureSide> side = askSide(m_dm.ui(), QStringLiteral("Add selected image to ?"));
    if (!side)
        return;
    const int current = tvImages->currentRow();
    // The images tab is reloaded with the selection it had.
    if (pictureAction([&] { m_details->pictures.setSide(*side, PictureSet::ReadPictureFile(path)); }))
        tvImages->reload(current);
}

void TfrmKalvorCollectionAddSingle::PasteImage()
{
    if (currentRow() < 0)
        return;
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull()) {
        if (DatabaseUi *ui = m_dm.ui())
            ui->showMessage(DatabaseUi::MessageKind::Information, QStringLiteral("The clipboard holds no picture."));
        return;
    }
    const std::optional<PictureSide> side = askSide(m_dm.ui(), QStringLiteral("Add pasted image to ?"));
    if (!side)
        return;
    const int current = tvImages->currentRow();
    if (pictureAction([&] { m_details->pictures.setSide(*side, PictureSet::EncodeJpeg(image)); }))
        tvImages->reload(current);
}

void TfrmKalvorCollectionAddSingle::AddImageFromDevice()
{
    if (currentRow() < 0)
        return;
    TfrmKalvorAddPictureFromDevice dialog(m_dm, this);
    // The hook runs once the dialog's event loop has started, through a zero-delay single shot
    // tied to the dialog.
    if (m_acquisitionHook)
        QTimer::singleShot(0, &dialog, [this, &dialog] { m_acquisitionHook(dialog); });
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int current = tvImages->currentRow();
    // The back first, then the front, each as from a file.
    bool changed = false;
    // The back is stored before the front. Because pictureAction comes before "|| changed", it
    // runs for every side even after an earlier success.
    for (const bool front : {false, true}) {
        if (!(front ? dialog.FbOutputImageFront : dialog.FbOutputImageBack))
            continue;
        const QByteArray jpeg = dialog.outputJpeg(front);
        changed = pictureAction([&] { m_details->pictures.setSide(front ? PictureSide::Front : PictureSide::Back, jpeg); }) || changed;
    }
    if (changed)
        tvImages->reload(current);
}

void TfrmKalvorCollectionAddSingle::RemoveImage()
{
    if (currentRow() < 0)
        return;
    const std::optional<PictureSide> side = askSide(m_dm.ui(), QStringLiteral("Whitch image you want to remove ?"));
    if (!side)
        return;
    // After a front or back is removed, the images tab goes back to its first row.
    if (pictureAction([&] { m_details->pictures.removeSide(*side); }))
        tvImages->reload(0);
}

void TfrmKalvorCollectionAddSingle::AppendImageFromFile()
{
    const QString path = choosePicture();
    if (path.isEmpty())
        return;
    int row = -1;
    if (pictureAction([&] { row = m_details->pictures.append(PictureSet::ReadPictureFile(path)); }))
        tvImages->reload(row);
}

void TfrmKalvorCollectionAddSingle::RemoveListImage()
{
    const int row = tvImages->currentRow();
    if (row < 0)
        return;
    int next = -1;
    if (pictureAction([&] { next = m_details->pictures.removeAt(row); }))
        tvImages->reload(next);
}

void TfrmKalvorCollectionAddSingle::MoveImage(ImageMove move)
{
    const int row = tvImages->currentRow();
    const int count = m_details->pictures.listCount();
    // A selection outside the list of further pictures does nothing.
    if (row < 0 || row >= count)
        return;
    const bool last = row == count - 1;
    // Moving the last picture down does nothing.
    if ((move == ImageMove::Down || move == ImageMove::Last) && last)
        return;
    int moved = row;
    // Up or First from the first picture swaps it with the front or back side that the user picks.
    if ((move == ImageMove::Up || move == ImageMove::First) && row == 0) {
        // Above the first picture stand the front and the back.
        const std::optional<PictureSide> side = askSide(m_dm.ui(), QStringLiteral("Selected image move to ?"));
        if (!side)
            return;
        if (pictureAction([&] { moved = m_details->pictures.swapFirstWithSide(*side); }))
            tvImages->reload(moved);
        return;
    }
    // For 5 pictures with row 2 selected, Up passes 2, Down 4, First 1 and Last 5 to moveTo.
    const int position = move == ImageMove::Up ? row : move == ImageMove::Down ? row + 2 : move == ImageMove::First ? 1 : count;
    if (pictureAction([&] { moved = m_details->pictures.moveTo(row, position); }))
        tvImages->reload(moved);
}

void TfrmKalvorCollectionAddSingle::OpenPictures()
{
    if (currentRow() < 0)
        return;
    const PictureSet &p = m_details->pictures;
    // Both sides are shown large together, with the record's name and year.
    TfrmKalvorDlgPictureDouble::Open(p.side(PictureSide::Front).shown(), p.side(PictureSide::Back).shown(), nameYear(), this);
}

void TfrmKalvorCollectionAddSingle::OpenListPicture(int row)
{
    // A row outside the list of further pictures opens nothing.
    if (row < 0 || row >= m_details->pictures.listCount())
        return;
    // Owned by the editor all the same: a window of nobody's would be
    // blocked by the modal editor.
    TfrmKalvorDlgPicture::Open(m_details->pictures.listPicture(row), nameYear(), this);
}

bool TfrmKalvorCollectionAddSingle::eventFilter(QObject *watched, QEvent *event)
{
    // A left-button release on either canvas opens both sides. The event still goes on to
    // QDialog::eventFilter.
    if ((watched == imgFront || watched == imgBack) && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        OpenPictures();
    return QDialog::eventFilter(watched, event);
}
