#pragma once

#include <QString>
#include <QVector>

#include <functional>

class FbAttachment;

struct FbScriptStatement
{
    QString sql;
    int line = 0; // where the statement starts in the script, from 1
};

// Runs SQL scripts of the kind isql reads: statements end with the current
// terminator (";" until a SET TERM changes it), comments and literals are
// understood, and DDL is committed as it runs so later statements can use it.
namespace FbScript {

// Splits a script into statements. SET TERM is consumed here; comments are
// dropped; the text of literals and quoted names is kept as written.
QVector<FbScriptStatement> split(const QString &script);

// Runs a script on the attachment. COMMIT and ROLLBACK act on the running
// transaction; SET SQL DIALECT, SET NAMES, SET AUTODDL and the like are
// isql settings and are skipped. Everything that is not DDL is committed at
// the end. A failing statement rolls back the uncommitted work and throws
// FbError with the engine's text and the statement's line.
// With commitDdl off, only the script's own COMMIT statements commit, which
// is much faster for a long script that commits where it needs to.
using Progress = std::function<void(int done, int total)>;
void run(FbAttachment &attachment, const QString &script, const Progress &progress = {}, bool commitDdl = true);

} // namespace FbScript
