#include "collection/CollectionDetailsEditing.h"

#include "collection/CollectionGridEditRules.h"
#include "collection/CollectionGridEditors.h"
#include "collection/CollectionGridModel.h"
#include "collection/FormKalvorCollectionDetails.h"
#include "platform/data/CachedDataSet.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleOptionViewItem>
#include <QTimer>

CollectionDetailsEditing::CollectionDetailsEditing(CachedDataSet &list, TDMKalvor &dm, TDMKalvorList &lists,
                                                   TfrmKalvorCollectionDetailsRight &panel, QObject *parent)
    : QObject(parent)
    , m_list(list)
    , m_panel(panel)
    , m_model(new CollectionGridModel(this))
    , m_postTimer(new QTimer(this))
{
    // A model of its own over the same rows, always editable: the grid's
    // model stays read-only unless grid edit mode is on.
    m_model->setDataSet(&m_list);
    m_model->setEditable(true);
    m_delegate = new CollectionGridEditDelegate(
        dm, lists, [model = m_model](int column) { return model->fieldOf(column); }, this, &DetailsEditorRuleFor);
    connect(m_delegate, &CollectionGridEditDelegate::countryListClosed, this, [this](bool renamed) {
        m_countriesRenamed = m_countriesRenamed || renamed;
    });
    connect(m_delegate, &QAbstractItemDelegate::commitData, this, [this](QWidget *editor) {
        if (editor && editor == m_editor) {
            const QModelIndex index = indexOf(m_field, m_recordId);
            if (index.isValid())
                m_delegate->setModelData(editor, m_model, index);
        }
    });
    connect(m_delegate, &QAbstractItemDelegate::closeEditor, this, &CollectionDetailsEditing::editorClosed);
    m_postTimer->setSingleShot(true);
    m_postTimer->setInterval(1);
    connect(m_postTimer, &QTimer::timeout, this, &CollectionDetailsEditing::postDue);
}

CollectionDetailsEditing::~CollectionDetailsEditing() = default;

QModelIndex CollectionDetailsEditing::indexOf(const QString &field, qint64 recordId) const
{
    const int column = m_model->columnOf(field);
    const int row = recordId >= 0 ? m_list.findRow(recordId) : -1;
    if (column < 0 || row < 0)
        return QModelIndex();
    return m_model->index(row, column);
}

bool CollectionDetailsEditing::canEdit(const QString &field) const
{
    if (DetailsEditorRuleFor(field).kind == GridEditorKind::ReadOnly)
        return false;
    const int column = m_model->columnOf(field);
    return column >= 0 && (m_model->flags(m_model->index(0, column)) & Qt::ItemIsEditable);
}

bool CollectionDetailsEditing::begin(const QString &field, qint64 recordId, bool dropDown)
{
    close();
    if (!canEdit(field))
        return false;
    const QModelIndex index = indexOf(field, recordId);
    if (!index.isValid() || !(m_model->flags(index) & Qt::ItemIsEditable))
        return false;
    QStyleOptionViewItem option;
    if (dropDown)
        m_delegate->noteClick(index);
    QWidget *editor = m_delegate->createEditor(&m_panel, option, index);
    if (!editor)
        return false;
    // The delegate judges Enter, Esc and the focus leaving from here on, as
    // it does for an editor in the grid.
    editor->installEventFilter(m_delegate);
    m_delegate->setEditorData(editor, index);
    m_field = field;
    m_recordId = recordId;
    m_editor = editor;
    m_panel.placeRowEditor(field, editor);
    editor->setFocus(Qt::OtherFocusReason);
    // What is typed replaces the value, as in the grid.
    if (auto *box = qobject_cast<QLineEdit *>(editor->focusProxy() ? editor->focusProxy() : editor))
        box->selectAll();
    else if (auto *combo = qobject_cast<QComboBox *>(editor); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
        memo->moveCursor(QTextCursor::End); // a note is added to, rarely replaced
    return true;
}

void CollectionDetailsEditing::commit()
{
    if (!m_editor)
        return;
    QWidget *editor = m_editor;
    const QModelIndex index = indexOf(m_field, m_recordId);
    if (index.isValid())
        m_delegate->setModelData(editor, m_model, index);
    close();
}

void CollectionDetailsEditing::close()
{
    if (!m_editor)
        return;
    m_editor = nullptr; // the focus leaving as it goes is no commit
    m_panel.removeRowEditor();
}

void CollectionDetailsEditing::editorClosed(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (!editor || editor != m_editor)
        return;
    close();
    if (hint == QAbstractItemDelegate::RevertModelCache) {
        emit dropped();
        return;
    }
    // Deferred: the focus may be on its way to another record, and the
    // save must not run inside that change.
    m_postTimer->start();
}
