#include "ReportText.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextLayout>

#include <cmath>
#include <stdexcept>

namespace vireo::report {

using namespace Qt::StringLiterals;

namespace {

// Heights are kept to a tenth of a millimetre, rounded up so that a text never lacks room.
double upToTenth(double mm)
{
    return std::ceil(mm * 10 - 1e-6) / 10;
}

QString linesOf(const QString &line, qsizetype count)
{
    QStringList lines;
    for (qsizetype i = 0; i < count; ++i)
        lines << line;
    return lines.join(u'\n');
}

} // namespace

QFont reportFont(double points, bool bold, bool italic, double dotsPerMm)
{
    QFont font(u"DejaVu Sans"_s);
    // Font sizes are points; the device's own resolution gives their pixels.
    font.setPixelSize(std::max(1, int(points * 25.4 / 72.0 * dotsPerMm)));
    font.setBold(bold);
    font.setItalic(italic);
    // Letters stay letters: no "fl" or "fi" ligature, so the text of a PDF reads, searches and
    // copies as it was written. Scripts that need shaping (Urdu, Arabic) are still shaped.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

int reportTextFlags(Qt::Alignment align)
{
    return int(align) | Qt::TextWordWrap;
}

TextBox::TextBox(
    double points, bool bold, bool italic, Qt::Alignment align, double widthMm, double heightMm)
    : m_flags(reportTextFlags(align))
    , m_widthMm(widthMm)
    , m_heightMm(heightMm)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw std::runtime_error("report text is measured with fonts: it needs a "
                                 "QGuiApplication");
    m_font = reportFont(points, bold, italic);
    // The box was drawn for as many whole lines as fit in it, at least one; what is left over
    // stays around the text when the box grows.
    qsizetype lines = 1;
    while (lines < 100 && textHeightMm(linesOf(u"X"_s, lines + 1)) <= heightMm)
        ++lines;
    m_roomMm = heightMm - textHeightMm(linesOf(u"X"_s, lines));
}

double TextBox::textHeightMm(const QString &text) const
{
    const QFontMetricsF metrics(m_font);
    const QRectF box(0, 0, m_widthMm * TextDotsPerMm, 1e6);
    return metrics.boundingRect(box, m_flags, text).height() / TextDotsPerMm;
}

double TextBox::neededHeightMm(const QString &text) const
{
    if (text.isEmpty())
        return m_heightMm;
    const double needed = textHeightMm(text) + m_roomMm;
    return needed <= m_heightMm + 1e-6 ? m_heightMm : std::max(m_heightMm, upToTenth(needed));
}

QStringList TextBox::lines(const QString &text) const
{
    // Broken as QPainter::drawText breaks a text with Qt::TextWordWrap: hard line ends first,
    // then at word boundaries within the box's width.
    QString shown = text;
    shown.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(shown, m_font);
    QTextOption option(Qt::Alignment(m_flags) & (Qt::AlignHorizontal_Mask));
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(m_widthMm * TextDotsPerMm);
        QString part = shown.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && (part.back().isSpace() || part.back() == QChar::LineSeparator))
            part.chop(1);
        lines << part;
    }
    layout.endLayout();
    return lines;
}

qsizetype TextBox::linesFitting(const QStringList &lines, double heightMm) const
{
    qsizetype count = 1;
    while (count < lines.size() &&
        upToTenth(textHeightMm(lines.mid(0, count + 1).join(u'\n')) + m_roomMm) <= heightMm + 1e-6)
        ++count;
    return count;
}

} // namespace vireo::report
