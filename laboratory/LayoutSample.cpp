/*
 * Builds a sample report from fixed data for a given test kind and draws its first page as an
 * image. sampleOf supplies the rows, report() splits them into group rows with related parameter
 * rows and passes them with the header texts to buildReport, and picture() scales the resulting
 * layout to the wanted pixel width. Nothing is read from the database and no state is kept between
 * calls.
 */
#include "LayoutSample.h"

#include "report/ReportLauncher.h"
#include "report/ReportPainter.h"

#include <QPainter>

namespace vireo {

using namespace Qt::StringLiterals;
using report::ReportData;

namespace {

struct SampleRow
{
    QString group; // a heading of the test (A, B) or a report heading (C, D)
    QString parameter;
    QString result;
    QString unit;
    QString range;
};

struct Sample
{
    QString report;
    QString reportHeading;
    // The first name goes into each group row as TName; the whole list, in upper case, becomes the
    // requested tests of the header.
    QStringList tests;
    // Rows of one group must be adjacent, because report() compares a row's group with the last
    // one opened and nothing earlier.
    QList<SampleRow> rows;
};

Sample sampleOf(TestKind kind)
{
    switch (kind) {
    case TestKind::A:
        return {u"rptSingle"_s, u"Haematology"_s, {u"Complete Blood Count"_s},
            {{u"Red Cells"_s, u"Haemoglobin"_s, u"13.5"_s, u"g/dl"_s, u"12 - 16"_s},
                {u"Red Cells"_s, u"RBC"_s, u"4.8"_s, u"million/ul"_s, u"4.5 - 5.5"_s},
                {u"Red Cells"_s, u"Haematocrit"_s, u"41"_s, u"%"_s, u"36 - 46"_s},
                {u"White Cells"_s, u"WBC"_s, u"7500"_s, u"/ul"_s, u"4000 - 11000"_s},
                {u"White Cells"_s, u"Neutrophils"_s, u"62"_s, u"%"_s, u"40 - 75"_s},
                {u"White Cells"_s, u"Lymphocytes"_s, u"30"_s, u"%"_s, u"20 - 45"_s},
                {u"Platelets"_s, u"Platelet Count"_s, u"250000"_s, u"/ul"_s,
                    u"150000 - 400000"_s}}};
    case TestKind::B:
        return {u"rptMulti"_s, u"Chemistry"_s, {u"Liver Function Tests"_s, u"Lipid Profile"_s},
            {{u"Liver"_s, u"ALT"_s, u"32"_s, u"U/L"_s, u"0 - 41"_s},
                {u"Liver"_s, u"AST"_s, u"28"_s, u"U/L"_s, u"0 - 40"_s},
                {u"Liver"_s, u"Bilirubin"_s, u"0.8"_s, u"mg/dl"_s, u"0.1 - 1.2"_s},
                {u"Lipids"_s, u"Cholesterol"_s, u"180"_s, u"mg/dl"_s, u"below 200"_s},
                {u"Lipids"_s, u"Triglycerides"_s, u"140"_s, u"mg/dl"_s, u"below 150"_s}}};
    case TestKind::C:
        return {u"rptTestM"_s, u"Chemistry"_s, {u"Glucose"_s, u"Urea"_s, u"Creatinine"_s},
            {{u"Chemistry"_s, u"Glucose"_s, u"95"_s, u"mg/dl"_s, u"70 - 140"_s},
                {u"Chemistry"_s, u"Urea"_s, u"28"_s, u"mg/dl"_s, u"15 - 45"_s},
                {u"Chemistry"_s, u"Creatinine"_s, u"0.9"_s, u"mg/dl"_s, u"0.6 - 1.2"_s}}};
    case TestKind::D:
        // The group name changes between the two rows, so this sample gets two group rows, while
        // kind C keeps its three tests under one.
        return {u"rptTestMLR"_s, u"Serology"_s, {u"Widal"_s, u"Urine Culture"_s},
            {{u"Serology"_s, u"Widal"_s, u"S. typhi O 1:40, S. typhi H 1:80"_s, {},
                 u"Titre below 1:80"_s},
                {u"Microbiology"_s, u"Urine Culture"_s,
                    u"No growth after 48 hours of incubation at 37 degrees."_s, {},
                    u"No growth"_s}}};
    }
    // Reached for a value outside the four kinds: the report name and the row list are then empty.
    return {};
}

} // namespace

report::ReportLayout LayoutSample::report(TestKind kind)
{
    const Sample sample = sampleOf(kind);
    // One parent row per group, its parameters as the related rows; the same key serves
    // every kind's relation.
    ReportData groups;
    // Cells are matched to columns by position: the appends below must keep this order, and
    // value(2) in the loop reads Heading.
    groups.columns = {u"RelKey"_s, u"HID"_s, u"Heading"_s, u"HeadName"_s, u"TName"_s};
    ReportData parameters;
    parameters.columns = {u"RelKey"_s, u"HID"_s, u"Des"_s, u"Result"_s, u"Unit"_s, u"Range"_s};
    for (const SampleRow &row : sample.rows) {
        // Kind A opens a group at its first, fourth and seventh rows (Red Cells, White Cells,
        // Platelets), giving the keys 1, 2 and 3.
        if (groups.rows.isEmpty() || groups.rows.last().value(2).toString() != row.group) {
            const int key = int(groups.rows.size()) + 1;
            groups.rows.append({key, key, row.group, row.group, sample.tests.value(0)});
        }
        // The check above has made sure that a last group exists, and it is the one this row
        // belongs to.
        const QVariant key = groups.rows.last().value(0);
        parameters.rows.append({key, key, row.parameter, row.result, row.unit, row.range});
    }
    groups.addChild(u"L2"_s, parameters);

    QStringList requested;
    for (const QString &test : sample.tests)
        requested << test.toUpper();
    report::ReportContext context;
    const QList<std::pair<QString, QString>> header {{u"lblLabNo"_s, u"1"_s},
        {u"lblPatientName"_s, u"SAMPLE PATIENT"_s}, {u"lblReferredBy"_s, u"DR CONSULTANT"_s},
        {u"lblRegDate"_s, u"01-Jan-2026  09:30:00"_s},
        {u"lblRepDate"_s, u"01-Jan-2026  11:45:00"_s}, {u"lblAge"_s, u"34"_s},
        {u"lblGender"_s, u"Female"_s}, {u"lblReqTests"_s, requested.join(u", "_s)},
        {u"lblMRNo"_s, u"2601-00001"_s}, {u"Barcode"_s, u"*2601-00001*"_s},
        {u"lblReportHeading"_s, sample.reportHeading}, {u"lblRemarks"_s, u"..."_s}};
    for (const auto &[label, text] : header)
        context.labelTexts.insert(label, text);
    return report::buildReport(sample.report, groups, false, false, context);
}

QImage LayoutSample::picture(TestKind kind, int width)
{
    const report::ReportLayout layout = report(kind);
    // One scale serves both directions, so the page keeps its proportions: at 420 pixels for a
    // page 210 mm wide it is 2 dots per mm, and a height of 297 mm becomes 594 pixels.
    const double dotsPerMm = width / layout.page.widthMm();
    QImage image(width, qRound(layout.pageHeightMm * dotsPerMm), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so whatever the report leaves unpainted needs this
    // background.
    image.fill(Qt::white);
    QPainter painter(&image);
    report::paintPage(painter, layout, 0, dotsPerMm);
    return image;
}

} // namespace vireo
