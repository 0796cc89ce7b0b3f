#include "ReportLayout.h"

#include "Decimal.h"
#include "ReportText.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <vector>

namespace vireo::report {

using namespace Qt::StringLiterals;

namespace {

bool isNumberFormat(const QString &format)
{
    return !format.isEmpty() && format.front() != u'd' && format.front() != u'M' &&
        format.front() != u'y' && format.front() != u'h' && format.front() != u'H' &&
        (format.contains(u'0') || format.contains(u'#'));
}

QString withThousands(const QString &number)
{
    const bool negative = number.startsWith(u'-');
    QString digits = negative ? number.mid(1) : number;
    const qsizetype point = digits.indexOf(u'.');
    QString whole = point < 0 ? digits : digits.left(point);
    const QString rest = point < 0 ? QString() : digits.mid(point);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, u',');
    return (negative ? u"-"_s : QString()) + whole + rest;
}

// Whether a date format shows the date alone (no time of day, no zone, no quoted text): such a
// value is formatted as a calendar date, without turning it into a moment of local time first,
// which asks the system for the time zone each time (a ledger of 12,000 rows has as many dates).
bool showsDateOnly(const QString &format)
{
    static const QString timeLetters = u"hHmszaAt'"_s;
    return std::none_of(
        format.begin(), format.end(), [](QChar c) { return timeLetters.contains(c); });
}

// The rows a sum or a count adds up: a range of row positions of one data set.
struct Scope
{
    const ReportData *data = nullptr;
    QList<int> rows; // the rows of this data set in print order
    int current = -1; // position in `rows` of the row being printed
};

class Layouter
{
public:
    Layouter(
        const ReportDefinition &definition, const ReportData &data, const ReportContext &context)
        : m_def(definition)
        , m_data(data)
        , m_context(context)
    {
        m_layout.name = definition.name;
        m_layout.title = definition.title;
        m_layout.page = definition.page;
        m_limit = definition.page.isRoll() ? std::numeric_limits<double>::max()
                                           : definition.page.heightMm() -
                definition.page.marginBottom - definition.pageFooter.height;
    }

    ReportLayout run()
    {
        Scope all {&m_data, {}, -1};
        for (int r = 0; r < m_data.rows.size(); ++r)
            all.rows << r;
        m_groupStart.fill(0, m_def.groups.size());
        newPage(true);
        for (int i = 0; i < all.rows.size(); ++i) {
            all.current = i;
            const int firstChanged = firstChangedGroup(i);
            if (i > 0 && firstChanged >= 0) {
                Scope previous = all;
                previous.current = i - 1;
                closeGroups(firstChanged, previous);
            }
            if (i == 0 || firstChanged >= 0)
                openGroups(i == 0 ? 0 : firstChanged, all);
            place(m_def.detail, all);
            placeChildren(m_def.children, m_data, all);
        }
        if (!all.rows.isEmpty()) {
            all.current = int(all.rows.size()) - 1;
            closeGroups(0, all);
        }
        place(m_def.reportFooter, all);
        finishPage(all);
        resolvePageCounts();
        if (m_def.page.isRoll())
            m_layout.pageHeightMm = m_y + m_def.page.marginBottom;
        else
            m_layout.pageHeightMm = m_def.page.heightMm();
        return m_layout;
    }

private:
    int firstChangedGroup(int row) const
    {
        if (row == 0)
            return -1;
        for (int level = 0; level < m_def.groups.size(); ++level) {
            const int c = m_data.columnIndex(m_def.groups[level].column);
            if (m_data.value(row, c) != m_data.value(row - 1, c))
                return level;
        }
        return -1;
    }

    void openGroups(int fromLevel, const Scope &scope)
    {
        for (int level = fromLevel; level < m_def.groups.size(); ++level) {
            m_groupStart[level] = scope.current;
            place(m_def.groups[level].header, scope);
        }
    }

    void closeGroups(int downToLevel, const Scope &scope)
    {
        for (int level = int(m_def.groups.size()) - 1; level >= downToLevel; --level) {
            place(m_def.groups[level].footer, scope);
            if (m_def.groups[level].newPageAfter && !m_def.page.isRoll())
                m_breakPending = true;
        }
    }

