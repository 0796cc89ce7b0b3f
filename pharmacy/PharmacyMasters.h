#pragma once

#include "Decimal.h"
#include "Rights.h"
#include "db/Database.h"

#include <optional>

// The pharmacy's two small master lists: the companies that make items and the suppliers
// the pharmacy buys from. Every command checks the Medicine section's rights of the user it
// was made for.
namespace vireo {

constexpr int MedicineSection = 7;

struct Company
{
    std::optional<qint64> id; // none: a new company, numbered at save
    QString name;
    QString shortName;
    QString address;
    QString contact;
};

struct Supplier
{
    std::optional<qint64> id; // none: a new supplier, numbered at save
    QString name;
    QString address;
    QString contact;
    Decimal balance;
};

enum class CompanyOrder { Name, Serial };

// The access code that the copy of companies into suppliers asks for: settings row 11
// `Valu1`, "083" while none is stored.
inline constexpr int SupplierCopyCodeRow = 11;
QString defaultSupplierCopyCode();
QString supplierCopyCode(Database &db);
void setSupplierCopyCode(Database &db, const QString &code);

inline const QString CompanyInUseText =
    QStringLiteral("There are some records attached to the company. Can not delete");
inline const QString SupplierInUseText =
    QStringLiteral("There are some account records attached to the Supplier. Can not delete");

// The suppliers with their balances as last recomputed, as rptSupp prints them (from the
// supplier list and from "Supplier Balances").
QString supplierBalancesQuery();

class PharmacyMasters
{
public:
    PharmacyMasters(Database &db, const SectionRights &rights);

    // The numbers a new row would get now (a preview: the row takes its number at save).
    qint64 nextCompanyId();
    qint64 nextSupplierId();

    // Companies whose name begins with `search` (typed % and _ match themselves).
    QList<Company> companies(const QString &search = {}, CompanyOrder order = CompanyOrder::Name);
    QList<Supplier> suppliers();
    std::optional<Company> company(qint64 id);
    std::optional<Supplier> supplier(qint64 id);
    // A row loaded for editing: needs the right "Edit".
    std::optional<Company> loadCompany(qint64 id);
    std::optional<Supplier> loadSupplier(qint64 id);

    // Saves a company: a new one takes the next number at save, a numbered one is written
    // under its number (changed when stored, added again when it was deleted meanwhile). An
    // empty contact is stored as "00", an empty address as one blank. Needs "Save". Returns
    // the number stored.
    qint64 saveCompany(const Company &company);
    // The same for a supplier; an empty contact is stored as one blank. A new supplier's
    // balance is 0; a saved one keeps its balance.
    qint64 saveSupplier(const Supplier &supplier);

    // Why a delete is refused, or none. A check that fails refuses.
    std::optional<QString> companyDeleteRefusal(qint64 id);
    std::optional<QString> supplierDeleteRefusal(qint64 id);
    // Checks again and deletes in one transaction with the row locked, so that a document
    // saved meanwhile is never left without its company or supplier. Returns the refusal
    // when the row is in use (nothing deleted). Needs "Delete".
    std::optional<QString> deleteCompany(qint64 id);
    std::optional<QString> deleteSupplier(qint64 id);

    // Copies every company whose name no supplier has into the suppliers, numbered as they
    // are added, and adds supplier 0 "General" when missing; one transaction. Returns the
    // number of suppliers added, or none when `accessCode` is not the stored code.
    std::optional<int> copyCompaniesToSuppliers(const QString &accessCode);

    // The lists as printed (rptCompany, rptSupp). Needs "Report Invoices".
    QString companyReportQuery() const;
    QString supplierReportQuery() const;

private:
    void require(Flag flag) const;
    std::optional<QString> companyRefusalInside(qint64 id);
    std::optional<QString> supplierRefusalInside(qint64 id);

    Database &m_db;
    SectionRights m_rights;
};

} // namespace vireo
