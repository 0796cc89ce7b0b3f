/*
 * Fills an empty database with a small working clinic: master data, two users, some days of visits
 * with bills and lab orders, and a pharmacy. seedDemoClinic runs the steps in order of dependence,
 * since visits name consultants and tests by the ids and codes that seedMasterData saved, and the
 * pharmacy sells to patients read back from those visits. A DemoSummary collects the counts and
 * the new users on the way, and demoUsersText turns it into the text shown at the end. Most values
 * follow from the day and the visit's position, while the passwords are drawn at random.
 */
#include "DemoClinic.h"

#include "Billing.h"
#include "DataHelpers.h"
#include "ExpenseBook.h"
#include "LabOrders.h"
#include "MasterData.h"
#include "Registration.h"
#include "Rights.h"
#include "SyntheticPharmacy.h"
#include "TestCatalogue.h"
#include "UserAccounts.h"
#include "db/Transaction.h"

#include <QRandomGenerator>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// The texts are plain C strings, so that the table below stays compact; text() converts them when
// a test is saved.
struct DemoParameter
{
    const char *name;
    const char *unit;
    const char *range;
};

struct DemoHeading
{
    const char *text;
    QList<DemoParameter> parameters;
};

// The kind decides how much of `headings` is used: saveDemoTest reads the whole tree for a
// single-page test, but only the first parameter of the first heading otherwise.
struct DemoTest
{
    const char *code;
    const char *name;
    int price;
    TestKind kind;
    // An id from ReportHeadings, such as 1 for Haematology.
    qint64 reportHeading;
    QList<DemoHeading> headings; // single-line tests: one parameter, unit and range
};

// The ids are written out because demoTests() refers to them by number; renumbering one here means
// changing the tests that use it.
const QList<std::pair<qint64, QString>> ReportHeadings {{1, u"Haematology"_s},
    {2, u"Clinical Chemistry"_s}, {3, u"Urine and Stool"_s}, {4, u"Serology"_s}, {5, u"Hormones"_s},
    {6, u"Microbiology"_s}};

