/*
 * Replaces the program's printer catalogue with a fixed list and default, from construction until
 * the destructor installs nullptr.
 */
#pragma once

#include "Printing.h"

namespace vireo::test {

// A workstation's printers as a test wants them; installed while it lives.
class FakePrinters : public PrinterCatalog
{
public:
    explicit FakePrinters(QList<InstalledPrinter> printers, QString systemDefault = {})
        : m_printers(std::move(printers))
        , m_default(std::move(systemDefault))
    {
        PrinterCatalog::install(this);
    }
    ~FakePrinters() override { PrinterCatalog::install(nullptr); }

    QList<InstalledPrinter> installed() const override { return m_printers; }
    QString systemDefault() const override { return m_default; }

    static constexpr double A4 = 11908.8;
    // 80 / 25.4 is the width in inches, times 1440 about 4535.4; A4 above is 8.27 inches on the
    // same scale.
    static constexpr double Roll80 = 80 / 25.4 * 1440;

private:
    QList<InstalledPrinter> m_printers;
    QString m_default;
};

} // namespace vireo::test