    void placeChildren(const QList<std::shared_ptr<ChildReport>> &children,
        const ReportData &parent, const Scope &parentScope)
    {
        for (const auto &child : children) {
            const auto data = parent.children.value(child->name);
            if (!data)
                continue;
            const int parentKey = parent.columnIndex(child->parentKey);
            const int childKey = data->columnIndex(child->childKey);
            const QVariant key =
                parent.value(parentScope.rows.value(parentScope.current), parentKey);
            Scope scope {data.get(), {}, -1};
            for (int r = 0; r < data->rows.size(); ++r) {
                if (data->value(r, childKey) == key)
                    scope.rows << r;
            }
            if (scope.rows.isEmpty())
                continue;
            scope.current = 0;
            place(child->header, scope);
            for (int i = 0; i < scope.rows.size(); ++i) {
                scope.current = i;
                place(child->detail, scope);
                placeChildren(child->children, *data, scope);
            }
            place(child->footer, scope);
        }
    }

    void newPage(bool first)
    {
        m_layout.pages.append(LaidPage());
        m_y = m_def.page.marginTop;
        m_pageStart = m_rowsPlaced;
        if (first)
            place(m_def.reportHeader, Scope {&m_data, {}, -1}, false);
        m_reportHeaderHeight = m_y - m_def.page.marginTop;
        place(m_def.pageHeader, Scope {&m_data, {}, -1}, false);
        m_bodyTop = m_y;
    }

    void finishPage(const Scope &scope)
    {
        if (!m_def.pageFooter.present())
            return;
        if (!m_def.page.isRoll())
            m_y = m_def.page.heightMm() - m_def.page.marginBottom - m_def.pageFooter.height;
        // The page footer keeps its height: the pages are laid out to end above it.
        put(fill(m_def.pageFooter, scope, false));
    }

    // A band as it prints for the row being printed: its items, placed from the band's top, and
    // its height. A text that shrinks to fit takes the largest size, down to the smallest, at
    // which it fits its box. A text item that may grow and needs more lines than its box holds
    // (a shrinking one: even at the smallest size) gets a taller box; the items lying wholly
    // below it, in the columns it spans, move down by as much, and so do the items below
    // those. The band grows by as much as its lowest item moved down. Items beside a grown
    // text keep their places.
    struct Growing
    {
        qsizetype item; // in `Filled::items`
        TextBox box;
    };
    struct Filled
    {
        QList<LaidItem> items;
        QList<QRectF> designed; // each item's box as the band's definition places it
        std::vector<Growing> growing;
        double bandHeight = 0; // as defined
        double height = 0;
    };
    // The lines of a grown text still to print, on the pages after its band's.
    struct Rest
    {
        LaidItem item;
        TextBox box;
        QStringList lines;
    };

    // The size a text that shrinks to fit goes down to, no further.
    static constexpr double SmallestPoints = 5.0;
    static constexpr double Tolerance = 1e-6;

    Filled fill(const Band &band, const Scope &scope, bool mayGrow)
    {
        Filled filled;
        filled.bandHeight = band.height;
        for (const ReportItem &item : band.items) {
            if (!item.name.isEmpty() && m_context.hidden.contains(item.name))
                continue;
            LaidItem laid;
            laid.kind = item.kind;
            laid.name = item.name;
            laid.rect = item.rect.translated(m_def.page.marginLeft, 0);
            laid.align = item.align;
            laid.fontSize = item.fontSize;
            laid.bold = item.bold;
            laid.italic = item.italic;
            laid.lineWidth = item.lineWidth;
            laid.shrinkToFit = item.shrinkToFit && isText(item.kind);
            laid.text = textOf(item, scope);
            if (item.kind == ItemKind::Picture) {
                laid.picture = m_context.pictures.value(item.name);
                if (laid.picture.isNull())
                    continue;
            }
            if (isText(item.kind) && !laid.text.isEmpty() &&
                (laid.shrinkToFit || (mayGrow && item.canGrow))) {
                TextBox box = fitted(item, laid);
                const double needed = box.neededHeightMm(laid.text);
                if (needed > item.rect.height() + Tolerance) {
                    if (mayGrow && item.canGrow) {
                        laid.rect.setHeight(needed);
                        filled.growing.push_back({filled.items.size(), box});
                    } else {
                        cutToHeight(laid, box, item.rect.height());
                    }
                }
            }
            filled.items.append(laid);
            filled.designed.append(laid.rect);
            filled.designed.last().setHeight(item.rect.height());
        }
        arrange(filled);
        return filled;
    }

