#include "SchemaTools.h"

namespace vireo::schema {

using namespace Qt::StringLiterals;

void createViewChecked(
    Database &db, const QString &name, const QString &createSql, bool ignoreErrors)
{
    try {
        db.exec(createSql);
        db.exec(u"SELECT * FROM "_s + name + db.dialect().limitClause(0));
    } catch (const DbError &) {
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
