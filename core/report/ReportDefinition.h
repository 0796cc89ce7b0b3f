#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

// A report as declared in its definition file: a page, bands of items, groups and related
// child reports. Positions and sizes are in millimetres from the band's top-left corner.
namespace vireo::report {

enum class ItemKind {
    Label,
    Field,
    Sum,
    Count,
    PageNumber,
    PageCount,
    Picture,
    Line,
    Box,
    Barcode
};
// The item types as definition files and layout dumps name them ("label", "barcode" ...).
QString itemKindName(ItemKind kind);
enum class SumScope { Report, Group, Page };

struct ReportItem
{
    ItemKind kind = ItemKind::Label;
    QString name; // labels and pictures can be set or hidden by name
    QString text; // label text
    QString column; // field, sum and barcode: the column by name ...
    int index = -1; // ... or by position (0-based)
    QString format; // "0", "0.00", "#,##0.00", a date format such as "dd/MM/yyyy"
    SumScope scope = SumScope::Report;
    int groupLevel = 0; // for group sums and counts: 0 is the outermost group
    QRectF rect; // mm
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    double fontSize = 9;
    bool bold = false;
    bool italic = false;
    double lineWidth = 0.3; // mm, lines and boxes
    bool canGrow = false; // text that needs more lines makes the band taller
    bool shrinkToFit = false; // text wraps inside its box, in a smaller font when it must
};

struct Band
{
    double height = 0; // mm; 0 means the band is absent
    QList<ReportItem> items;
    bool present() const { return height > 0 || !items.isEmpty(); }
};

struct Group
{
    QString column; // rows with the same value belong together
    Band header;
    Band footer;
    bool newPageAfter = false;
};

struct ChildReport;

struct PageSetup
{
    QString size = QStringLiteral("A4"); // A4, A5, Letter, Roll80, Roll58, Roll<mm>
    bool landscape = false;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10; // mm

    bool isRoll() const { return size.startsWith(QStringLiteral("Roll")); }
    // Page width and, for sheets, height in mm (a roll's height follows its content).
    double widthMm() const;
    double heightMm() const;
    // True for reports laid out on a full page (A4, Letter): they need a wide printer.
    bool needsWidePrinter() const;
};

struct ReportDefinition
{
    QString name;
    QString title;
    PageSetup page;
    Band reportHeader;
    Band pageHeader;
    QList<Group> groups; // outermost first
    Band detail;
    QList<std::shared_ptr<ChildReport>> children; // printed after each detail row
    Band reportFooter;
    Band pageFooter;

    // Reads a definition from its JSON text; throws std::runtime_error with the reason.
    static ReportDefinition fromJson(const QByteArray &json);
    // Reads reports/<name>.json from the program's resources, or a file path.
    static ReportDefinition load(const QString &nameOrPath);
};

// A related report: rows of the child data whose `childKey` equals the parent row's
// `parentKey`, with its own header, detail and footer bands (and children of its own).
struct ChildReport
{
    QString name;
    QString parentKey;
    QString childKey;
    Band header;
    Band detail;
    Band footer;
    QList<std::shared_ptr<ChildReport>> children;
};

} // namespace vireo::report
