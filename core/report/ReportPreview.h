#pragma once

#include "ReportLayout.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;

namespace vireo::report {

// A report's preview window: one page at a time, painted by the same code and the same text
// layout as the printer and the PDF file, with zoom, fit width, fit page and paging
// (Ctrl++, Ctrl+-, PgUp, PgDn), "Print" and "Save as PDF".
class ReportPreview : public QDialog
{
    Q_OBJECT

public:
    ReportPreview(const ReportLayout &layout, const QString &printerName, QWidget *parent);

    const ReportLayout &layout() const { return m_layout; }
    int currentPage() const { return m_page; } // 0-based
    int pageCount() const { return int(m_layout.pages.size()); }
    // Screen pixels per millimetre of the page.
    double dotsPerMm() const { return m_dotsPerMm; }
    // The page as it is shown.
    QImage shownPage() const { return m_shown; }

    // Shows the page at `dotsPerMm` screen pixels per millimetre, fitted no longer.
    void setDotsPerMm(double dotsPerMm);
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void fitPage();
    void nextPage();
    void previousPage();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Fit { None, Width, Page };
    QPushButton *command(const QString &name, const QString &caption);
    void applyFit();
    void setScale(double dotsPerMm);
    void showPage(int page);
    void render();

    ReportLayout m_layout;
    QString m_printerName;
    QScrollArea *m_scroll;
    QLabel *m_view;
    QLabel *m_pageLabel;
    QImage m_shown;
    Fit m_fit = Fit::Width;
    double m_dotsPerMm = 96 / 25.4;
    int m_page = 0;
};

} // namespace vireo::report
