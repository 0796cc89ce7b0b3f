#include "PatientSearch.h"

#include "DataHelpers.h"

#include <algorithm>
#include <functional>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// The visit and its patient are read visit first, so that reading newest first walks the
// visits' own key and looks each patient up by his.
const QString kVisits =
    u"SELECT PHistory.SNO, PHistory.MSNO, PHistory.PRNo, PHistory.PID, Patients.PName, "
    "Patients.Gender, Patients.Address, Patients.PContactNo, Departments.DepName, "
    "PHistory.RgDate, PHistory.RTime, PHistory.Admitted, PHistory.DID, Consultants.DName, "
    "Patients.CNIC, PHistory.Age FROM PHistory CROSS JOIN Patients "
    "LEFT OUTER JOIN Departments ON PHistory.DepID = Departments.DepID "
    "LEFT OUTER JOIN Consultants ON PHistory.DID = Consultants.DID "
    "WHERE Patients.PID = PHistory.PID"_s;

// At most this many of today's visits are read by their keys.
constexpr int kFewKeys = 1024;
// The most serials one statement names (a batch of the newest visits of the found patients).
constexpr qsizetype MostKeysPerStatement = 8192;

QString admitStatus(int admitted)
{
    switch (admitted) {
    case 0:
        return u"OPD"_s;
    case 1:
        return u"Admitted"_s;
    default:
        return u"Discharged"_s;
    }
}

// An IN list of keys padded to one of a few lengths with a key no row has, so that the
// statements stay few in the connection's cache of prepared statements.
QString keyList(const QList<qint64> &keys, QVariantList &values)
{
    qsizetype length = 16;
    while (length < keys.size())
        length *= 8;
    QString list;
    list.reserve(length * 3);
    for (qsizetype i = 0; i < length; ++i) {
        list += i == 0 ? u"?"_s : u", ?"_s;
        values << (i < keys.size() ? keys[i] : qint64(-1));
    }
    return list;
}

} // namespace

PatientSearch::PatientSearch(Database &db)
    : m_db(db)
{ }

QList<PatientSearch::Filter> PatientSearch::filters(const SearchBoxes &boxes) const
{
    const std::pair<QString, QString> patientBoxes[] = {{u"PName"_s, boxes.name},
        {u"PContactNo"_s, boxes.contact}, {u"Address"_s, boxes.address}, {u"CNIC"_s, boxes.cnic}};
    QList<Filter> list;
    for (const auto &[column, text] : patientBoxes) {
        if (!text.trimmed().isEmpty())
            list.append({column, u"Patients"_s, u"PID"_s, text.trimmed()});
    }
    if (!boxes.mrNumber.trimmed().isEmpty())
        list.append({u"PRNo"_s, u"PHistory"_s, u"SNO"_s, boxes.mrNumber.trimmed()});
    return list;
}

QList<FoundVisit> PatientSearch::read(const QString &where, const QVariantList &values, int limit)
{
    QList<FoundVisit> visits;
    if (limit <= 0)
        return visits;
    QSqlQuery rows = m_db.exec(
        kVisits + where + u" ORDER BY PHistory.SNO DESC"_s + m_db.dialect().limitClause(limit),
        values);
    while (rows.next()) {
        FoundVisit v;
        v.serial = rows.value(0).toLongLong();
        v.monthSerial = rows.value(1).toLongLong();
        v.mrNumber = rows.value(2).toString();
        v.patientId = rows.value(3).toLongLong();
        v.name = rows.value(4).toString();
        v.gender = rows.value(5).toString();
        v.address = rows.value(6).toString();
        v.contact = rows.value(7).toString();
        v.department = rows.value(8).toString();
        v.date = StoredDate(rows.value(9));
        v.time = rows.value(10).toString();
        v.admitStatus = admitStatus(rows.value(11).toInt());
        v.doctorId = rows.value(12).toLongLong();
        v.doctor = rows.value(13).toString();
        v.cnic = rows.value(14).toString();
        v.age = rows.value(15).toString();
        visits.append(v);
    }
    return visits;
}

