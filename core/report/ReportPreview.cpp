/*
 * Shows one page of a report as an image in a scroll area and redraws it whenever the page or the
 * scale changes. Zooming, fitting and resizing all end in setScale, which limits the scale and
 * calls render, while paging goes through showPage. A chosen fit stays in force and is
 * recalculated on each resize until a zoom or an explicit scale clears it. Print and PDF output
 * start from the stored layout, not from the image on screen, so the zoom does not affect them.
 */
#include "ReportPreview.h"

#include "ReportPainter.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vireo::report {

using namespace Qt::StringLiterals;

namespace {

// Zooming in and out are inverse steps unless a limit cuts one short: 4 goes to 5 and back to 4,
// but 10 stops at 12 and then returns to 9.6.
constexpr double kZoomStep = 1.25;
constexpr double kSmallest = 0.5; // pixels per millimetre
// About 300 dots an inch: an A4 page is then some 36 MB as one image. Closer zooms would
// take hundreds of megabytes on a counter's computer and show nothing more.
constexpr double kLargest = 12.0;

} // namespace

ReportPreview::ReportPreview(
    const ReportLayout &layout, const QString &printerName, QWidget *parent)
    : QDialog(parent)
    , m_layout(layout)
    , m_printerName(printerName)
    , m_scroll(new QScrollArea(this))
    , m_view(new QLabel(m_scroll))
    , m_pageLabel(new QLabel(this))
{
    setObjectName(u"ReportPreview"_s);
    setWindowTitle(layout.title);
    m_view->setObjectName(u"imgPage"_s);
    m_view->setAlignment(Qt::AlignCenter);
    m_scroll->setWidget(m_view);
    // Lets the label fill the viewport when the page is smaller, so that its centred alignment
    // takes effect.
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_pageLabel->setObjectName(u"lblPage"_s);

    QPushButton *print = command(u"cmdPrint"_s, tr("Print"));
    print->setEnabled(!printerName.isEmpty());
    connect(
        print, &QPushButton::clicked, this, [this] { printReport(m_layout, m_printerName, 1); });
    QPushButton *pdf = command(u"cmdSavePdf"_s, tr("Save as PDF"));
    connect(pdf, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(
            this, tr("Save as PDF"), m_layout.name + u".pdf"_s, u"PDF (*.pdf)"_s);
        // A cancelled file dialog returns an empty path, and nothing is written.
        if (!path.isEmpty())
            writePdf(m_layout, path);
    });
    QPushButton *zoomOutButton = command(u"cmdZoomOut"_s, tr("Zoom Out"));
    QPushButton *zoomInButton = command(u"cmdZoomIn"_s, tr("Zoom In"));
    QPushButton *width = command(u"cmdFitWidth"_s, tr("Fit Width"));
    QPushButton *whole = command(u"cmdFitPage"_s, tr("Fit Page"));
    QPushButton *previous = command(u"cmdPreviousPage"_s, tr("Previous Page"));
    QPushButton *next = command(u"cmdNextPage"_s, tr("Next Page"));
    QPushButton *close = command(u"cmdClose"_s, tr("Close"));
    connect(zoomInButton, &QPushButton::clicked, this, &ReportPreview::zoomIn);
    connect(zoomOutButton, &QPushButton::clicked, this, &ReportPreview::zoomOut);
    connect(width, &QPushButton::clicked, this, &ReportPreview::fitWidth);
    connect(whole, &QPushButton::clicked, this, &ReportPreview::fitPage);
    connect(previous, &QPushButton::clicked, this, &ReportPreview::previousPage);
    connect(next, &QPushButton::clicked, this, &ReportPreview::nextPage);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    // The keys every preview answers, wherever the focus is in the window.
    const QList<std::pair<QList<QKeySequence>, void (ReportPreview::*)()>> keys {
        {{QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)}, &ReportPreview::zoomIn},
        {{QKeySequence::ZoomOut}, &ReportPreview::zoomOut},
        {{QKeySequence(Qt::Key_PageDown)}, &ReportPreview::nextPage},
        {{QKeySequence(Qt::Key_PageUp)}, &ReportPreview::previousPage},
    };
    for (const auto &[sequences, slot] : keys) {
        auto *action = new QAction(this);
        action->setShortcuts(sequences);
        connect(action, &QAction::triggered, this, slot);
        // The shortcuts work only once the action belongs to a widget, here the dialog itself.
        addAction(action);
    }

    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {print, pdf, zoomOutButton, zoomInButton, width, whole, previous})
        buttons->addWidget(button);
    buttons->addWidget(m_pageLabel);
    buttons->addWidget(next);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *box = new QVBoxLayout(this);
    box->addLayout(buttons);
    box->addWidget(m_scroll, 1);
    resize(900, 1000);
    // Drawn first at the default scale; the resize event that comes with showing the window then
    // fits it to the width, the initial fit. A report without pages leaves the page label empty.
    showPage(0);
}

