#include "Upgrade.h"

#include "Messages.h"
#include "db/Transaction.h"

namespace vireo::schema {

using namespace Qt::StringLiterals;

void RenameInfoTable(Database &db)
{
    try {
        if (!db.tableExists(u"Info"_s))
            return;
        Transaction transaction(db);
        if (!db.tableExists(u"TStack"_s))
            db.exec(u"CREATE TABLE TStack AS SELECT * FROM Info WHERE 1 = 0"_s);
        db.exec(u"INSERT INTO TStack SELECT * FROM Info"_s);
        db.exec(u"DROP TABLE Info"_s);
        transaction.commit();
    } catch (const DbError &error) {
        Messages::instance().critical(QString(), u"Error: "_s + error.message());
    }
}

} // namespace vireo::schema
