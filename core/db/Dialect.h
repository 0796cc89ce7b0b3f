#pragma once

#include <QDateTime>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <optional>

namespace vireo {

enum class Engine { SQLite, PostgreSQL };

// Everything that differs between the two database engines lives here, so that the rest of
// the program writes one portable statement and asks the dialect for the few pieces that
// cannot be portable.
class Dialect
{
public:
    explicit Dialect(Engine engine)
        : m_engine(engine)
    { }

    Engine engine() const { return m_engine; }
    bool isSQLite() const { return m_engine == Engine::SQLite; }
    bool isPostgres() const { return m_engine == Engine::PostgreSQL; }
    QString engineName() const;
    QString qtDriverName() const;

    // Column types.
    QString textType() const; // case-insensitive text
    QString moneyType() const; // exact decimal
    QString dateType() const; // calendar date
    QString timestampType() const; // date and time
    QString blobType() const;
    QString autoKeyType() const; // integer key filled by the database

    // Case-insensitive LIKE on a column; the pattern is the one bound value.
    QString likePredicate(const QString &column) const;
    // The same test, made on the rows a statement reaches by other means and never through a
    // search index: PostgreSQL's estimate for "%text%" is often far too low, and a walk over
    // a few thousand visits became a trigram scan of thousands of patients.
    QString likeRowByRow(const QString &column) const;
    // Whether a statement must be planned for the values it gets each time rather than kept
    // prepared: PostgreSQL's generic plan of "LIKE $1" cannot tell a prefix from "%x%", and
    // it turned a search of a few thousand visits into a scan of a trigram index over a
    // million patients. So is a statement with a key set (inKeySet).
    bool plansPerUse(const QString &sql) const;
    // The order of a column that its prefix index (searchIndexes) gives as it is read: a
    // prefix search ordered so stops reading after its LIMIT instead of sorting every match.
    QString prefixOrder(const QString &column) const;
    // A user's text as a LIKE pattern: % and _ typed by the user match themselves.
    static QString escapeLike(const QString &text);
    static QString prefixPattern(const QString &text)
    {
        return escapeLike(text) + QLatin1Char('%');
    }
    static QString containsPattern(const QString &text)
    {
        return QLatin1Char('%') + escapeLike(text) + QLatin1Char('%');
    }

    // Date parts of a date column or expression, as whole numbers; month key as "yyyy-MM".
    QString yearOf(const QString &expr) const;
    QString monthOf(const QString &expr) const;
    QString dayOf(const QString &expr) const;
    QString monthKey(const QString &expr) const;

    // "Jan-2026": the English month abbreviation, a dash and the year of a date.
    QString monthYearLabel(const QString &expr) const;
    // The exact sum of a money expression, as a whole number of ten-thousandths (read it with
    // Decimal::fromUnits; null when no row). SQLite keeps decimals as binary fractions, so
    // each value is rounded to its stored four places before it is added.
    QString exactMoneySum(const QString &expr) const;
    // A date and a time-of-day text ("HH:mm:ss") as one sortable text "yyyy-MM-dd HH:mm:ss".
    QString dateTimeText(const QString &dateExpr, const QString &timeExpr) const;
    // A document's date and its time-of-day text ("HH:mm:ss") as one moment that sorts and
    // compares as date and time: a timestamp on PostgreSQL, "yyyy-MM-dd HH:mm:ss" text on
    // SQLite. A blank or malformed time counts as 00:00:00.
    QString documentMoment(const QString &dateExpr, const QString &timeExpr) const;
    // The placeholder a moment is bound to, compared with documentMoment(), and its value.
    QString momentParameter() const;
    static QString momentValue(const QDateTime &moment);
    // The last n characters of a text expression.
    QString rightChars(const QString &expr, int n) const;

    QString limitClause(int rows) const;
    // `expr IN` a set of whole-number keys bound as one value (keySet), however many they are:
    // one statement text for every set, and no value bound per key.
    QString inKeySet(const QString &expr) const;
    QVariant keySet(const QList<qint64> &keys) const;
    // The most values one statement may bind (SQLite's SQLITE_MAX_VARIABLE_NUMBER, the
    // protocol's limit on PostgreSQL).
    int maxBoundValues() const { return isSQLite() ? 32766 : 65535; }

    // Indexes that make name and number searches fast: a prefix index, and on PostgreSQL a
    // trigram index for "contains" searches through likePredicate().
    QStringList searchIndexes(const QString &table, const QString &column) const;

    // What backs "contains" searches of text columns of a table keyed by an integer column
    // `key`: on SQLite a trigram FTS5 table (containsTable) that triggers keep in step with
    // every insert, update and delete of the rows; on PostgreSQL nothing more (the trigram
    // indexes of searchIndexes serve). containsIndexFill fills it from the stored rows.
    QStringList containsIndexObjects(
        const QString &table, const QString &key, const QStringList &columns) const;
    QStringList containsIndexFill(const QString &table) const;
    static QString containsTable(const QString &table);
    // The keys of the rows whose column contains `text`, read through those indexes: a
    // statement with one bound value. None when the text is too short for a trigram index
    // (fewer than three characters). The keys may include rows that differ in case folding;
    // callers apply likePredicate as well.
    struct KeyQuery
    {
        QString sql;
        QVariant value;
    };
    std::optional<KeyQuery> containsKeys(
        const QString &table, const QString &key, const QString &column, const QString &text) const;

    // Catalogue queries: the first lists user tables (one column, the name); the second takes
    // the table name as its one bound value and returns one row when the table exists.
    QString listTablesSql() const;
    QString tableExistsSql() const;
    QString listViewsSql() const;
    // Every foreign key of the current schema as rows (child table, parent table), both in
    // lower case, once per pair, ordered.
    QString foreignKeysSql() const;

    QString versionSql() const;
    QString beginTransactionSql() const;
    QString forUpdateClause() const;
    QString compactSql() const;
    // A hidden column that tells rows apart when a table has no key we know of.
    QString rowIdentity() const;

    bool isUniqueViolation(const QSqlError &error) const;
    bool isBusy(const QSqlError &error) const;

    // "SQLITE3", "PG15" ...; "SQL?" when the banner names no engine we know.
    static QString versionCodeFromBanner(const QString &banner);

private:
    QString datePart(
        const QString &sqliteFormat, const QString &postgresField, const QString &expr) const;

    Engine m_engine;
};

} // namespace vireo
