#pragma once

#include "CommandRunner.h"
#include "Decimal.h"
#include "PriceModel.h"
#include "Rights.h"
#include "db/Database.h"
#include "report/ReportData.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>

#include <optional>

// The item master of the pharmacy: items, their proposals, the item list and its in-place
// edits, minimum quantities, the expiry alert and the rows of the stock reports. Rights of
// the Medicine section are checked here, before a command acts.
namespace vireo::pharmacy {

constexpr int MedicineSection = 7;
// "All" in a company list: every company.
constexpr qint64 AllCompanies = -1;

struct StockItem
{
    qint64 sno = 0; // 0 until stored
    QString code;
    QString name;
    QString packing;
    Decimal retail;
    Decimal companyDiscount;
    Decimal tradePrice;
    Decimal extraDiscount;
    Decimal cost;
    Decimal salesTax;
    Decimal packPrice;
    qint64 pack = 1;
    qint64 company = 0;
    qint64 companySerial = 0;
};

// A row of the item list: the texts of the grid's cells.
struct ListEdit
{
    qint64 sno = 0;
    QString name;
    QString retail;
    QString cost;
    QString companyDiscount;
    QString tradePrice;
    QString extraDiscount;
    QString salesTax;
    QString company;
    QString qty;
    QString pack;
};

enum class ValueBasis { Cost, TradePrice, Retail };
enum class QuantityTest { GreaterThan, LessThan, EqualTo, NotEqualTo, MinimumQuantity };

// The choices of the stock report page.
struct StockReportChoice
{
    std::optional<qint64> company; // when "Company" is ticked
    QString companyEntry; // the chosen entry, as the list shows it
    std::optional<QuantityTest> quantity; // when "Quantity" is ticked
    qint64 number = 0;
    ValueBasis basis = ValueBasis::Retail;
};

struct StockReport
{
    QString title;
    report::ReportData data;
};

class StockCard
{
    Q_DECLARE_TR_FUNCTIONS(StockCard)

public:
    explicit StockCard(Database &db);

    // On opening: null minimum quantities and loose pieces become 0, null or zero packs 1.
    void repairOnOpening();

    // The serial a new item is shown with, and the code of the item one serial before.
    qint64 nextSerial();
    QString lastCode(qint64 shownSerial);
    // The code proposed for a new item: with the switch off, the numeric value of the last
    // code plus one; with it on, nothing.
    QString proposedCode(qint64 shownSerial, bool numericSwitch);
    qint64 nextCompanySerial(qint64 company);

    // "Load Item Code as Numeric Serial" (settings row 9 Valu2); storing it needs "Save".
    bool numericSwitch();
    void setNumericSwitch(bool on);

    std::optional<StockItem> load(const QString &code);
    // An item with sale or sale-return lines of loose pieces keeps its pieces per pack.
    bool packLocked(const QString &code);

    struct SaveResult
    {
        bool saved = false;
        // When not saved: the name of the item that already has the code; the caller asks
        // before saving again with `overwrite`.
        QString existingName;
        qint64 sno = 0;
        qint64 companySerial = 0;
    };
    // Saves the card in one transaction. `loadedCode` is the code the card was loaded from
    // (empty for a new item): a card not loaded from the item that has the code saves over it
    // only with `overwrite`. The company serial is taken here for a new item or a changed
    // company. Then the item is recounted.
    SaveResult save(const StockItem &item, const QString &loadedCode, bool overwrite);

    // The refusal of a delete, or none; the delete checks again with the row locked.
    std::optional<QString> deleteRefusal(const QString &code);
    void deleteItem(const QString &code);

    // "Refresh Quantity": every item and batch. Returns how many counts changed.
    int refreshAll();

    // The item list: name contains `nameText`, company `company` (AllCompanies: every one).
    report::ReportData itemList(const QString &nameText, qint64 company);
    // Writes the cells of a list row that the user changed (`edited` against `loaded`, the
    // texts the row was filled with) to its item; the other columns are left as stored. Bad
    // input is refused with nothing stored. A changed cell whose stored value moved since the
    // list was filled (a sale, a purchase, another desk) refuses the whole row with
    // ListRowChanged. A changed Qty is kept as an adjustment of the opening quantity.
    void saveListRow(const ListEdit &loaded, const ListEdit &edited);

    report::ReportData minimumList(const QString &nameText, qint64 company);
    void setMinimumQuantity(qint64 sno, const QString &typed);

    // The expiry alert: stores the days (option row 1 Valu3) and returns how many batches
    // with stock expire by today plus the days.
    qint64 storeAlertDays(int days, const QDate &today);
    int alertDays();
    qint64 expiringCount(const QDate &upTo);

    // The item list's "Report", the stock report page and the short-expiry report are open to
    // every user of the screen; the minimum-quantity and order reports need "Report Invoices".
    StockReport allItemsReport();
    StockReport minimumQuantityReport();
    StockReport stockReport(const StockReportChoice &choice);
    StockReport orderReport(qint64 company, const QString &companyEntry);
    // Batches with stock expiring before the first day of `month`.
    StockReport expiryReport(qint64 company, const QString &companyName, const QDate &month);
    // The main window's "Expiry": every company, up to today plus the alert days.
    StockReport expiryAlertReport(const QDate &today);

    static QString quantityTestText(QuantityTest test);

private:
    void require(Flag flag);
    report::ReportData stockRows(
        const QString &criteria, const QVariantList &values, ValueBasis basis);
    report::ReportData expiryRows(const QString &criteria, const QVariantList &values);
    void refuseLockedPackChange(const QString &code, qint64 storedPack, qint64 newPack);
    // Inside the caller's transaction: whether the company has a row, which then stays until
    // the transaction ends (a delete of it waits for this one).
    bool lockCompany(qint64 company);

    Database &m_db;
};

// A list row whose item changed, or went, after the list was filled: nothing was saved and
// the list is to be filled again.
class ListRowChanged : public CommandRefused
{
public:
    using CommandRefused::CommandRefused;
};

inline const QString ItemInUseText =
    QStringLiteral("Unable to delete the Item. Some records are associated with the Code");
inline const QString PackLockedText = QStringLiteral(
    "The pieces in one pack of this item cannot be changed: it has sales or returns of loose "
    "pieces.");

} // namespace vireo::pharmacy
