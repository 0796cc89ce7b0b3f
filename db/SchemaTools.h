#pragma once

#include "db/Database.h"

namespace vireo::schema {

// A statement with the column-type placeholders ${TEXT}, ${MONEY}, ${DATE}, ${BLOB} and
// ${AUTOKEY} replaced by the engine's types.
QString typed(const Dialect &d, QString sql);

// Creates a view and reads it once: SQLite accepts a view over columns an older table lacks
// and fails only when the view is read, so such a view is dropped again. With `ignoreErrors`
// a view that cannot be made is left out; otherwise the error is raised.
void createViewChecked(
    Database &db, const QString &name, const QString &createSql, bool ignoreErrors);

// Runs a schema step's statements in order; with `ignoreErrors` one that fails is left out.
void runStatements(Database &db, const QStringList &statements, bool ignoreErrors);

} // namespace vireo::schema
