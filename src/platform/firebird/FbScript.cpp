/*
 * Splits isql-style script text into statements and runs them on one attachment. split walks the
 * text one character at a time: it drops comments, copies literals untouched, and cuts at the
 * current terminator, which a SET TERM statement replaces as soon as it is read. run takes those
 * statements in order and keeps one current transaction. COMMIT, ROLLBACK and, with commitDdl,
 * each DDL statement end that transaction and start a fresh one, and the transaction still open
 * after the last statement is committed.
 */
#include "platform/firebird/FbScript.h"

#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/FbTransaction.h"

#include <QRegularExpression>

#include <memory>

namespace FbScript {
namespace {

// The mark that ends a q'…' literal is the bracket paired with its opening mark, or else the mark
// itself, so q'{x}' ends at }' and q'!x!' at !'.
QChar closingQuote(QChar open)
{
    switch (open.unicode()) {
    case '(': return QLatin1Char(')');
    case '[': return QLatin1Char(']');
    case '{': return QLatin1Char('}');
    case '<': return QLatin1Char('>');
    default: return open;
    }
}

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

} // namespace

QVector<FbScriptStatement> split(const QString &script)
{
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QVector<FbScriptStatement> statements;
    QString terminator = QStringLiteral(";");
    QString current;
    int line = 1;
    int startLine = 0;

    // Blank text is dropped, and a SET TERM statement only changes the terminator: for "SET TERM ^
    // ;" the text reaching here is "SET TERM ^", and later statements end at ^.
    const auto finish = [&] {
        const QString sql = current.trimmed();
        current.clear();
        if (sql.isEmpty())
            return;
        const auto match = setTerm.match(sql);
        if (match.hasMatch()) {
            terminator = match.captured(1);
            return;
        }
        statements.append({sql, startLine});
    };
    const auto append = [&](QChar c) {
        if (current.trimmed().isEmpty() && !c.isSpace())
            startLine = line;
        current.append(c);
    };

    const int n = int(script.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = script[i];
        const QChar next = i + 1 < n ? script[i + 1] : QChar();
        // A -- comment runs to the end of its line; the newline is kept and counted, and the
        // loop's ++i steps past it.
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && script[i] != QLatin1Char('\n'))
                ++i;
            if (i < n) {
                current.append(QLatin1Char('\n'));
                ++line;
            }
            continue;
        }
        // A block comment becomes one space so the words on each side stay apart; an unclosed one
        // swallows the rest of the script.
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            i += 2;
            while (i < n && !(script[i] == QLatin1Char('*') && i + 1 < n && script[i + 1] == QLatin1Char('/'))) {
                if (script[i] == QLatin1Char('\n'))
                    ++line;
                ++i;
            }
            ++i; // past the closing "*/"
            current.append(QLatin1Char(' '));
            continue;
        }
        // q'{...}': a literal with its own closing mark, quotes inside as they are.
        if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && next == QLatin1Char('\'') && i + 2 < n
            && (i == 0 || !isWordChar(script[i - 1]))) {
            const QChar close = closingQuote(script[i + 2]);
            append(c);
            current.append(next);
            current.append(script[i + 2]);
            i += 3;
            while (i < n && !(script[i] == close && i + 1 < n && script[i + 1] == QLatin1Char('\''))) {
                if (script[i] == QLatin1Char('\n'))
                    ++line;
                current.append(script[i++]);
            }
            // Only when the closing pair was found: both characters are kept, and the loop's ++i
            // moves past the quote.
            if (i < n) {
                current.append(script[i]);
                current.append(script[i + 1]);
                ++i;
            }
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quote inside is written twice, which this loop reads as the
            // literal closing and opening again: the text is kept either way.
            append(c);
            ++i;
            while (i < n && script[i] != c) {
                if (script[i] == QLatin1Char('\n'))
                    ++line;
                current.append(script[i++]);
            }
            if (i < n)
                current.append(script[i]);
            continue;
        }
        // Checked only after comments and literals, so a terminator inside them never ends a
        // statement; a terminator of several characters, such as ^^, is skipped whole.
        if (script.mid(i, terminator.size()) == terminator) {
            finish();
            i += int(terminator.size()) - 1;
            continue;
        }
        if (c == QLatin1Char('\n'))
            ++line;
        append(c);
    }
    finish();
    return statements;
}

void run(FbAttachment &attachment, const QString &script, const Progress &progress, bool commitDdl)
{
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rollback(QStringLiteral("^ROLLBACK(\\s+WORK)?$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression clientSetting(
        QStringLiteral("^SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|AUTO|ECHO|BAIL|LIST|HEADING|STATS|COUNT|PLAN|PLANONLY|TIME|WARNINGS|BLOB|BLOBDISPLAY|WIDTH|ROWCOUNT)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression refused(QStringLiteral("^(CREATE\\s+DATABASE|CREATE\\s+SCHEMA|CONNECT|DROP\\s+DATABASE|INPUT|OUTPUT|SHELL|QUIT|EXIT)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ddl(QStringLiteral("^(CREATE|ALTER|DROP|RECREATE|DECLARE|COMMENT|GRANT|REVOKE|SET\\s+GENERATOR|SET\\s+STATISTICS)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);

    const QVector<FbScriptStatement> statements = split(script);
    auto transaction = std::make_unique<FbTransaction>(attachment);
    for (int i = 0; i < statements.size(); ++i) {
        const FbScriptStatement &statement = statements[i];
        // Progress comes before each statement with the number done so far, and once more as total
        // of total after the final commit.
        if (progress)
            progress(i, int(statements.size()));
        if (commit.match(statement.sql).hasMatch()) {
            transaction->commit();
            transaction = std::make_unique<FbTransaction>(attachment);
            continue;
        }
        if (rollback.match(statement.sql).hasMatch()) {
            transaction->rollback();
            transaction = std::make_unique<FbTransaction>(attachment);
            continue;
        }
        // Placed after COMMIT and ROLLBACK and before the refused list, so client settings are
        // skipped quietly while statements that would leave this attachment throw.
        if (clientSetting.match(statement.sql).hasMatch())
            continue;
        if (refused.match(statement.sql).hasMatch())
            throw FbError(QStringLiteral("Line %1: a script cannot run this statement: %2").arg(statement.line).arg(statement.sql.left(80)));
        try {
            transaction->execute(statement.sql);
            // A failing commit here is caught below as well, so it too gets the statement's line.
            if (commitDdl && ddl.match(statement.sql).hasMatch()) {
                transaction->commit();
                transaction = std::make_unique<FbTransaction>(attachment);
            }
        } catch (const FbError &e) {
            // The transaction is destroyed before the new error is thrown; the rebuilt error keeps
            // the engine's SQLCODE, SQLSTATE and gdsCode so callers can still tell errors apart.
            transaction.reset();
            throw FbError(e.message() + QStringLiteral("\nAt line %1 of the script: %2").arg(statement.line).arg(statement.sql.left(200)),
                          e.sqlCode(), e.sqlState(), e.gdsCode());
        }
    }
    // An error from this last commit carries no script line.
    transaction->commit();
    if (progress)
        progress(int(statements.size()), int(statements.size()));
}

} // namespace FbScript
