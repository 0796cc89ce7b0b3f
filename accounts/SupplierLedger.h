#pragma once

#include "Decimal.h"
#include "Rights.h"
#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// The running account of each pharmacy supplier: postings of purchase cards, purchase returns
// and payment vouchers in SuppAcc, each row's balance after it, and the supplier's balance.
namespace vireo::accounts {

// Where a SuppAcc row came from (column Loc).
enum class PostingOrigin { Voucher = -1, VoucherLineAdded = 0, Purchase = 1, PurchaseReturn = 2 };

// A purchase card's or purchase return card's posting to its supplier's ledger.
struct CardPosting
{
    PostingOrigin origin = PostingOrigin::Purchase; // Purchase or PurchaseReturn only
    qint64 card = 0; // PurchM.Crd / PRetM.Crd (RefNo)
    qint64 supplier = 0; // SID
    QString supplierName; // for Details
    Decimal total; // the card total (BillTot), exact
    bool onCash = true; // "On Cash"; else "On Credit" (purchase) / "On Debit" (return)
    QDate date; // posting date for a new posting (today); an edited card keeps its Dat
    qint64 user = 0;
    QString computer;
    QString tag; // RNDT for a new posting
};

// What a posting left: the entry it holds and the supplier's balance after it.
struct PostingResult
{
    qint64 entry = 0;
    Decimal balance;
};

// A posting or voucher names a supplier that has no row (deleted meanwhile, or never there).
class UnknownSupplier : public std::runtime_error
{
public:
    explicit UnknownSupplier(qint64 supplier);
    qint64 supplier;
    QString text() const;
};

// The Medicine section, whose "Manage Supplier Accounts" right saves vouchers.
constexpr int SupplierLedgerSection = 7;

// A line of a voucher: one supplier paid or paying. Blank cells are empty optionals.
struct VoucherLine
{
    qint64 key = 0; // the sheet row's own key (TempSupp.LineKey)
    int number = 0; // line 1, 2, ... (TempSupp.SNO)
    std::optional<qint64> supplier;
    QString name;
    QString details;
    QDate date;
    std::optional<Decimal> previous; // "Prev.Bal"
    std::optional<Decimal> paid; // "Paid" (Credit)
    std::optional<Decimal> received; // "Received" (Debit)
    std::optional<Decimal> balance; // "Balance"
    std::optional<int> origin; // Loc
    bool operator==(const VoucherLine &) const = default;
};

// A stored voucher row as it was loaded: a save compares these with what is stored then.
struct StoredVoucherRow
{
    qint64 supplier = 0;
    qint64 serial = 0;
    int line = 0;
    QDate date;
    QString details;
    Decimal paid;
    Decimal received;
    QString computer;
    bool operator==(const StoredVoucherRow &) const = default;
};

// An entry read back for the voucher screen.
struct LoadedVoucher
{
    qint64 entry = 0;
    QDate date;
    QString tag;
    // False when the entry holds a purchase or return posting: shown, never saved as a voucher.
    bool isVoucher = true;
    QList<VoucherLine> lines; // numbered from 1, without sheet keys
    QList<StoredVoucherRow> stored;
    Decimal totalPaid;
    Decimal totalReceived;
};

// What "&Save" hands over: the complete lines of the sheet and, for a voucher loaded again,
// its entry and rows as loaded.
struct VoucherSave
{
    std::optional<qint64> loadedEntry;
    QList<StoredVoucherRow> loadedRows;
    QDate date;
    QString tag; // RNDT of a new voucher's rows; a loaded one keeps its rows' tags
    qint64 user = 0;
    QString computer;
    QList<VoucherLine> lines;
};

// A supplier as the search list shows it.
struct SupplierMatch
{
    qint64 id = 0;
    QString name;
    QString address;
    Decimal balance;
};

inline const QString DoubleCodeTitle = QStringLiteral("Double");
inline const QString DoubleCodeText = QStringLiteral("The Code is already entered.");
inline const QString AmountTitle = QStringLiteral("Amount");
inline const QString EnterAmountText = QStringLiteral("Enter Amount   please");
inline const QString NoRecordTitle = QStringLiteral("Record?");
inline const QString NoRecordText = QStringLiteral("Record does not exist");

class SupplierLedger
{
public:
    explicit SupplierLedger(Database &db);
    // With the rights of the user the commands run for (saving a voucher needs "Manage
    // Supplier Accounts").
    SupplierLedger(Database &db, const SectionRights &rights);