// Kinds A and B list named headings with named parameters. Kinds C and D have one heading and one
// parameter, both without a name, because the test itself is the only result line. Even a test
// without unit or range, such as BG, keeps that blank entry, since saveDemoTest takes the first
// one without looking whether it exists. The list is built again on each call.
QList<DemoTest> demoTests()
{
    using K = TestKind;
    return {
        {"CBC", "Complete Blood Count", 600, K::A, 1,
            {{"Red Cells",
                 {{"Haemoglobin", "g/dl", "M 13-17\nF 12-15"}, {"RBC", "million/ul", "4.5-5.5"},
                     {"HCT", "%", "36-50"}, {"MCV", "fl", "80-100"}, {"MCH", "pg", "27-32"},
                     {"MCHC", "g/dl", "32-36"}, {"Platelets", "/ul", "150000-450000"}}},
                {"White Cells",
                    {{"TLC", "/ul", "4000-11000"}, {"Neutrophils", "%", "40-75"},
                        {"Lymphocytes", "%", "20-45"}, {"Monocytes", "%", "2-10"},
                        {"Eosinophils", "%", "1-6"}}}}},
        {"URE", "Urine Routine Examination", 300, K::A, 3,
            {{"Physical",
                 {{"Colour", "", "Pale yellow"}, {"Appearance", "", "Clear"},
                     {"Specific Gravity", "", "1.005-1.030"}, {"pH", "", "4.5-8"}}},
                {"Chemical",
                    {{"Protein", "", "Nil"}, {"Glucose", "", "Nil"}, {"Ketones", "", "Nil"},
                        {"Blood", "", "Nil"}}},
                {"Microscopy",
                    {{"Pus Cells", "/HPF", "0-5"}, {"Red Cells", "/HPF", "0-2"},
                        {"Epithelial Cells", "/HPF", "Few"}, {"Casts", "", "Nil"},
                        {"Crystals", "", "Nil"}}}}},
        {"SRE", "Stool Routine Examination", 300, K::A, 3,
            {{"Physical", {{"Consistency", "", "Formed"}, {"Mucus", "", "Nil"}}},
                {"Microscopy",
                    {{"Ova", "", "Not seen"}, {"Cysts", "", "Not seen"},
                        {"Pus Cells", "/HPF", "0-5"}}}}},
        {"LFT", "Liver Function Tests", 900, K::B, 2,
            {{"Liver Function",
                {{"Bilirubin Total", "mg/dl", "0.1-1.2"}, {"Bilirubin Direct", "mg/dl", "0-0.3"},
                    {"ALT", "U/L", "0-41"}, {"AST", "U/L", "0-40"}, {"ALP", "U/L", "40-129"},
                    {"Total Protein", "g/dl", "6.4-8.3"}, {"Albumin", "g/dl", "3.5-5.2"}}}}},
        {"RFT", "Renal Function Tests", 800, K::B, 2,
            {{"Renal Function",
                {{"Urea", "mg/dl", "15-45"}, {"Creatinine", "mg/dl", "0.6-1.2"},
                    {"Uric Acid", "mg/dl", "3.4-7"}, {"Sodium", "mmol/L", "135-145"},
                    {"Potassium", "mmol/L", "3.5-5.1"}, {"Chloride", "mmol/L", "98-107"}}}}},
        {"LIP", "Lipid Profile", 1000, K::B, 2,
            {{"Lipids",
                {{"Total Cholesterol", "mg/dl", "< 200"}, {"Triglycerides", "mg/dl", "< 150"},
                    {"HDL Cholesterol", "mg/dl", "> 40"}, {"LDL Cholesterol", "mg/dl", "< 130"},
                    {"VLDL", "mg/dl", "< 30"}}}}},
        {"TFT", "Thyroid Function Tests", 1800, K::B, 5,
            {{"Thyroid",
                {{"T3", "ng/dl", "80-200"}, {"T4", "ug/dl", "5.1-14.1"},
                    {"TSH", "uIU/ml", "0.27-4.2"}}}}},
        {"COAG", "Coagulation Profile", 1200, K::B, 1,
            {{"Coagulation",
                {{"PT", "sec", "11-13.5"}, {"APTT", "sec", "25-35"}, {"INR", "", "0.8-1.2"}}}}},
        {"GLUF", "Glucose Fasting", 150, K::C, 2, {{"", {{"", "mg/dl", "70-100"}}}}},
        {"GLUR", "Glucose Random", 150, K::C, 2, {{"", {{"", "mg/dl", "70-140"}}}}},
        {"HBA1C", "HbA1c", 1200, K::C, 2, {{"", {{"", "%", "4-5.6"}}}}},
        {"ESR", "ESR", 200, K::C, 1, {{"", {{"", "mm/1st hr", "0-20"}}}}},
        {"BG", "Blood Group", 200, K::C, 1, {{"", {{"", "", ""}}}}},
        {"CA", "Calcium", 400, K::C, 2, {{"", {{"", "mg/dl", "8.6-10.3"}}}}},
        {"MG", "Magnesium", 500, K::C, 2, {{"", {{"", "mg/dl", "1.7-2.2"}}}}},
        {"PO4", "Phosphorus", 400, K::C, 2, {{"", {{"", "mg/dl", "2.5-4.5"}}}}},
        {"FE", "Serum Iron", 700, K::C, 2, {{"", {{"", "ug/dl", "60-170"}}}}},
        {"FER", "Ferritin", 1500, K::C, 5, {{"", {{"", "ng/ml", "30-400"}}}}},
        {"VITD", "Vitamin D", 2500, K::C, 5, {{"", {{"", "ng/ml", "30-100"}}}}},
        {"B12", "Vitamin B12", 1800, K::C, 5, {{"", {{"", "pg/ml", "200-900"}}}}},
        {"CRP", "C-Reactive Protein", 700, K::C, 4, {{"", {{"", "mg/L", "< 6"}}}}},
        {"RA", "RA Factor", 500, K::C, 4, {{"", {{"", "IU/ml", "< 8"}}}}},
        {"ASO", "ASO Titre", 600, K::C, 4, {{"", {{"", "IU/ml", "< 200"}}}}},
        {"TROP", "Troponin I", 1500, K::C, 2, {{"", {{"", "ng/ml", "< 0.04"}}}}},
        {"CKMB", "CK-MB", 900, K::C, 2, {{"", {{"", "U/L", "< 25"}}}}},
        {"AMY", "Amylase", 700, K::C, 2, {{"", {{"", "U/L", "28-100"}}}}},
        {"LIPA", "Lipase", 900, K::C, 2, {{"", {{"", "U/L", "13-60"}}}}},
        {"PSA", "PSA Total", 1600, K::C, 5, {{"", {{"", "ng/ml", "< 4"}}}}},
        {"BHCG", "Beta hCG", 1400, K::C, 5, {{"", {{"", "mIU/ml", "< 5"}}}}},
        {"HBSAG", "HBsAg", 600, K::C, 4, {{"", {{"", "", "Non-reactive"}}}}},
        {"HCV", "Anti-HCV", 700, K::C, 4, {{"", {{"", "", "Non-reactive"}}}}},
        {"HIV", "HIV 1 and 2", 800, K::C, 4, {{"", {{"", "", "Non-reactive"}}}}},
        {"TYPH", "Typhidot", 700, K::C, 4, {{"", {{"", "", "Negative"}}}}},
        {"NS1", "Dengue NS1", 1200, K::C, 4, {{"", {{"", "", "Negative"}}}}},
        {"MP", "Malaria Parasite", 300, K::C, 1, {{"", {{"", "", "Not seen"}}}}},
        {"WIDAL", "Widal Test", 500, K::D, 4, {{"", {{"", "", "Titre < 1:80"}}}}},
        {"UCS", "Urine Culture and Sensitivity", 1500, K::D, 6, {{"", {{"", "", "No growth"}}}}},
        {"GRAM", "Gram Stain", 500, K::D, 6, {{"", {{"", "", ""}}}}},
        {"SEMEN", "Semen Analysis", 1000, K::D, 6, {{"", {{"", "", "WHO 2021"}}}}},
        {"HISTO", "Histopathology", 4000, K::D, 6, {{"", {{"", "", ""}}}}},
    };
}

