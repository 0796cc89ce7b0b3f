#pragma once

#include "db/Database.h"

#include <QDate>
#include <QRandomGenerator>

// Special diagnostics, general charges, findings and test pictures in the synthetic years:
// an X-ray or an ultrasound on one visit in ten (its finding written on half of them), one or
// two general charges on one visit in twelve, and a phone photo of a test sheet on one visit
// in two thousand. Written in bulk inside the caller's transaction of the day.
namespace vireo {

struct DiagnosedVisit
{
    qint64 pid = 0;
    QString mrNumber;
    qint64 doctor = 0;
};

class SyntheticDiagnostics
{
public:
    SyntheticDiagnostics(Database &db, quint32 seed);

    // `posting` is the ledger's last serial, carried on.
    void writeDay(const QDate &day, const QList<DiagnosedVisit> &visits, qint64 &posting);
    qint64 rows() const { return m_rows; }
    qint64 pictures() const { return m_pictures; }

private:
    struct Head
    {
        int account;
        qint64 number;
        QString name;
        QString amount;
    };

    Database &m_db;
    QRandomGenerator m_random;
    QList<Head> m_diagnostics;
    QList<Head> m_charges;
    QByteArray m_photo;
    qint64 m_line = 0;
    qint64 m_rows = 0;
    qint64 m_pictures = 0;
};

// A JPEG of about the size a phone's photo of a test sheet is kept at (2000 by 1500 pixels,
// a few hundred kilobytes).
QByteArray syntheticTestSheet(quint32 seed);

} // namespace vireo
