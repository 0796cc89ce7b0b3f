#pragma once

#include "db/Database.h"

#include <QDate>

// A small clinic to try the program on: departments, consultants with fees, charge heads, a
// laboratory catalogue of about forty common tests of all four layout kinds, two users with
// different rights, a few days of visits with their bills and lab orders, and a small pharmacy
// (about sixty common medicines, their batches, a few within the expiry alert, purchases and
// sales to the demo patients).
namespace vireo {

struct DemoUser
{
    qint64 id;
    QString name;
    QString password; // drawn at random; shown once to whoever seeded the clinic
    QString role;
};

struct DemoSummary
{
    int departments = 0;
    int consultants = 0;
    int tests = 0;
    int visits = 0;
    int labInvoices = 0;
    int items = 0; // pharmacy items
    int sales = 0; // pharmacy invoices
    QList<DemoUser> users;
};

// True when the database holds no clinic data yet (no department, test or visit).
bool hasNoClinicData(Database &db);

// The clinic's lists: departments, consultants, charge heads and the test catalogue.
DemoSummary seedMasterData(Database &db);
// The demo clinic: the lists, two users and visits of the last `days` days up to `today`.
// Refused (DbError) when the database already holds clinic data.
DemoSummary seedDemoClinic(Database &db, const QDate &today, int days = 3);
// What the demo clinic holds and how its users log in, to be shown once.
QString demoUsersText(const DemoSummary &demo);

} // namespace vireo