QString text(const char *value)
{
    return QString::fromUtf8(value);
}

// Saves one table entry in the form its kind calls for. The report heading it names should be in
// the catalogue already, which seedMasterData sees to by saving the headings first.
void saveDemoTest(TestCatalogue &catalogue, const DemoTest &test)
{
    const CatalogueTest row {text(test.code), text(test.name), Decimal::fromInt(test.price),
        test.kind, test.reportHeading, 0};
    if (!isSinglePage(test.kind)) {
        // Both first() calls need a non-empty list, so a single-line test must have one heading
        // with one parameter.
        const DemoParameter &only = test.headings.first().parameters.first();
        catalogue.saveSingleLineTest(row, {text(only.unit), {}, text(only.range)});
        return;
    }
    // The test comes first, then its headings, then their parameters: addHeading returns the
    // number under which the parameters are filed, so a parameter cannot be saved before its
    // heading. For CBC that gives two headings, with seven and five parameters.
    catalogue.saveSinglePageTest(row);
    for (const DemoHeading &heading : test.headings) {
        const int number = catalogue.addHeading(row.code, text(heading.text));
        for (const DemoParameter &p : heading.parameters)
            catalogue.addParameter(
                row.code, number, text(p.name), text(p.unit), u"."_s, text(p.range));
    }
}

QString drawPassword()
{
    // Leaves out i, l, o, 0 and 1, which are easily misread when a password is copied by hand.
    // That leaves 31 characters.
    static const QString letters = u"abcdefghjkmnpqrstuvwxyz23456789"_s;
    QString password;
    // bounded() excludes its upper limit, so the index runs from 0 to 30 and stays inside the
    // string.
    for (int i = 0; i < 10; ++i)
        password += letters.at(QRandomGenerator::global()->bounded(int(letters.size())));
    return password;
}

// Creates a user with a fresh password and the given flags in one section. The password is
// returned in plain form because demoUsersText has to show it; `role` is only a label for that
// text and grants nothing.
DemoUser addUser(
    Database &db, const QString &name, const QString &role, int section, const QList<Flag> &flags)
{
    const QString password = drawPassword();
    const qint64 id =
        saveUser(db, {std::nullopt, name, u"Demo clinic"_s, u"000"_s, password, true});
    // The rights are saved under the id that saveUser returns, so the user has to be saved first.
    SectionRights rights;
    for (Flag flag : flags)
        rights.set(section, flag, true);
    // Given to both demo users on top of the flags passed in, which apply to `section` alone.
    rights.set(1, Flag::Rvw, true);
    saveUserRights(db, id, rights, {});
    return {id, name, password, role};
}

