#pragma once

#include <QAbstractItemDelegate>
#include <QObject>
#include <QPointer>
#include <QString>

#include <utility>

class CachedDataSet;
class CollectionGridEditDelegate;
class CollectionGridModel;
class QTimer;
class TDMKalvor;
class TDMKalvorList;
class TfrmKalvorCollectionDetailsRight;

// Editing the current record's rows in the details grid, one row at a time,
// with the very editors of grid edit mode. What is typed goes into the
// page's list row as a pending change; the page writes it (its one-row save)
// when `postDue` is emitted: a moment after Enter, or when the focus left
// the editor. Esc drops the typed value.
class CollectionDetailsEditing : public QObject
{
    Q_OBJECT
public:
    CollectionDetailsEditing(CachedDataSet &list, TDMKalvor &dm, TDMKalvorList &lists, TfrmKalvorCollectionDetailsRight &panel,
                             QObject *parent = nullptr);
    ~CollectionDetailsEditing() override;

    // Whether the row of this field can be edited at all: never the two
    // numbers the program gives ("Auto Index", "Unique No."), nor a row
    // whose column the list does not hold.
    bool canEdit(const QString &field) const;
    // Puts the field's editor into the details grid for the record with
    // this ID, showing the list row's value (a value kept from a refused
    // save included). False when the row cannot be edited. `dropDown`: the
    // user asked for the editor (a double-click), so a list opens at once.
    bool begin(const QString &field, qint64 recordId, bool dropDown = false);
    bool isEditing() const { return m_editor != nullptr; }
    QString field() const { return m_field; }
    qint64 recordId() const { return m_recordId; }
    QWidget *editor() const { return m_editor; }
    // Hands the typed value to the list row and closes the editor, without
    // a save (the page saves next).
    void commit();
    // Closes the editor and forgets what it held.
    void close();
    // Whether countries were renamed in the country list opened from a
    // Country row since last asked: the names copied into the records, the
    // country filter and the view-by list then want reading again, once the
    // edit is over.
    bool takeCountriesRenamed() { return std::exchange(m_countriesRenamed, false); }

signals:
    // The typed value is in the list row and wants writing.
    void postDue();
    // Esc: the edit is to be dropped.
    void dropped();

private:
    void editorClosed(QWidget *editor, QAbstractItemDelegate::EndEditHint hint);
    QModelIndex indexOf(const QString &field, qint64 recordId) const;

    CachedDataSet &m_list;
    TfrmKalvorCollectionDetailsRight &m_panel;
    CollectionGridModel *m_model;
    CollectionGridEditDelegate *m_delegate;
    QTimer *m_postTimer;
    QPointer<QWidget> m_editor;
    QString m_field;
    qint64 m_recordId = -1;
    bool m_countriesRenamed = false;
};
