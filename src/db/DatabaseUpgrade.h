#pragma once

#include <QString>
#include <QStringList>

class DatabaseUi;
class FbAttachment;
struct FbConnectOptions;

// Brings a collection file of version 100 or 101 to the current version:
// the schema is extended, the old per-record quantity and purchase values are
// moved into their own tables, and the old columns are dropped. The move, the
// drop and the new version number are committed together, so a file whose
// move fails keeps its old values and is tried again at the next open.
// A failed move is reported through `ui` and `errors` receives the lines of
// rows that could not be written; any other failure throws, leaving the
// attached file part-way.
void UpgradeDatabase(FbAttachment &db, DatabaseUi *ui, QStringList *errors);

// Upgrades a collection file that nobody has open: the work is done on a
// copy beside it, which replaces the file only when every step has ended. A
// kill, a full disk or a failed step leaves the file as it was (a copy left
// by a kill is removed by the next upgrade). Returns the version reached; a
// failed move of the old values ends at 101 and is tried again next time.
int UpgradeCollectionFile(const QString &file, const FbConnectOptions &options, DatabaseUi *ui, QStringList *errors);

// The condition names of the old fixed list and what they became; other
// texts are kept as they are.
QString TranslateOldCondition(const QString &oldCondition);
