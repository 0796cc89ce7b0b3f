#pragma once

#include "LabOrders.h"
#include "MasterData.h"
#include "Registration.h"

// The laboratory tests' common ground: a consultant to register with, and a visit that orders
// some tests at reception, saved as the registration screen saves them.
namespace vireo::test {

struct LabOrder
{
    QString mrNumber;
    qint64 invoice;
};

inline void addConsultant(Database &db)
{
    saveDepartment(db, {1, QStringLiteral("Pathology")}, SaveAs::New);
    saveConsultant(db,
        {1, QStringLiteral("DR SAIMA"), 1, QStringLiteral("Physician"), {}, {}, 500, true},
        SaveAs::New);
}

inline LabOrder orderTests(Database &db, const QString &name, const QStringList &codes,
    const QDateTime &when, const QString &age = {})
{
    Registration registration(db, QStringLiteral("WS1"));
    PatientDetails patient;
    patient.name = name;
    patient.gender = QStringLiteral("Female");
    VisitDetails visit;
    visit.date = when.date();
    visit.departmentId = 1;
    visit.consultantId = 1;
    visit.age = age;
    const QString mr = registration.saveNewVisit(std::nullopt, patient, visit, 1).mrNumber;
    LabOrders lab(db, QStringLiteral("WS1"));
    lab.clearLines();
    for (const QString &code : codes) {
        const FoundTest test = lab.findTests(code).first();
        lab.addLine(mr, 0, {test.code, test.name, test.price, {}, QStringLiteral("Blood")}, 1);
    }
    return {mr, lab.save({mr, 1, 1, QStringLiteral("LAB"), name, when}, 0)};
}

} // namespace vireo::test