std::optional<QList<qint64>> PatientSearch::fewKeys(const Filter &filter, int most)
{
    const auto query =
        m_db.dialect().containsKeys(filter.table, filter.key, filter.column, filter.text);
    if (!query)
        return std::nullopt;
    QList<qint64> keys;
    QSqlQuery rows = m_db.exec(query->sql + m_db.dialect().limitClause(most + 1), {query->value});
    while (rows.next()) {
        keys.append(rows.value(0).toLongLong());
        if (keys.size() > most)
            return std::nullopt;
    }
    return keys;
}

QList<FoundVisit> PatientSearch::find(
    const SearchBoxes &boxes, SearchMode mode, const QDate &today, int limit)
{
    const Dialect &d = m_db.dialect();
    const QList<Filter> list = filters(boxes);
    QString where;
    QVariantList values;
    for (const Filter &filter : list) {
        // Every read below reaches its visits by their serials: the boxes are checked on them.
        where += u" AND "_s + d.likeRowByRow(filter.table + u'.' + filter.column);
        values << Dialect::containsPattern(filter.text);
    }
    if (mode == SearchMode::Edit) {
        // Today's visits are few: the date's index gives them, and only they are read, so
        // that no engine starts from a search index of all the patients instead.
        where += u" AND PHistory.RgDate = ?"_s;
        values << today;
        QList<qint64> serials;
        QSqlQuery rows = m_db.exec(
            u"SELECT SNO FROM PHistory WHERE RgDate = ?"_s + d.limitClause(kFewKeys + 1), {today});
        while (rows.next())
            serials << rows.value(0).toLongLong();
        if (serials.size() > kFewKeys)
            return read(where, values, limit);
        if (serials.isEmpty())
            return {};
        const QString in = keyList(serials, values);
        return read(where + u" AND PHistory.SNO IN ("_s + in + u')', values, limit);
    }
    if (mode == SearchMode::NewVisit) {
        where += u" AND PHistory.RgDate <> ?"_s;
        values << today;
    }

    QList<FoundVisit> found;
    qint64 high = m_db.scalar(u"SELECT MAX(SNO) FROM PHistory"_s).value_or(0).toLongLong();
    const qint64 newest = high;
    // Visits are read newest first in slices of keys: the first slice is small (a common
    // text is met there), each next one four times larger.
    qint64 slice = m_firstSlice;
    const auto walk = [&] {
        const qint64 low = std::max<qint64>(0, high - slice);
        QVariantList bounded = values;
        bounded << high << low;
        found += read(where + u" AND PHistory.SNO <= ? AND PHistory.SNO > ?"_s, bounded,
            limit - int(found.size()));
        high = low;
        slice *= 4;
    };
    walk();
    if (found.size() >= limit || high <= 0)
        return found;

    // Fewer matches than the list holds among the newest visits: when a box's index names
    // few patients (or visits), those are read and sorted instead of walking on.
    std::optional<QList<qint64>> fewest;
    const Filter *chosen = nullptr;
    bool indexed = false;
    for (const Filter &filter : list) {
        indexed = indexed ||
            d.containsKeys(filter.table, filter.key, filter.column, filter.text).has_value();
        auto keys = fewKeys(filter, m_fewKeys);
        if (keys && (!fewest || keys->size() < fewest->size())) {
            fewest = std::move(keys);
            chosen = &filter;
        }
    }
    if (fewest)
        return newestAmong(*fewest, chosen->table == u"PHistory"_s, where, values, limit,
            std::move(found), high + 1);
    // A text met by many patients is met again soon. One that no index serves is looked
    // for among the newest visits only, and what they hold is shown.
    const qint64 lowest = indexed ? 0 : std::max<qint64>(0, newest - m_shortTextReach);
    while (found.size() < limit && high > lowest) {
        slice = std::min(slice, high - lowest);
        walk();
    }
    return found;
}