    // Read only: the supplier's balance as last recomputed (Supplier.Balance); 0 for an
    // unknown supplier. For "Prev.Bal", searches, "Prev Balance:".
    Decimal balance(qint64 supplier);
    // Locks the supplier rows (ascending SID, FOR UPDATE on PostgreSQL) in the caller's
    // transaction. Every save that posts locks its suppliers through this BEFORE it locks any
    // stock rows, so purchase saves and voucher saves never deadlock. Throws UnknownSupplier
    // for a SID with no row.
    void lockSuppliers(QList<qint64> suppliers);

    // Recomputes the supplier's ledger in the order Dat, Entry, SNO from the first row on or
    // after `from` (all rows when no date), writes each changed row's Balance and
    // Supplier.Balance, in the caller's transaction (or its own), supplier row locked.
    // Returns the final balance, exact.
    Decimal recompute(qint64 supplier, std::optional<QDate> from = {});
    // The supplier's last ledger serial plus one, or 1.
    qint64 nextSerial(qint64 supplier);

    // Posts a card inside the caller's transaction (which has locked the suppliers): finds the
    // posting by (RefNo = card, Loc = origin); none: inserts one with the next Entry of the
    // one SuppAcc entry series (unique (Entry, EntSNO), EntSNO 1, retried on conflict) and
    // the supplier's next SNO (unique (SID, SNO), retried); found: updates it in place keeping
    // Entry, SNO, RNDT and Dat, and when its supplier changed takes the new supplier's next
    // SNO and recomputes the old supplier too. Purchase: Credit = total on cash else 0,
    // Debit = total on credit else 0, Ret 0. Return: Credit = total on cash else 0, Ret =
    // total on debit else 0, Debit 0. Recomputes from the earlier of the old and new date.
    // Returns entry and the card supplier's new balance.
    PostingResult postCard(const CardPosting &posting);
    // The posting of a card, if any (for "previous ledger entry and serial").
    struct PostingKey
    {
        qint64 entry = 0;
        qint64 serial = 0;
        qint64 supplier = 0;
    };
    std::optional<PostingKey> findCardPosting(PostingOrigin origin, qint64 card);

    // The balance every row would have, and the supplier's, from a full recompute that writes
    // nothing: what the stored balances must equal.
    struct Check
    {
        QList<Decimal> rows; // in ledger order
        Decimal final;
    };
    Check fullRecompute(qint64 supplier);
    // The stored balances of the supplier's rows in ledger order.
    QList<Decimal> storedBalances(qint64 supplier);

