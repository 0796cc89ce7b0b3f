// A reception counter that registers visits as fast as it can: each visit with the
// consultant's fee, the default charges and a lab order of two tests (CBC and GLU), saved
// with its bill and its lab invoice in one transaction, by the same logic the registration
// screen calls.
// Usage: visit_worker URL COUNT   (the workstation's name comes from VIREO_COMPUTER_NAME)
#include "Billing.h"
#include "LabOrders.h"
#include "Registration.h"
#include "Workstation.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace vireo;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    const QString computer = workstation::computerName();
    try {
        Database db;
        db.open(ConnectionUrl::parse(args[1]));
        Registration registration(db, computer);
        Billing billing(db, computer);
        LabOrders lab(db, computer);
        const QDate today = QDate::currentDate();
        for (int i = 0; i < args[2].toInt(); ++i) {
            const QString preview = registration.previewMrNumber(today);
            billing.openNewBill(preview, 1);
            billing.setConsultantFee(preview, Decimal::fromInt(500), 1);
            PatientDetails patient;
            patient.name = QStringLiteral("%1 PATIENT %2").arg(computer).arg(i);
            VisitDetails visit;
            visit.date = today;
            visit.departmentId = 1;
            visit.consultantId = 1 + i % 2;
            const QStringList tags = Billing::drawTags(db);
            registration.saveNewVisit(std::nullopt, patient, visit, 0, [&](const SavedVisit &s) {
                billing.renumber(preview, s.mrNumber);
                billing.commit(s.serial, today, s.mrNumber, visit.consultantId, 0, tags[0]);
                lab.clearLines();
                const qint64 invoice = lab.previewInvoice();
                for (const FoundTest &test :
                    lab.findTests(QStringLiteral("CBC")) + lab.findTests(QStringLiteral("GLU")))
                    lab.addLine(s.mrNumber, invoice,
                        {test.code, test.name, test.price, Decimal(), QStringLiteral("Blood")}, 1);
                lab.save({s.mrNumber, visit.consultantId, 0, tags[1], patient.name,
                             QDateTime::currentDateTime()},
                    invoice);
            });
        }
    } catch (const DbError &error) {
        QTextStream(stderr) << computer << ": " << error.message() << '\n';
        return 1;
    }
    return 0;
}
