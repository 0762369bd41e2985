#pragma once

#include <QString>
#include <QStringList>

class DatabaseUi;
class FbAttachment;

// Brings a collection file of version 100 or 101 to the current version:
// the schema is extended, the old per-record quantity and purchase values are
// moved into their own tables, and the old columns are dropped. The move, the
// drop and the new version number are committed together, so a file whose
// move fails keeps its old values and is tried again at the next open.
// Failures are reported through `ui`; `errors` receives the lines of rows
// that could not be written.
void UpgradeDatabase(FbAttachment &db, DatabaseUi *ui, QStringList *errors);

// The condition names of the old fixed list and what they became; other
// texts are kept as they are.
QString TranslateOldCondition(const QString &oldCondition);
