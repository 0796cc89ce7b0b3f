#pragma once

#include "ReportData.h"
#include "ReportDefinition.h"

#include <QHash>
#include <QImage>
#include <QSet>

namespace vireo::report {

// What a screen gives a report besides its rows: texts for named labels, hidden items and
// pictures by name (the clinic's logo as "image1").
struct ReportContext
{
    QHash<QString, QString> labelTexts;
    QSet<QString> hidden;
    QHash<QString, QImage> pictures;
};

// One item placed on a page, in millimetres from the page's top-left corner.
struct LaidItem
{
    ItemKind kind = ItemKind::Label;
    QString name;
    QRectF rect;
    QString text; // the text shown, or a barcode's data
    Qt::Alignment align = Qt::AlignLeft;
    double fontSize = 9;
    bool bold = false;
    bool italic = false;
    double lineWidth = 0.3;
    bool shrinkToFit = false; // wrapped in its box at `fontSize`, made smaller to fit it
    QImage picture;
};

struct LaidPage
{
    QList<LaidItem> items;
};

// A report laid out once; the same pages paint to a printer, a PDF file or the preview.
struct ReportLayout
{
    QString name;
    QString title;
    PageSetup page;
    double pageHeightMm = 0; // a roll's height is its content's
    QList<LaidPage> pages;

    // The laid-out items as plain text lines, for golden-file tests.
    QString dump() const;
};

ReportLayout layoutReport(
    const ReportDefinition &definition, const ReportData &data, const ReportContext &context = {});

// A value shown with a report format: "0", "0.00", "#,##0.00" for numbers (exact), date
// formats such as "dd/MM/yyyy" for dates; empty format shows the value as it is.
QString formatValue(const QVariant &value, const QString &format);

} // namespace vireo::report