// Women's names stand at even positions and men's at odd ones, and registerDay derives the gender
// from that. Add names in pairs, so that the turns also hold where the list wraps around.
const QStringList PatientNames {u"AYESHA KHAN"_s, u"BILAL AHMED"_s, u"FATIMA NOOR"_s,
    u"HAMZA IQBAL"_s, u"SANA RIAZ"_s, u"USMAN TARIQ"_s, u"ZAINAB ALI"_s, u"IMRAN SHAH"_s,
    u"MARIA YOUSAF"_s, u"OMAR FAROOQ"_s, u"HINA JAVED"_s, u"KASHIF MEHMOOD"_s};

// A day's visits at the counter, each with its bill, half of them with a lab order.
int registerDay(Database &db, const QDate &day, int visits, int &labInvoices)
{
    const QString computer = u"DEMO"_s;
    Registration registration(db, computer);
    Billing billing(db, computer);
    LabOrders lab(db, computer);
    // These codes must exist in the catalogue that demoTests() fills, because the first match of
    // each search is used without a check.
    const QStringList orderable {u"CBC"_s, u"GLUR"_s, u"LFT"_s, u"URE"_s, u"HBA1C"_s, u"LIP"_s};
    for (int i = 0; i < visits; ++i) {
        // Goes through ids 1 to 4, the consultants saved by seedMasterData; the fifth visit is
        // back at consultant 1. The fee and the department are read from that record, so it has to
        // exist.
        const qint64 consultant = 1 + i % 4;
        // The bill is begun before the visit has its final MR number, so its lines are kept under
        // the previewed number until the visit is saved.
        const QString preview = registration.previewMrNumber(day);
        billing.openNewBill(preview, 1);
        billing.setConsultantFee(preview, Decimal::fromInt(loadConsultant(db, consultant)->fee), 1);
        PatientDetails patient;
        // The names take turns, a woman's then a man's.
        const int who = (day.dayOfYear() + i) % int(PatientNames.size());
        patient.name = PatientNames[who];
        // On day 10 of the year, visit 3 gets position (10 + 3) % 12 = 1, which is odd: BILAL
        // AHMED, male.
        patient.gender = who % 2 ? u"Male"_s : u"Female"_s;
        patient.contact = u"0300-55%1"_s.arg(1000 + i * 37);
        VisitDetails visit;
        visit.date = day;
        visit.consultantId = consultant;
        visit.departmentId = loadConsultant(db, consultant)->departmentId;
        // Spreads the ages between 18 and 77: visit 7 gives 18 + 49 % 60 = 67.
        visit.age = QString::number(18 + (i * 7) % 60);
        // The first tag marks the bill's postings and the second the lab order's, which keeps the
        // two apart for the same visit.
        const QStringList tags = Billing::drawTags(db);
        // The callback receives the saved visit, whose serial and MR number the bill and the lab
        // order need.
        registration.saveNewVisit(std::nullopt, patient, visit, 1, [&](const SavedVisit &s) {
            // Moves the bill's lines from the previewed number to the final one. This has to come
            // before commit, which is given the final number.
            billing.renumber(preview, s.mrNumber);
            billing.commit(s.serial, day, s.mrNumber, consultant, 1, tags[0]);
            // Visits with an odd index end here with a bill only. Of eight visits, 0, 2, 4 and 6
            // go on to a lab order.
            if (i % 2)
                return;
            // Starts the order without lines left from an earlier one.
            lab.clearLines();
            // Orders one to three tests, starting at the visit's own place in the list. Visit 2
            // takes three, LFT, URE and HBA1C; visit 4 takes two, HBA1C and LIP.
            for (int t = 0; t <= i % 3; ++t) {
                const FoundTest test = lab.findTests(orderable[(i + t) % orderable.size()]).first();
                lab.addLine(
                    s.mrNumber, 0, {test.code, test.name, test.price, Decimal(), u"Blood"_s}, 1);
            }
            // Order times start at 9:00 and move on ten minutes per visit, so visit 6 is stamped
            // 10:00.
            lab.save({s.mrNumber, consultant, 1, tags[1], patient.name,
                         QDateTime(day, QTime(9, 0).addSecs(i * 600))},
                0);
            ++labInvoices;
        });
    }
    return visits;
}

} // namespace

// Looks at three tables only. User accounts do not count, so a database that already has users can
// still take the demo data.
bool hasNoClinicData(Database &db)
{
    return CountRecords(db, u"Departments"_s, {}) == 0 && CountRecords(db, u"TMain"_s, {}) == 0 &&
        CountRecords(db, u"PHistory"_s, {}) == 0;
}