// Creates a button owned by the dialog. Auto-default is switched off because a dialog would
// otherwise let Enter press one of its buttons, and Tab-only focus keeps a mouse click from moving
// the focus to the button.
QPushButton *ReportPreview::command(const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

void ReportPreview::setDotsPerMm(double dotsPerMm)
{
    // Without clearing the fit, the next resize would overwrite the scale set here.
    m_fit = Fit::None;
    setScale(dotsPerMm);
}

void ReportPreview::zoomIn()
{
    m_fit = Fit::None;
    setScale(m_dotsPerMm * kZoomStep);
}

void ReportPreview::zoomOut()
{
    m_fit = Fit::None;
    setScale(m_dotsPerMm / kZoomStep);
}

void ReportPreview::fitWidth()
{
    // Stored before applyFit, which reads it now and again on every later resize.
    m_fit = Fit::Width;
    applyFit();
}

void ReportPreview::fitPage()
{
    m_fit = Fit::Page;
    applyFit();
}

void ReportPreview::nextPage()
{
    showPage(m_page + 1);
}

void ReportPreview::previousPage()
{
    showPage(m_page - 1);
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    applyFit();
}

// Recalculates the scale from the window's size; does nothing once the user has chosen a scale.
// The viewport's maximum size is used because it does not depend on whether scroll bars are
// showing, so a bar appearing or vanishing cannot change the result.
void ReportPreview::applyFit()
{
    if (m_fit == Fit::None)
        return;
    // The room inside the scroll area, less its scroll bar and a small margin.
    const QSize room = m_scroll->maximumViewportSize() -
        QSize(m_scroll->verticalScrollBar()->sizeHint().width() + 8, 8);
    // With 840 x 940 pixels of room, an A4 page gives 840 / 210 = 4 for the width and 940 / 297 =
    // 3.16 for the height. Fit Width takes 4 and may scroll down; Fit Page takes the smaller,
    // 3.16.
    const double width = room.width() / m_layout.page.widthMm();
    const double height = room.height() / std::max(m_layout.pageHeightMm, 10.0);
    setScale(m_fit == Fit::Width ? width : std::min(width, height));
}

void ReportPreview::setScale(double dotsPerMm)
{
    // The limits hold for fits too: a window too small to leave any room gives a zero or negative
    // scale, which becomes 0.5.
    m_dotsPerMm = std::clamp(dotsPerMm, kSmallest, kLargest);
    render();
}

void ReportPreview::showPage(int page)
{
    // Keeps m_page valid: paging past either end leaves the current page and its scroll position
    // alone.
    if (page < 0 || page >= pageCount())
        return;
    m_page = page;
    m_pageLabel->setText(tr("Page %1 of %2").arg(page + 1).arg(pageCount()));
    render();
    // A new page starts at its top; the sideways position is kept. Zooming calls render directly
    // and so does not jump to the top.
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::render()
{
    // The same 10 mm minimum as in applyFit and the printed page size, so the fit matches the
    // image: A4 at 4 pixels per millimetre is 840 x 1188.
    const QSize size(qRound(m_layout.page.widthMm() * m_dotsPerMm),
        qRound(std::max(m_layout.pageHeightMm, 10.0) * m_dotsPerMm));
    m_shown = QImage(size, QImage::Format_RGB32);
    // A new image holds undefined pixels and paintPage draws no background, so the paper has to be
    // filled in first.
    m_shown.fill(Qt::white);
    // Painted straight onto the image, as onto the PDF writer: the text is laid out once, in
    // the same way, right-to-left runs included.
    QPainter painter(&m_shown);
    paintPage(painter, m_layout, m_page, m_dotsPerMm);
    // Painting must be finished before the image is converted for display.
    painter.end();
    m_view->setPixmap(QPixmap::fromImage(m_shown));
}

} // namespace vireo::report