QList<FoundVisit> PatientSearch::newestAmong(const QList<qint64> &keys, bool visitKeys,
    const QString &where, const QVariantList &values, int limit, QList<FoundVisit> found,
    qint64 below)
{
    if (keys.isEmpty())
        return found;
    // Visit keys are the serials themselves, newest first.
    QList<qint64> visits;
    qsizetype taken = 0; // of `visits`
    const Dialect &d = m_db.dialect();
    const QVariant patients = d.keySet(keys);
    if (visitKeys) {
        visits = keys;
        std::sort(visits.begin(), visits.end(), std::greater<>());
        while (taken < visits.size() && visits[taken] >= below)
            ++taken;
    }
    // The patients' visits are first met walking the newest visits, checked against the
    // patients' numbers alone: cheap per visit, and a patient who came lately is met soon.
    // Past as many visits as a look-up of every patient's visits in the patient index costs,
    // that look-up gives the older ones.
    const qint64 walkable = m_walkPerPatient * keys.size();
    qint64 walked = 0;
    qint64 slice = MostKeysPerStatement;
    // As many serials as visits are still wanted, times what the boxes and the day rule have
    // left out so far.
    qsizetype widen = 1;
    while (found.size() < limit && below > 1) {
        const qsizetype batch =
            std::min<qsizetype>((limit - found.size()) * widen, MostKeysPerStatement);
        QList<qint64> serials;
        bool last = false; // nothing older is left to find
        if (visitKeys) {
            serials = visits.mid(taken, batch);
            taken += serials.size();
            last = taken >= visits.size();
        } else {
            const bool walking = walked < walkable;
            const qint64 low =
                walking ? std::max<qint64>(0, below - std::min(slice, walkable - walked)) : 0;
            QVariantList bounded {patients, below};
            // Walking, the unary plus keeps the engine from the patient index, and the slice
            // from the visits' own key; past the walk, the patient index serves alone.
            QString sql = u"SELECT SNO FROM PHistory WHERE "_s;
            if (walking) {
                sql += d.inKeySet(u"+PID"_s) + u" AND SNO < ? AND SNO > ?"_s;
                bounded << low;
            } else {
                sql += d.inKeySet(u"PID"_s) + u" AND SNO < ?"_s;
            }
            QSqlQuery rows =
                m_db.exec(sql + u" ORDER BY SNO DESC"_s + d.limitClause(int(batch)), bounded);
            while (rows.next())
                serials << rows.value(0).toLongLong();
            if (serials.size() < batch) {
                // The slice is read to its end.
                walked += below - low;
                below = low + 1;
                slice *= 4;
                last = !walking;
            } else {
                walked += below - serials.last();
                below = serials.last();
            }
        }
        if (!serials.isEmpty()) {
            QVariantList filtered = values;
            const QString list = keyList(serials, filtered);
            const QList<FoundVisit> kept = read(where + u" AND PHistory.SNO IN ("_s + list + u')',
                filtered, limit - int(found.size()));
            if (kept.size() < serials.size())
                widen *= 4;
            found += kept;
        }
        if (last)
            break;
    }
    return found;
}

std::optional<FoundVisit> PatientSearch::newestByMrOrCnic(const QString &text)
{
    SearchBoxes byMr;
    byMr.mrNumber = text;
    SearchBoxes byCnic;
    byCnic.cnic = text;
    const QList<FoundVisit> mr = find(byMr, SearchMode::Doctor, {}, 1);
    const QList<FoundVisit> cnic = find(byCnic, SearchMode::Doctor, {}, 1);
    if (mr.isEmpty() && cnic.isEmpty())
        return std::nullopt;
    if (mr.isEmpty())
        return cnic.first();
    if (cnic.isEmpty())
        return mr.first();
    return mr.first().serial >= cnic.first().serial ? mr.first() : cnic.first();
}

std::optional<QString> doctorRefusal(qint64 pageDoctor, qint64 visitDoctor)
{
    if (pageDoctor != 0 && visitDoctor != pageDoctor)
        return SeePatientsRefusalText;
    return std::nullopt;
}

} // namespace vireo
