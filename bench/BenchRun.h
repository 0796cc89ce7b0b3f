#pragma once

#include "db/Database.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTextStream>

#include <functional>
#include <memory>

// The timing of counter operations: each through our layer as a screen runs it, and the same
// statements again on the floor (prepared once and executed straight through Qt's driver, and
// on PostgreSQL through libpq).
namespace vireo::bench {

double percentile(QList<double> values, double p);
double elapsedMs(const QElapsedTimer &timer);
// Reads every value of every row, as the program reads the rows it asks for.
void readAll(QSqlQuery &query);

class BenchRun
{
public:
    BenchRun(Database &db, int iterations);
    ~BenchRun();
    BenchRun(const BenchRun &) = delete;
    BenchRun &operator=(const BenchRun &) = delete;

    Database &db() const;
    int iterations() const;

    // Times `operation` `runs` times (given the run's number). A writing operation is
    // compared with its floors inside transactions that are rolled back, so every path writes
    // the same rows into the same state.
    void add(const QString &name, int runs, bool writes, const std::function<void(int)> &operation);
    // The slowest statements of one run of `operation`, each replayed on its own.
    void trace(const QString &name, const std::function<void(int)> &operation, QTextStream &out);
    // The table of every operation added, and a warning when a replay failed.
    void print(QTextStream &out) const;

private:
    struct State;
    std::unique_ptr<State> m;
};

} // namespace vireo::bench