    // The box a text is measured in: for a text that shrinks to fit, at the largest size, in
    // half points from its own down to the smallest, at which it fits; that size is the item's.
    static TextBox fitted(const ReportItem &item, LaidItem &laid)
    {
        const auto boxAt = [&item](double points) {
            return TextBox(
                points, item.bold, item.italic, item.align, item.rect.width(), item.rect.height());
        };
        double points = item.fontSize;
        TextBox box = boxAt(points);
        while (laid.shrinkToFit && points > SmallestPoints &&
            box.neededHeightMm(laid.text) > item.rect.height() + Tolerance) {
            points = std::max(SmallestPoints, points - 0.5);
            box = boxAt(points);
        }
        laid.fontSize = points;
        return box;
    }

    // A text that cannot have all the room it needs: the lines that fit in `heightMm`, the
    // last one ending in "…" so that the paper shows that more was there. The item's text is
    // what prints, so the PDF's text holds no more than the paper shows.
    static void cutToHeight(LaidItem &item, const TextBox &box, double heightMm)
    {
        const QStringList lines = box.lines(item.text);
        const qsizetype fitting = box.linesFitting(lines, heightMm);
        if (fitting >= lines.size())
            return;
        const QString ellipsis = u"\u2026"_s;
        QString last = lines[fitting - 1];
        // Words come off the end of the last line until the mark fits on it.
        while (!last.isEmpty() && box.lines(last + ellipsis).size() > 1) {
            const qsizetype blank = last.lastIndexOf(u' ');
            last = blank > 0 ? last.left(blank) : last.chopped(1);
        }
        QStringList shown = lines.mid(0, fitting - 1);
        shown << last + ellipsis;
        item.text = shown.join(u'\n');
        item.rect.setHeight(std::min(item.rect.height(), heightMm));
    }

    static bool spanTheSameColumns(const QRectF &a, const QRectF &b)
    {
        const double left = std::max(a.left(), b.left());
        const double right = std::min(a.right(), b.right());
        // A vertical line has no width: it lies in a column when it runs inside it.
        return left < right - Tolerance ||
            (a.width() < Tolerance && a.left() > b.left() && a.left() < b.right()) ||
            (b.width() < Tolerance && b.left() > a.left() && b.left() < a.right());
    }

    // Places the items of a filled band from their defined places, their heights as laid:
    // an item moves down by as much as the items above it in its columns grew or moved.
    static void arrange(Filled &filled)
    {
        filled.height = filled.bandHeight;
        if (filled.growing.empty())
            return; // nothing grew: every item stays where it is defined
        const qsizetype count = filled.items.size();
        QList<qsizetype> order;
        for (qsizetype i = 0; i < count; ++i)
            order << i;
        std::stable_sort(order.begin(), order.end(), [&filled](qsizetype a, qsizetype b) {
            const QRectF &ra = filled.designed[a];
            const QRectF &rb = filled.designed[b];
            return ra.top() < rb.top() || (ra.top() == rb.top() && ra.bottom() < rb.bottom());
        });
        // How far each item's bottom went down: its move and its own growth.
        QList<double> lowered(count, 0);
        double deepest = 0;
        for (qsizetype k = 0; k < count; ++k) {
            const qsizetype i = order[k];
            const QRectF &designed = filled.designed[i];
            double shift = 0;
            for (qsizetype above = 0; above < k; ++above) {
                const qsizetype j = order[above];
                if (lowered[j] > 0 && filled.designed[j].bottom() <= designed.top() + Tolerance &&
                    spanTheSameColumns(designed, filled.designed[j]))
                    shift = std::max(shift, lowered[j]);
            }
            LaidItem &item = filled.items[i];
            item.rect.moveTop(designed.top() + shift);
            lowered[i] = shift + std::max(0.0, item.rect.height() - designed.height());
            deepest = std::max(deepest, lowered[i]);
        }
        filled.height = filled.bandHeight + deepest;
    }