// Writes departments, consultants, charge heads and the test catalogue, and returns a summary with
// those counts; seedDemoClinic adds users, visits and pharmacy figures to it.
DemoSummary seedMasterData(Database &db)
{
    DemoSummary summary;
    Transaction transaction(db);
    const QList<std::pair<qint64, QString>> departments {
        {1, u"Medicine"_s}, {2, u"Paediatrics"_s}, {3, u"Gynaecology"_s}};
    // Departments go in before the consultants, who refer to them by id.
    for (const auto &[id, name] : departments)
        saveDepartment(db, {id, name}, SaveAs::New);
    // The ids must stay 1 to 4 without gaps, because registerDay computes them. The third value is
    // the department: consultant 3 belongs to department 2, Paediatrics.
    const QList<Consultant> consultants {
        {1, u"DR SAIMA KHAN"_s, 1, u"Consultant Physician"_s, u"MBBS, FCPS"_s, u"12345-P"_s, 1000,
            true},
        {2, u"DR ALI RAZA"_s, 1, u"Medical Officer"_s, u"MBBS"_s, u"23456-P"_s, 500, true},
        {3, u"DR NADIA HASSAN"_s, 2, u"Child Specialist"_s, u"MBBS, DCH"_s, u"34567-P"_s, 800,
            true},
        {4, u"DR AMNA MALIK"_s, 3, u"Gynaecologist"_s, u"MBBS, MCPS"_s, u"45678-P"_s, 1200, true},
    };
    for (const Consultant &consultant : consultants)
        saveConsultant(db, consultant, SaveAs::New);
    summary.departments = int(departments.size());
    summary.consultants = int(consultants.size());
    saveChargeHead(db,
        {ChargeKind::GeneralCharges, std::nullopt, u"Registration File"_s, Decimal::fromInt(50),
            true});
    saveChargeHead(db,
        {ChargeKind::GeneralCharges, std::nullopt, u"Dressing"_s, Decimal::fromInt(200), false});
    saveChargeHead(
        db, {ChargeKind::XRay, std::nullopt, u"Chest PA View"_s, Decimal::fromInt(800), false});
    saveChargeHead(db,
        {ChargeKind::SpecialDiagnostics, std::nullopt, u"Ultrasound Abdomen"_s,
            Decimal::fromInt(1500), false});

    TestCatalogue catalogue(db);
    // Report headings come before the tests that carry their ids.
    for (const auto &[id, name] : ReportHeadings)
        catalogue.saveReportHeading(id, name);
    for (const DemoTest &test : demoTests())
        saveDemoTest(catalogue, test);
    summary.tests = int(demoTests().size());
    transaction.commit();
    return summary;
}

