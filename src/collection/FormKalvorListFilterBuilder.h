#pragma once

#include "collection/FilterBuilder.h"

#include <QDialog>

#include <functional>

class DatabaseUi;
class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Filter Builder": a free condition over the list's fields as AND/OR
// groups of (field, operator, value) rows. The rows are only widgets; the
// condition, its SQL and its caption come from FilterBuilder.h when the
// user confirms. Conditions the user names are kept in a file of the user
// folder and can be loaded again.
class TfrmKalvorListFilterBuilder : public QDialog
{
    Q_OBJECT
public:
    // `namedConditionsPath` empty: no named conditions.
    TfrmKalvorListFilterBuilder(int filterType, DatabaseUi *ui, const QString &namedConditionsPath, QWidget *parent = nullptr);

    // The builder's state (FmsFilterBuilder) in and out.
    void LoadFromStream(const QByteArray &state);
    QByteArray SaveToStream() const;
    void setCondition(const FilterBuilderNode &root);
    FilterBuilderNode condition() const;

    // The condition as SQL and caption, read when "OK" was pressed.
    const FilterBuilderResult &builderResult() const { return m_result; }

    // "Clear": the condition emptied, the dialog stays open.
    void Clear();

    // The tree's rows, for tests that fill them the way a user does.
    QTreeWidget *tree() const { return trvFilter; }
    QTreeWidgetItem *addCondition(QTreeWidgetItem *group);
    QTreeWidgetItem *addGroup(QTreeWidgetItem *group);
    QTreeWidgetItem *rootItem() const;
    // Sets a condition row: field by caption, operator by caption, values.
    void setConditionRow(QTreeWidgetItem *item, const QString &fieldCaption, BuilderOperator op, const QStringList &values);

    // Asks for the name of a condition to keep (tests answer it here).
    std::function<QString()> askConditionName;

    void accept() override;

private:
    void buildGroupRow(QTreeWidgetItem *item, bool any);
    void buildConditionRow(QTreeWidgetItem *item, const FilterBuilderNode &node);
    void fillNode(QTreeWidgetItem *item, const FilterBuilderNode &node);
    FilterBuilderNode nodeOf(QTreeWidgetItem *item) const;
    void showError(const QString &text);
    void refillNamed();
    void saveNamed();
    void deleteNamed();
    void loadNamed(int index);

    QVector<FilterBuilderField> m_fields;
    DatabaseUi *m_ui;
    QString m_namedPath;
    QTreeWidget *trvFilter;
    QComboBox *cbxSaved = nullptr;
    QPushButton *btnDeleteSaved = nullptr;
    FilterBuilderResult m_result;
};
