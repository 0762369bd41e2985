#pragma once

#include "output/ExportFields.h"

#include <QDialog>
#include <QTreeWidget>

#include <functional>

class QComboBox;

// A list of fields with tick boxes that the user orders: the buttons move
// the current row, and rows can be dragged. In sort mode a second column
// shows each field's direction; a click on it turns it round.
class FieldChoiceGrid : public QTreeWidget
{
    Q_OBJECT
public:
    explicit FieldChoiceGrid(bool sortMode, QWidget *parent = nullptr);
    void setRows(const QVector<FieldChoiceRow> &rows);
    QVector<FieldChoiceRow> rows() const;
    enum class Move { First, Up, Down, Last };
    void moveCurrent(Move move);

private:
    void showDirection(QTreeWidgetItem *item, bool descending);
    bool m_sortMode;
};

// "Select Fields for Export" and "Select Sort Fields".
class TfrmKalvorMultiSelectFieldsExport : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKalvorMultiSelectFieldsExport(const QStringList &list, QWidget *parent = nullptr, bool sortMode = false);
    // The ticked fields in their order (sort entries with " DESC ").
    QStringList result() const;
    // True when every field of the set is ticked.
    bool allTicked() const;
    FieldChoiceGrid *grid() const { return m_grid; }

private:
    FieldChoiceGrid *m_grid;
    bool m_sortMode;
};

class TfrmKalvorMultiSelectFieldsSortExport : public TfrmKalvorMultiSelectFieldsExport
{
    Q_OBJECT
public:
    explicit TfrmKalvorMultiSelectFieldsSortExport(const QStringList &list, QWidget *parent = nullptr)
        : TfrmKalvorMultiSelectFieldsExport(list, parent, true)
    {
    }
};

// "Select Fields for Export - Additional": the quantity, purchase and sale
// fields in three grids.
class TfrmKalvorMultiSelectFieldsExportAdditional : public QDialog
{
    Q_OBJECT
public:
    TfrmKalvorMultiSelectFieldsExportAdditional(const QStringList &quantities, const QStringList &purchases, const QStringList &sales,
                                                QWidget *parent = nullptr);
    QStringList result(ExportFieldSet set) const;
    bool allTicked() const;
    FieldChoiceGrid *grid(ExportFieldSet set) const;

private:
    FieldChoiceGrid *m_grids[3];
};

// "Save Settings" and "Load Settings" over the section names of an export's
// settings file (kind 1 text, 2 HTML).
QString ExportSettingsFile(int kind);

class TfrmKalvorExportSaveSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKalvorExportSaveSettings(int kind, QWidget *parent = nullptr);
    QString name() const;
    QComboBox *nameBox() const { return m_names; }
    // Asks before an existing name is replaced (tests answer it).
    std::function<bool(const QString &)> confirm;

    void accept() override;

private:
    QComboBox *m_names;
    QStringList m_existing;
};

class TfrmKalvorExportLoadSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKalvorExportLoadSettings(int kind, QWidget *parent = nullptr);
    QString name() const;
    QComboBox *nameBox() const { return m_names; }

private:
    QComboBox *m_names;
};