    static bool isText(ItemKind kind)
    {
        return kind != ItemKind::Picture && kind != ItemKind::Line && kind != ItemKind::Box &&
            kind != ItemKind::Barcode;
    }

    void put(const Filled &filled)
    {
        for (LaidItem item : filled.items) {
            item.rect.translate(0, m_y);
            m_layout.pages.last().items.append(item);
        }
        m_y += filled.height;
    }

    void place(const Band &band, const Scope &scope, bool mayBreak = true)
    {
        if (!band.present())
            return;
        const bool detail = &band == &m_def.detail;
        const auto filledBand = [&] {
            m_placingDetail = detail;
            Filled filled = fill(band, scope, true);
            m_placingDetail = false;
            return filled;
        };
        Filled filled = filledBand();
        if (!mayBreak)
            keepToHalfTheBody(filled);
        if (mayBreak && (m_breakPending || (m_y + filled.height > m_limit && roomOnNewPage()))) {
            m_breakPending = false;
            finishPage(scope);
            newPage(false);
            filled = filledBand(); // with the new page's number and page sums
        }
        std::vector<Rest> rests;
        QList<LaidItem> carried;
        if (mayBreak && m_y + filled.height > m_limit)
            rests = cutToPage(filled, carried);
        put(filled);
        if (detail)
            ++m_rowsPlaced;
        if (!rests.empty())
            placeRests(std::move(rests), std::move(carried), scope);
    }

    // A heading band (report or page header) cannot go on over pages: its grown texts end
    // where it would take more than half of the room left for the page's body, cut with a
    // mark there, so that every page keeps room for its rows.
    void keepToHalfTheBody(Filled &filled)
    {
        if (m_def.page.isRoll() || filled.growing.empty())
            return;
        const double most = std::max(filled.bandHeight, (m_limit - m_y) / 2);
        for (auto growing = filled.growing.rbegin();
             growing != filled.growing.rend() && filled.height > most + Tolerance; ++growing) {
            LaidItem &item = filled.items[growing->item];
            const QRectF &designed = filled.designed[growing->item];
            const double height =
                std::max(designed.height(), item.rect.height() - (filled.height - most));
            cutToHeight(item, growing->box, height);
            item.rect.setHeight(
                std::max(designed.height(), growing->box.neededHeightMm(item.text)));
            arrange(filled);
        }
    }

    // True when a new page would give a band more room than is left on this one: this page
    // has rows already, or a report header that later pages do not have.
    bool roomOnNewPage() const
    {
        return m_y > m_bodyTop + Tolerance || m_reportHeaderHeight > Tolerance;
    }

    // A band taller than the room left on a page that has nothing else to give: the grown texts
    // are split between whole lines. The lines that fit stay in the band on this page, the band
    // takes the rest of the page, and the returned lines follow on the next pages. Items that
    // the grown texts pushed past the page (`carried`) follow the texts' last lines.
    std::vector<Rest> cutToPage(Filled &filled, QList<LaidItem> &carried)
    {
        std::vector<Rest> rests;
        const double room = m_limit - m_y;
        std::vector<Growing> growing = filled.growing;
        std::stable_sort(
            growing.begin(), growing.end(), [&filled](const Growing &a, const Growing &b) {
                return filled.items[a.item].rect.top() < filled.items[b.item].rect.top();
            });
        for (Growing &grown : growing) {
            LaidItem &item = filled.items[grown.item];
            QStringList lines = grown.box.lines(item.text);
            const qsizetype fitting = grown.box.linesFitting(lines, room - item.rect.top());
            if (fitting >= lines.size())
                continue;
            item.text = lines.mid(0, fitting).join(u'\n');
            item.rect.setHeight(grown.box.neededHeightMm(item.text));
            rests.push_back({item, grown.box, lines.mid(fitting)});
            arrange(filled); // the items under it move up with its last line on this page
        }
        if (rests.empty())
            return rests;
        filled.height = std::max(room, 0.0);
        const double lowest = rests.front().item.rect.top();
        QList<LaidItem> kept;
        for (const LaidItem &item : std::as_const(filled.items)) {
            if (item.rect.bottom() > room + Tolerance && item.rect.top() > lowest + Tolerance)
                carried << item;
            else
                kept << item;
        }
        filled.items = kept;
        return rests;
    }

