/*
 * Turns schema SQL with type placeholders into the engine's own SQL and runs it, raising the first
 * DbError or carrying on past failures as the caller chooses.
 */
#include "SchemaTools.h"

namespace vireo::schema {

using namespace Qt::StringLiterals;

QString typed(const Dialect &d, QString sql)
{
    sql.replace(u"${TEXT}"_s, d.textType());
    sql.replace(u"${MONEY}"_s, d.moneyType());
    sql.replace(u"${DATE}"_s, d.dateType());
    sql.replace(u"${BLOB}"_s, d.blobType());
    sql.replace(u"${AUTOKEY}"_s, d.autoKeyType());
    return sql;
}

void createViewChecked(
    Database &db, const QString &name, const QString &createSql, bool ignoreErrors)
{
    try {
        db.exec(createSql);
        // Zero rows are enough to make the engine resolve the view's columns.
        db.exec(u"SELECT * FROM "_s + name + db.dialect().limitClause(0));
    } catch (const DbError &) {
        // The rethrow drops nothing: a view that was created but failed its read stays until the
        // caller rolls back.
        if (!ignoreErrors)
            throw;
        try {
            db.exec(u"DROP VIEW IF EXISTS "_s + name);
        } catch (const DbError &) { }
    }
}

void runStatements(Database &db, const QStringList &statements, bool ignoreErrors)
{
    for (const QString &statement : statements) {
        try {
            db.exec(statement);
        } catch (const DbError &) {
            if (!ignoreErrors)
                throw;
        }
    }
}

} // namespace vireo::schema