namespace {

// A small pharmacy selling to the demo days' patients; a few batches expire within the alert
// days, so that the main screen's "Expiry" has something to show.
void seedDemoPharmacy(Database &db, const QDate &today, int days, DemoSummary &summary)
{
    const PharmacySize size {10, 60, 3, 3, 6};
    SyntheticPharmacy pharmacy(db, size, 20261215);
    pharmacy.writeCatalogue();
    // The highest number in use, or 0 for an empty table. It is handed to writeDay because the
    // pharmacy's rows get explicit keys, which must not meet those already present.
    qint64 posting = db.scalar(u"SELECT COALESCE(MAX(SNO), 0) FROM PAccount"_s)->toLongLong();
    // Runs from the oldest day to today: with three days, `back` is 2, 1 and 0. Zero days or fewer
    // write nothing.
    for (int back = days - 1; back >= 0; --back) {
        const QDate day = today.addDays(-back);
        QList<DayPatient> patients;
        // Reads the day's visits back from the database, so registerDay must have run for that
        // day. The order by SNO keeps the patient list the same from run to run.
        QSqlQuery rows =
            db.exec(u"SELECT PID, PRNo FROM PHistory WHERE RgDate = ? ORDER BY SNO"_s, {day});
        while (rows.next())
            patients << DayPatient {rows.value(0).toLongLong(), rows.value(1).toString()};
        pharmacy.writeDay(day, patients, posting);
    }
    pharmacy.writeCounts();
    // PostgreSQL does not advance a sequence when a key is supplied by the insert. Without setval
    // the next ordinary insert could draw a number already taken; after a highest key of 42 it now
    // draws 43.
    if (db.dialect().isPostgres()) {
        // Keys were given explicitly: the identity columns continue after them.
        for (const QString &table : {u"paccount"_s, u"stock"_s})
            db.exec(u"SELECT setval(pg_get_serial_sequence('%1', 'sno'), (SELECT MAX(sno) FROM "
                    "%1))"_s.arg(table));
    }
    // The batches are gathered before the updates begin, so the query is not still reading
    // BatchExpiry while its rows change.
    QList<std::pair<QString, QString>> nearExpiry;
    QSqlQuery stocked = db.exec(u"SELECT Code, Batch FROM BatchExpiry WHERE Qty > 0 ORDER BY "
                                "Code, SNO"_s +
        db.dialect().limitClause(3));
    while (stocked.next())
        nearExpiry << std::pair {stocked.value(0).toString(), stocked.value(1).toString()};
    // An expiry is a month, stored as its first day: the month twelve days from today.
    const QDate soon = today.addDays(12);
    // The year is taken from the shifted date too: 25 December plus twelve days is 6 January,
    // which gives 1 January of the next year.
    const QDate month(soon.year(), soon.month(), 1);
    for (const auto &[code, batch] : std::as_const(nearExpiry)) {
        // The expiry is kept in two places and both have to agree: as a date in BatchExpiry, and
        // as text such as Jul-2027 in Purchase.
        db.exec(u"UPDATE BatchExpiry SET ExpDate = ? WHERE Code = ? AND Batch = ?"_s,
            {month, code, batch});
        db.exec(u"UPDATE Purchase SET Expiry = ? WHERE Code = ? AND Batch = ?"_s,
            {month.toString(u"MMM-yyyy"_s), code, batch});
    }
    summary.items = size.items;
    // Read after the day loop, when the sales have been written.
    summary.sales = int(pharmacy.sales());
}

} // namespace

// Seeds the whole clinic for the `days` days that end with `today`, and throws a DbError if clinic
// data is already there.
DemoSummary seedDemoClinic(Database &db, const QDate &today, int days)
{
    // Checked before the transaction opens and before the first write, so a refusal leaves the
    // database as it was.
    if (!hasNoClinicData(db))
        throw DbError(DbError::Kind::Statement,
            u"The database already holds clinic data; the demo clinic goes into an empty one "
            "only. Nothing was changed."_s);
    Transaction transaction(db);
    DemoSummary summary = seedMasterData(db);
    summary.users << addUser(db, u"Reception Desk"_s, u"reception"_s, 2,
        {Flag::Rvw, Flag::RSav, Flag::REDT, Flag::Rdlt, Flag::RRPt, Flag::rA, Flag::RB});
    summary.users << addUser(db, u"Laboratory"_s, u"laboratory"_s, 5,
        {Flag::Rvw, Flag::RB, Flag::RC, Flag::RD, Flag::RRPt, Flag::Rg, Flag::Rh});
    // Eight visits a day, four of them with a lab order: three days give 24 visits and 12 lab
    // invoices. The visits are added from the return value, the invoices through the reference.
    for (int back = days - 1; back >= 0; --back)
        summary.visits += registerDay(db, today.addDays(-back), 8, summary.labInvoices);
    // Comes after the visits because it looks up its customers among them.
    seedDemoPharmacy(db, today, days, summary);
    transaction.commit();
    return summary;
}

QString demoUsersText(const DemoSummary &demo)
{
    QString text = u"Demo clinic written: %1 departments, %2 consultants, %3 lab tests, %4 "
                   "visits with %5 lab invoices, a pharmacy of %6 items with %7 sales.\nDemo "
                   "users (note the passwords; they are not shown again):\n"_s.arg(demo.departments)
                       .arg(demo.consultants)
                       .arg(demo.tests)
                       .arg(demo.visits)
                       .arg(demo.labInvoices)
                       .arg(demo.items)
                       .arg(demo.sales);
    // The id fills %1 first, and the three texts then go in together. In that form a percent sign
    // inside a name is not taken for a placeholder, as it could be with one arg() call after
    // another.
    for (const DemoUser &user : demo.users)
        text += u"  %1  %2  password %3  (%4)\n"_s.arg(user.id).arg(
            user.name, user.password, user.role);
    return text;
}

} // namespace vireo
