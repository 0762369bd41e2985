#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The fields the text and HTML exports offer: four sets (the record, its
// quantity rows, purchases and sales), each row a caption written as column
// header and the column it reads. Only names of these sets (and, for the
// main list, the page's own columns) ever become export columns.
struct ExportField
{
    QString caption; // ParameterName
    QString field;   // ParameterFieldName
};

enum class ExportFieldSet { Main, Quantities, Purchases, Sales };

// A set's rows in caption order (the order every list built from a set has).
const QVector<ExportField> &ExportFieldParameters(ExportFieldSet set);
// The caption of a field of a set; empty when the set lacks it.
QString ExportFieldCaption(ExportFieldSet set, const QString &field);
// Every field of a set, in caption order ("All Fields").
QStringList AllExportFields(ExportFieldSet set);
// The first-use lists of "Custom Fields" and of the custom sort.
QStringList DefaultCustomExportFields(ExportFieldSet set);
QStringList DefaultCustomSortFields();

// The picture columns of the record: they never give a text value.
bool IsPictureColumn(const QString &field);

// A list of names from a dialog or a settings file made safe to use: blanks
// trimmed, upper-cased, empty and repeated names dropped, and only names
// `allowed` accepts kept.
QStringList CleanFieldList(const QStringList &names, bool (*allowed)(const QString &));
// The main set's fields, plus the columns of the Collection list a page may
// show (any non-picture column of the record and the computed ones).
bool IsExportMainField(const QString &field);
bool IsExportChildField(ExportFieldSet set, const QString &field);
// Sort entries: a sortable column, optionally followed by " DESC ".
QStringList CleanSortEntries(const QStringList &entries);

// -- Comma text ---------------------------------------------------------
// The list format of the export settings files: items joined by ",", an item
// holding a blank, a comma or a double quote written in double quotes with
// inner quotes doubled. Reading also takes older files: an unquoted blank
// parts items as a comma does, and a lone DESC joins the item before it.
QString ToCommaText(const QStringList &items);
QStringList FromCommaText(const QString &text);

// -- Field selection dialogs ----------------------------------------------
// One row of "Select Fields for Export" or "Select Sort Fields".
struct FieldChoiceRow
{
    bool ticked = false;
    QString caption;
    QString field;
    int position = 0;
    bool descending = false; // sort dialog only
};
// The rows for a list: the ticked fields first in list order, then the
// others in caption order. Sort entries carry DESC for a descending field.
QVector<FieldChoiceRow> FieldChoiceRows(ExportFieldSet set, const QStringList &list, bool sortEntries);
// The list the ticked rows give, in row order; sort entries get " DESC ".
QStringList FieldChoiceResult(const QVector<FieldChoiceRow> &rows, bool sortEntries);
// Moves row `from` to `to`, the rows between shifting by one.
void MoveFieldChoiceRow(QVector<FieldChoiceRow> &rows, int from, int to);