    // The lines of grown texts that did not fit on their band's page, page after page, each
    // text in its own column at the top of the page's body; then the band's items that were
    // under them, as they stood to one another.
    void placeRests(std::vector<Rest> rests, QList<LaidItem> carried, const Scope &scope)
    {
        while (!rests.empty()) {
            finishPage(scope);
            newPage(false);
            const double room = m_limit - m_y;
            Filled filled;
            for (Rest &rest : rests) {
                const qsizetype fitting = rest.box.linesFitting(rest.lines, room);
                LaidItem item = rest.item;
                item.text = rest.lines.mid(0, fitting).join(u'\n');
                item.rect.moveTop(0);
                item.rect.setHeight(rest.box.neededHeightMm(item.text));
                filled.height = std::max(filled.height, item.rect.height());
                filled.items.append(item);
                rest.lines = rest.lines.mid(fitting);
            }
            std::erase_if(rests, [](const Rest &rest) { return rest.lines.isEmpty(); });
            put(filled);
        }
        if (carried.isEmpty())
            return;
        Filled under;
        double top = std::numeric_limits<double>::max();
        for (const LaidItem &item : std::as_const(carried))
            top = std::min(top, item.rect.top());
        for (LaidItem item : std::as_const(carried)) {
            item.rect.translate(0, -top);
            under.height = std::max(under.height, item.rect.bottom());
            under.items << item;
        }
        if (m_y + under.height > m_limit && roomOnNewPage()) {
            finishPage(scope);
            newPage(false);
        }
        put(under);
    }

    QString textOf(const ReportItem &item, const Scope &scope) const
    {
        switch (item.kind) {
        case ItemKind::Label:
            return m_context.labelTexts.value(item.name, item.text);
        case ItemKind::Field:
        case ItemKind::Barcode: {
            // A bar code without a column shows the text its name was given.
            if (item.kind == ItemKind::Barcode && item.column.isEmpty() && item.index < 0)
                return m_context.labelTexts.value(item.name, item.text).remove(u'*');
            const int column =
                item.column.isEmpty() ? item.index : scope.data->columnIndex(item.column);
            const QVariant value =
                scope.data->value(scope.rows.value(std::max(scope.current, 0)), column);
            if (item.kind == ItemKind::Barcode)
                return value.toString().remove(u'*');
            return formatValue(value, item.format);
        }
        case ItemKind::Sum:
        case ItemKind::Count:
            return aggregate(item, scope);
        case ItemKind::PageNumber:
            return QString::number(m_layout.pages.size());
        case ItemKind::PageCount:
            return u"\x01pages\x01"_s;
        default:
            return {};
        }
    }

    // Sums and counts over the rows of the item's scope printed so far.
    QString aggregate(const ReportItem &item, const Scope &scope) const
    {
        int from = 0;
        int to = std::max(scope.current, 0);
        if (scope.data == &m_data) {
            if (item.scope == SumScope::Group && item.groupLevel < m_groupStart.size()) {
                from = m_groupStart[item.groupLevel];
            } else if (item.scope == SumScope::Page) {
                // The rows on this page: up to the one being printed, or, in the page
                // footer, up to the last one printed before the page ends.
                to = m_placingDetail ? to : m_rowsPlaced - 1;
                from = m_pageStart;
                if (to < from)
                    return item.kind == ItemKind::Count ? u"0"_s : formatValue(0, item.format);
            }
        }
        if (scope.rows.isEmpty())
            return item.kind == ItemKind::Count ? u"0"_s : formatValue(0, item.format);
        if (item.kind == ItemKind::Count)
            return QString::number(to - from + 1);
        const int column =
            item.column.isEmpty() ? item.index : scope.data->columnIndex(item.column);
        Decimal sum;
        for (int i = from; i <= to; ++i)
            sum +=
                Decimal::fromVariant(scope.data->value(scope.rows[i], column)).value_or(Decimal());
        if (item.format.isEmpty()) {
            QString text = sum.toString(4);
            while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
                text.chop(1);
            return text;
        }
        return formatValue(sum.toString(4), item.format);
    }