    // ---- vouchers ----
    // Whether the user may save vouchers ("&Save" after "&Clear" and after loading one).
    bool maySaveVouchers() const;
    // Saves a voucher in one transaction and returns its entry. A new voucher takes its
    // entry (the one series with card postings) and each line its supplier's serial at save.
    // A loaded one is changed in place: lines kept by supplier keep their serial and tag,
    // removed lines are deleted, new lines added. Every supplier it touches is recomputed.
    // The workstation's sheet is emptied. Refuses (CommandRefused, nothing stored) without
    // the right, without a complete line, with a supplier on two lines, for an entry holding
    // a card posting, or when another workstation changed the loaded voucher meanwhile;
    // throws UnknownSupplier for a supplier with no row.
    qint64 saveVoucher(const VoucherSave &voucher);
    // The rows of an entry, in line order; none when the entry has no row.
    std::optional<LoadedVoucher> loadVoucher(qint64 entry);
    bool entryExists(qint64 entry);
    // The entry number a new voucher would get now (a preview: it is taken at save).
    qint64 nextEntry();
    // Suppliers (but 0) whose name begins with `text`, by name; balances as stored.
    QList<SupplierMatch> searchSuppliers(const QString &text, int limit = 200);
    std::optional<QString> supplierName(qint64 supplier);

private:
    qint64 insertPosting(const CardPosting &posting);
    qint64 saveNewVoucher(const VoucherSave &voucher, const QList<VoucherLine> &lines);
    void changeLoadedVoucher(const VoucherSave &voucher, const QList<VoucherLine> &lines);
    void insertVoucherLine(const VoucherSave &voucher, const VoucherLine &line, qint64 entry,
        int lineNumber, int origin, qint64 serial, const QString &tag);
    // The same with the supplier's next serial, retried when another save took it first.
    void addVoucherLine(const VoucherSave &voucher, const VoucherLine &line, qint64 entry,
        int lineNumber, int origin, const QString &tag);
    QList<StoredVoucherRow> storedVoucherRows(qint64 entry);
    Database &m_db;
    SectionRights m_rights;
};

// The lines a save takes: those with a supplier and a balance.
QList<VoucherLine> completeVoucherLines(const QList<VoucherLine> &lines);

// The workstation's voucher sheet (TempSupp rows of this computer and user) and the rules of
// typing a line. The sheet's lines are kept here and mirrored into their rows as they change.
class VoucherSheet
{
public:
    static constexpr int PreparedLines = 100;

    VoucherSheet(Database &db, const QString &computer, qint64 user);

    // Empties the workstation's rows and adds lines 1 to 100.
    void prepare();
    // Prepares the sheet and fills it with a loaded voucher's lines (more lines when it has
    // 100 or more).
    void fill(const QList<VoucherLine> &lines);
    const QList<VoucherLine> &lines() const { return m_lines; }
    const VoucherLine &line(int index) const { return m_lines.at(index); }
    int lineCount() const { return int(m_lines.size()); }
    // The rows stored for this workstation and user, in line order (what a restart finds).
    QList<VoucherLine> storedLines();

    enum class CodeOutcome { Blank, Unknown, Duplicate, Filled };
    // Enter in the supplier column with the code typed. A code other than the line's takes
    // the supplier's balance, "Cash Paid" and the voucher date; an unknown code, or one on
    // another line, leaves the line without a supplier.
    CodeOutcome enterSupplierCode(int index, const QString &code, const QDate &voucherDate);
    // Enter on a supplier of the search list.
    CodeOutcome pickSupplier(int index, qint64 supplier, const QDate &voucherDate);
    // Enter in another column: the line's "Prev.Bal" read again.
    void refreshPreviousBalance(int index);
    // Empties a line: a line removed from a voucher loaded again is deleted by its save.
    void removeLine(int index);
    void setDetails(int index, const QString &details);
    void setPaid(int index, std::optional<Decimal> paid);
    void setReceived(int index, std::optional<Decimal> received);

    struct ReceivedOutcome
    {
        bool refused = false; // "Enter Amount   please"
        int nextIndex = 0; // the line the cursor goes to
    };
    // Enter in "Received": refused when it is 0 and "Paid" is blank; otherwise a line is added
    // on the sheet's last line, and every line with a supplier is completed.
    ReceivedOutcome enterReceived(int index);
    // Blank details, balances and amounts of lines with a supplier filled; balances computed.
    void completeLines();
    Decimal totalPaid() const;
    // Deletes the workstation's rows (after a save).
    void clear();

private:
    bool onAnotherLine(int index, qint64 supplier) const;
    void store(int index);
    void insertLines(int from, int to);
    Database &m_db;
    QString m_computer;
    qint64 m_user;
    SupplierLedger m_ledger;
    QList<VoucherLine> m_lines;
};

// The Details of a card's posting.
QString cardPostingDetails(const CardPosting &posting);

} // namespace vireo::accounts
