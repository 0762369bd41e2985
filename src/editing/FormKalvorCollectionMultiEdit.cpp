/*
 * Builds the "Multi Edit" dialog. It shows a bold count of the selected records, a
 * RecordFieldInputs grid of the MultiEditColumns() fields with a tick box beside each input, a
 * group of three picture-removal boxes, and a ribbon with three actions. Two connections keep the
 * boxes and inputs in step, and neither feeds the other. edit() turns the ticked fields and the
 * picture boxes into a MultiRecordEdit, and restore() rebuilds the dialog from one. SaveAndClose()
 * accepts only when every ticked input holds a value its field can take.
 */
#include "editing/FormKalvorCollectionMultiEdit.h"

#include "app/KalvorIcons.h"
#include "editing/RecordFieldInputs.h"
#include "lists/ListDialogSupport.h"
#include "platform/widgets/RibbonBar.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

TfrmKalvorCollectionMultiEdit::TfrmKalvorCollectionMultiEdit(TDMKalvor &dm, TDMKalvorList &lists, qint64 recordCount, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("frmKalvorCollectionMultiEdit"));
    PrepareListDialog(this, QStringLiteral("Multi Edit"), 860, 600);

    // The count is formatted with the English locale, so 12345 reads "12,345" whatever the system
    // locale is.
    labRecordCount = new QLabel(QStringLiteral("You have") + QLatin1Char(' ') + QLocale(QLocale::English).toString(recordCount) +
                                    QLatin1Char(' ') + QStringLiteral("selected records"),
                                this);
    labRecordCount->setObjectName(QStringLiteral("labRecordCount"));
    QFont bold = labRecordCount->font();
    bold.setBold(true);
    labRecordCount->setFont(bold);

    m_inputs = new RecordFieldInputs(dm, lists, MultiEditColumns(), this, RecordFieldInputs::Ticks::Beside);
    auto *images = new QGroupBox(QStringLiteral("Images:"));
    auto *imagesLayout = new QVBoxLayout(images);
    const auto pictureBox = [images, imagesLayout](const char *name, const QString &caption) {
        auto *box = new QCheckBox(caption, images);
        box->setObjectName(QLatin1String(name));
        imagesLayout->addWidget(box);
        return box;
    };
    chkRemoveFrontImage = pictureBox("chkRemoveFrontImage", QStringLiteral("Remove Front Image"));
    chkRemoveBackImage = pictureBox("chkRemoveBackImage", QStringLiteral("Remove Back Image"));
    chkRemoveAdditionalImages = pictureBox("chkRemoveAdditionalImages", QStringLiteral("Remove Additional Images"));
    m_inputs->addSection(0, 1, images);

    for (const QString &column : MultiEditColumns()) {
        QCheckBox *tick = m_inputs->tick(column);
        // Clearing a box by hand empties its input; the input's own change
        // then leaves the box clear.
        connect(tick, &QCheckBox::clicked, this, [this, column](bool checked) {
            // Only unticking empties the input. Ticking a box by hand keeps whatever the input
            // holds, so a ticked blank input reaches edit() and clears that column in every
            // record.
            if (!checked)
                m_inputs->setValue(column, QVariant());
        });
    }
    // QCheckBox::setChecked does not emit clicked, so setting the box here never runs the handler
    // above.
    connect(m_inputs, &RecordFieldInputs::inputEdited, this, [this](const QString &column) {
        if (QCheckBox *tick = m_inputs->tick(column))
            tick->setChecked(!m_inputs->isBlank(column));
    });

    RibbonGroup *group = SetupRibbonDialog(this, {m_inputs, labRecordCount})->addGroup(QStringLiteral("Action"));
    // Each entry is object name, caption and icon name. The order fixes which of buttons[0..2] is
    // wired to SaveAndClose, reject and ClearAll below.
    const char *const names[][3] = {{"acnSaveAndClose", "Save and Close", "save"},
                                    {"acnCancelAndClose", "Cancel and Close", "clear-filter"},
                                    {"acnClearAll", "Clear All", "clear"}};
    QAction *buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new QAction(KalvorIcon(QLatin1String(names[i][2])), QLatin1String(names[i][1]), this);
        buttons[i]->setObjectName(QLatin1String(names[i][0]));
        group->addLargeButton(buttons[i]);
    }
    connect(buttons[0], &QAction::triggered, this, &TfrmKalvorCollectionMultiEdit::SaveAndClose);
    connect(buttons[1], &QAction::triggered, this, &TfrmKalvorCollectionMultiEdit::reject);
    connect(buttons[2], &QAction::triggered, this, &TfrmKalvorCollectionMultiEdit::ClearAll);
}

QAction *TfrmKalvorCollectionMultiEdit::action(const QString &name) const
{
    // findChild searches every descendant by object name and gives nullptr for a name no action
    // has.
    return findChild<QAction *>(name);
}

MultiRecordEdit TfrmKalvorCollectionMultiEdit::edit() const
{
    MultiRecordEdit e;
    for (const QString &column : MultiEditColumns()) {
        // Unticked fields are left out of values entirely, so the writer leaves those columns as
        // they are. The picture flags below are read whatever the ticks say.
        if (!m_inputs->tick(column)->isChecked())
            continue;
        // A ticked blank input clears the column.
        e.values.insert(column, m_inputs->value(column).value_or(QVariant()));
    }
    e.removeFront = chkRemoveFrontImage->isChecked();
    e.removeBack = chkRemoveBackImage->isChecked();
    e.removeAdditional = chkRemoveAdditionalImages->isChecked();
    return e;
}

void TfrmKalvorCollectionMultiEdit::restore(const MultiRecordEdit &edit)
{
    // Clearing first means fields missing from the restored edit come back empty and unticked, not
    // with leftovers from this opening.
    ClearAll();
    for (auto it = edit.values.cbegin(); it != edit.values.cend(); ++it) {
        m_inputs->setValue(it.key(), it.value());
        // A key with no tick in this dialog still gets its value set, but no box is ticked for it.
        if (QCheckBox *tick = m_inputs->tick(it.key()))
            tick->setChecked(true);
    }
    chkRemoveFrontImage->setChecked(edit.removeFront);
    chkRemoveBackImage->setChecked(edit.removeBack);
    chkRemoveAdditionalImages->setChecked(edit.removeAdditional);
}

void TfrmKalvorCollectionMultiEdit::SaveAndClose()
{
    // Fields are checked in MultiEditColumns() order, and the first ticked one that fails stops
    // the save.
    for (const QString &column : MultiEditColumns()) {
        if (!m_inputs->tick(column)->isChecked())
            continue;
        QString why;
        // An empty result means the typed text does not fit the field. The reason goes into why,
        // and the dialog stays open with the focus on that input.
        if (!m_inputs->value(column, &why)) {
            ListError(m_dm, this, QStringLiteral("The %1 typed cannot be saved: %2.").arg(m_inputs->caption(column), why));
            m_inputs->focusInput(column);
            return;
        }
    }
    accept();
}

void TfrmKalvorCollectionMultiEdit::ClearAll()
{
    m_inputs->clear();
    // The boxes are unticked explicitly. After this, edit() returns no values and all three
    // picture flags false.
    for (const QString &column : MultiEditColumns())
        m_inputs->tick(column)->setChecked(false);
    for (QCheckBox *box : {chkRemoveFrontImage, chkRemoveBackImage, chkRemoveAdditionalImages})
        box->setChecked(false);
}