    void resolvePageCounts()
    {
        const QString count = QString::number(m_layout.pages.size());
        for (LaidPage &page : m_layout.pages) {
            for (LaidItem &item : page.items) {
                if (item.kind == ItemKind::PageCount)
                    item.text = count;
            }
        }
    }

    const ReportDefinition &m_def;
    const ReportData &m_data;
    const ReportContext &m_context;
    ReportLayout m_layout;
    double m_y = 0;
    double m_limit = 0;
    double m_bodyTop = 0; // where a page's body starts, below its headers
    double m_reportHeaderHeight = 0; // the report header's room on this page
    int m_rowsPlaced = 0;
    int m_pageStart = 0;
    bool m_breakPending = false;
    bool m_placingDetail = false;
    QList<int> m_groupStart;
};

} // namespace

QString formatValue(const QVariant &value, const QString &format)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (format.isEmpty()) {
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(u"dd/MM/yyyy"_s);
        return value.toString();
    }
    if (isNumberFormat(format)) {
        const auto number = Decimal::fromVariant(value);
        if (!number)
            return value.toString();
        const qsizetype point = format.indexOf(u'.');
        const int decimals = point < 0 ? 0 : int(format.size() - point - 1);
        const QString text = number->toString(decimals);
        return format.contains(u',') ? withThousands(text) : text;
    }
    if (showsDateOnly(format)) {
        QDate date;
        if (value.typeId() == QMetaType::QDate)
            date = value.toDate();
        else if (value.typeId() == QMetaType::QString && value.toString().size() == 10)
            date = QDate::fromString(value.toString(), Qt::ISODate);
        if (date.isValid())
            return QLocale::c().toString(date, format);
    }
    QDateTime moment = value.toDateTime();
    if (!moment.isValid()) {
        const QDate date = QDate::fromString(value.toString().left(10), Qt::ISODate);
        if (!date.isValid())
            return value.toString();
        moment = date.startOfDay();
    }
    return QLocale::c().toString(moment, format);
}

ReportLayout layoutReport(
    const ReportDefinition &definition, const ReportData &data, const ReportContext &context)
{
    return Layouter(definition, data, context).run();
}

QString ReportLayout::dump() const
{
    QString out = u"report %1 \"%2\" %3 %4x%5mm pages %6\n"_s.arg(name, title, page.size)
                      .arg(page.widthMm(), 0, 'f', 1)
                      .arg(pageHeightMm, 0, 'f', 1)
                      .arg(pages.size());
    for (int p = 0; p < pages.size(); ++p) {
        out += u"page %1\n"_s.arg(p + 1);
        for (const LaidItem &item : pages[p].items) {
            out += u"  %1 %2,%3 %4x%5"_s.arg(itemKindName(item.kind))
                       .arg(item.rect.x(), 0, 'f', 1)
                       .arg(item.rect.y(), 0, 'f', 1)
                       .arg(item.rect.width(), 0, 'f', 1)
                       .arg(item.rect.height(), 0, 'f', 1);
            if (!item.name.isEmpty())
                out += u" #"_s + item.name;
            if (item.kind == ItemKind::Picture)
                out += u" %1x%2px"_s.arg(item.picture.width()).arg(item.picture.height());
            else if (item.kind != ItemKind::Line && item.kind != ItemKind::Box)
                out += u" \""_s + QString(item.text).replace(u'\n', u"\\n"_s) + u'"';
            if (item.shrinkToFit) // the size the text was fitted at
                out += u" %1pt"_s.arg(item.fontSize, 0, 'f', 1);
            out += u'\n';
        }
    }
    return out;
}

} // namespace vireo::report
