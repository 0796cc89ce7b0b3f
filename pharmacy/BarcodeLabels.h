#pragma once

#include "Decimal.h"
#include "Rights.h"
#include "db/Database.h"
#include "report/ReportLayout.h"

#include <QCoreApplication>

// Item labels with a Code 39 bar code: the label screen's choices (kept in the option rows),
// its item search, the captions, the placement of up to three items' copies on rows of one to
// four labels, and the print run. A print lays its labels out in this workstation's rows of
// `General`, in one transaction, and prints them from there.
namespace vireo::pharmacy {

enum class LabelLayout { FullPageLarge = 1, FullPageSmall = 2, Thermal = 3 };

struct LabelOptions
{
    bool printName = false; // "Print Hospital Name"
    bool printCode = false; // "Print Product Code"
    bool printRetail = false; // "Print Retail Price"
    bool byCode = false; // "Code" (else "Name")
    LabelLayout layout = LabelLayout::FullPageLarge;
    int columns = 2; // thermal labels across: 1, 2 or 3
};

// A label slot as typed: the item code and the copies.
struct LabelSlot
{
    QString code;
    QString copies;
};

struct ItemMatch
{
    QString code;
    QString name;
    Decimal retail;
    qint64 company = 0;
    QString companyName;
};

// One label as it is placed: the bar-code text ("*" + code + "*") and the caption.
struct Label
{
    QString barcode;
    QString caption;
    bool operator==(const Label &) const = default;
};

// The labels of one slot.
struct SlotLabels
{
    Label label;
    int copies = 0;
};

struct LabelPrint
{
    QString report;
    report::ReportData data;
    report::ReportContext context;
};

class BarcodeLabels
{
    Q_DECLARE_TR_FUNCTIONS(BarcodeLabels)

public:
    // Narrow bars thinner than this do not scan back reliably from a 203 dpi label printer.
    static constexpr double MinimumBarMm = 0.30;
    static constexpr int MaximumCopies = 999;
    static constexpr int MaximumCodeLength = 20;

    explicit BarcodeLabels(Database &db, const QString &computerName);

    // Each choice read on its own: one that cannot be read stays unticked, or keeps the
    // initial layout ("1. Full Page large fonts", two thermal columns).
    LabelOptions loadOptions();
    void storePrintName(bool on);
    void storePrintCode(bool on);
    void storePrintRetail(bool on);
    void storeByCode(bool byCode);
    void storeLayout(LabelLayout layout);
    void storeColumns(int columns);

    // The name line: settings row 2 Valu1 in capitals, or `clinicName` when that is blank.
    QString storedName(const QString &clinicName);
    // Stores the trimmed text; a blank text keeps the stored name.
    void storeName(const QString &text);

    // Items whose code is the text or whose name starts with it, by name; items of company 0
    // ("General") included.
    QList<ItemMatch> search(const QString &text);
    // The slot's caption preview: the code, with "  Rs. " and the retail price when it is
    // above 0; empty for a blank code.
    QString captionPreview(const QString &code);

    static QString caption(
        const LabelOptions &options, const QString &code, const QString &name, Decimal retail);
    static QString reportName(const LabelOptions &options);
    static int labelsPerRow(const LabelOptions &options);
    // The report's cells, label by label (bar code, caption), as `General` names them.
    static QStringList cells(const LabelOptions &options);
    // Rows of labels: each slot starts a new row; a row holds up to `perRow` labels, left to
    // right; a slot's copies fill rows in turn; empty positions are empty labels.
    static QList<QList<Label>> place(const QList<SlotLabels> &labelSlots, int perRow);
    // The width of the layout's bar code in mm, and the longest code it prints with narrow
    // bars of at least MinimumBarMm.
    static double barcodeWidthMm(const LabelOptions &options);
    static int longestCode(const LabelOptions &options);

    // Checks every slot (the item, its code as a bar code, the copies), then clears and fills
    // this workstation's rows of `General` in one transaction and reads them back as the
    // report's rows. A slot that fails a check refuses the whole print with its number.
    LabelPrint print(
        const QList<LabelSlot> &labelSlots, const QString &nameText, const LabelOptions &options);

private:
    bool readSwitch(int row, bool fallback);

    Database &m_db;
    QString m_computerName;
};

inline const QString LabelsTitle = QStringLiteral("Bar Code Printing");

} // namespace vireo::pharmacy
