#pragma once

#include <QFont>
#include <QStringList>

namespace vireo::report {

// Report text is laid out at one resolution, the PDF's: the layout measures a wrapped text
// there and the painter draws it there, scaled to its device. A text therefore breaks into the
// same lines in the layout's dump, in the PDF, on paper and in the preview at every zoom.
inline constexpr double TextDotsPerMm = 300 / 25.4;

// The font of a report text of `points` size, for a device of `dotsPerMm`.
QFont reportFont(double points, bool bold, bool italic, double dotsPerMm = TextDotsPerMm);
// The flags the painter draws a text with in its box.
int reportTextFlags(Qt::Alignment align);

// A box of report text, as wide and as high as its definition says, and the way a text wraps
// in it. Needs a QGuiApplication (fonts); throws std::runtime_error without one.
class TextBox
{
public:
    TextBox(double points, bool bold, bool italic, Qt::Alignment align, double widthMm,
        double heightMm);

    // The height the box needs for `text`: its own while the text fits in it, otherwise taller
    // by the lines that do not fit, with the room around the text that the box was drawn with.
    double neededHeightMm(const QString &text) const;
    // The lines `text` breaks into in this box, as the painter breaks them (without the
    // blanks at the breaks).
    QStringList lines(const QString &text) const;
    // How many of `lines`, from the first, fit in a box `heightMm` high (at least one).
    qsizetype linesFitting(const QStringList &lines, double heightMm) const;

private:
    double textHeightMm(const QString &text) const;

    QFont m_font;
    int m_flags = 0;
    double m_widthMm = 0;
    double m_heightMm = 0;
    double m_roomMm = 0; // the box's height less the whole lines it was drawn for
};

} // namespace vireo::report
