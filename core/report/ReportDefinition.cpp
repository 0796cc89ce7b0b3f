/*
 * Builds the in-memory description of a report from JSON and works out its paper size. load()
 * finds the text and hands it to fromJson(), which reads the page, bands, groups and child reports
 * through small helpers, one per kind of JSON object. Absent keys mostly fall back to defaults, so
 * definitions can stay short. An unknown item type or an incomplete child report stops the whole
 * load with an exception, so no partial definition is returned.
 */
#include "ReportDefinition.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace vireo::report {

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const QString &reason)
{
    throw std::runtime_error(reason.toStdString());
}

// Read in both directions, by kindOf() for parsing and by itemKindName() for dumps. A new ItemKind
// needs an entry here, or definitions cannot name it and its dumped name is empty.
const std::pair<ItemKind, const char16_t *> ItemKindNames[] = {{ItemKind::Label, u"label"},
    {ItemKind::Field, u"field"}, {ItemKind::Sum, u"sum"}, {ItemKind::Count, u"count"},
    {ItemKind::PageNumber, u"page"}, {ItemKind::PageCount, u"pages"},
    {ItemKind::Picture, u"picture"}, {ItemKind::Line, u"line"}, {ItemKind::Box, u"box"},
    {ItemKind::Barcode, u"barcode"}};

ItemKind kindOf(const QString &type)
{
    for (const auto &[kind, name] : ItemKindNames) {
        if (type == QStringView(name))
            return kind;
    }
    // Because fail() is [[noreturn]], the function needs no return value after the loop.
    fail(u"unknown item type \"%1\""_s.arg(type));
}

Qt::Alignment alignmentOf(const QString &align)
{
    if (align == u"right"_s)
        return Qt::AlignRight | Qt::AlignVCenter;
    if (align == u"center"_s)
        return Qt::AlignHCenter | Qt::AlignVCenter;
    if (align == u"top"_s) // a box of several lines, read from its first
        return Qt::AlignLeft | Qt::AlignTop;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

ReportItem itemOf(const QJsonObject &o)
{
    ReportItem item;
    item.kind = kindOf(o.value(u"type"_s).toString(u"label"_s));
    item.name = o.value(u"name"_s).toString();
    item.text = o.value(u"text"_s).toString();
    item.column = o.value(u"column"_s).toString();
    // -1 means no position was given; the layout looks at the index only when the column name is
    // empty.
    item.index = o.value(u"index"_s).toInt(-1);
    item.format = o.value(u"format"_s).toString();
    const QString scope = o.value(u"scope"_s).toString(u"report"_s);
    // "group:1" gives level 1. Plain "group" has no second section, and the empty text converts to
    // 0, the outermost group.
    if (scope.startsWith(u"group"_s)) {
        item.scope = SumScope::Group;
        item.groupLevel = scope.section(u':', 1).toInt();
    } else if (scope == u"page"_s) {
        item.scope = SumScope::Page;
    }
    // Only the height has a default other than zero, 5 mm, so an item without "w" has no width.
    item.rect = QRectF(o.value(u"x"_s).toDouble(), o.value(u"y"_s).toDouble(),
        o.value(u"w"_s).toDouble(), o.value(u"h"_s).toDouble(5));
    item.align = alignmentOf(o.value(u"align"_s).toString());
    item.fontSize = o.value(u"size"_s).toDouble(9);
    item.bold = o.value(u"bold"_s).toBool();
    item.italic = o.value(u"italic"_s).toBool();
    item.lineWidth = o.value(u"lineWidth"_s).toDouble(0.3);
    item.canGrow = o.value(u"canGrow"_s).toBool();
    item.shrinkToFit = o.value(u"shrinkToFit"_s).toBool();
    return item;
}

Band bandOf(const QJsonValue &value)
{
    Band band;
    // A missing band arrives as an undefined value and becomes an empty object: height 0 and no
    // items, which present() reports as absent.
    const QJsonObject o = value.toObject();
    band.height = o.value(u"height"_s).toDouble();
    for (const QJsonValue &item : o.value(u"items"_s).toArray())
        band.items.append(itemOf(item.toObject()));
    return band;
}

std::shared_ptr<ChildReport> childOf(const QJsonObject &o)
{
    auto child = std::make_shared<ChildReport>();
    child->name = o.value(u"name"_s).toString();
    child->parentKey = o.value(u"parentKey"_s).toString();
    // The child's key column takes the parent's name for it unless the definition gives another.
    child->childKey = o.value(u"childKey"_s).toString(child->parentKey);
    if (child->name.isEmpty() || child->parentKey.isEmpty())
        fail(u"a child report needs a name and a parentKey"_s);
    child->header = bandOf(o.value(u"header"_s));
    child->detail = bandOf(o.value(u"detail"_s));
    child->footer = bandOf(o.value(u"footer"_s));
    // Children nest to whatever depth the definition has, and each level must pass the same name
    // and key check.
    for (const QJsonValue &c : o.value(u"children"_s).toArray())
        child->children.append(childOf(c.toObject()));
    return child;
}

} // namespace

QString itemKindName(ItemKind kind)
{
    for (const auto &[known, name] : ItemKindNames) {
        if (known == kind)
            return QString::fromUtf16(name);
    }
    return {};
}

double PageSetup::widthMm() const
{
    if (isRoll()) {
        // Receipt rolls of 80 and 58 mm, label rolls such as "Roll104": the width in mm.
        bool ok = false;
        // The digits after "Roll" are the width: "Roll58" gives 58. A missing, unreadable or
        // non-positive number falls back to 80.
        const double width = size.mid(4).toDouble(&ok);
        return ok && width > 0 ? width : 80;
    }
    const double portrait = size == u"A5"_s ? 148 : size == u"Letter"_s ? 215.9 : 210;
    // Landscape swaps the two sides: A5 is 148 wide and 210 tall upright, 210 wide and 148 tall in
    // landscape. heightMm() holds the same figures and picks the opposite side, so change both
    // together.
    const double tall = size == u"A5"_s ? 210 : size == u"Letter"_s ? 279.4 : 297;
    return landscape ? tall : portrait;
}

double PageSetup::heightMm() const
{
    // Zero stands for "no fixed height"; the layout sets no page limit for a roll and takes the
    // height from where the content ends.
    if (isRoll())
        return 0;
    const double portrait = size == u"A5"_s ? 148 : size == u"Letter"_s ? 215.9 : 210;
    const double tall = size == u"A5"_s ? 210 : size == u"Letter"_s ? 279.4 : 297;
    return landscape ? portrait : tall;
}

bool PageSetup::needsWidePrinter() const
{
    return size == u"A4"_s || size == u"Letter"_s;
}

ReportDefinition ReportDefinition::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A failed parse yields a null document, so this one test refuses malformed text as well as
    // valid JSON whose top level is an array.
    if (!document.isObject())
        fail(u"not a report definition: "_s + error.errorString());
    const QJsonObject o = document.object();
    ReportDefinition definition;
    definition.name = o.value(u"name"_s).toString();
    definition.title = o.value(u"title"_s).toString(definition.name);
    const QJsonObject page = o.value(u"page"_s).toObject();
    definition.page.size = page.value(u"size"_s).toString(u"A4"_s);
    definition.page.landscape = page.value(u"orientation"_s).toString() == u"landscape"_s;
    const QJsonArray margins = page.value(u"margins"_s).toArray();
    // The order is left, top, right, bottom. A list of another length is ignored as a whole and
    // the 10 mm defaults stay.
    if (margins.size() == 4) {
        definition.page.marginLeft = margins[0].toDouble();
        definition.page.marginTop = margins[1].toDouble();
        definition.page.marginRight = margins[2].toDouble();
        definition.page.marginBottom = margins[3].toDouble();
    }
    if (definition.page.widthMm() <= 0)
        fail(u"unknown page size "_s + definition.page.size);
    const QJsonObject bands = o.value(u"bands"_s).toObject();
    definition.reportHeader = bandOf(bands.value(u"reportHeader"_s));
    definition.pageHeader = bandOf(bands.value(u"pageHeader"_s));
    definition.detail = bandOf(bands.value(u"detail"_s));
    definition.reportFooter = bandOf(bands.value(u"reportFooter"_s));
    definition.pageFooter = bandOf(bands.value(u"pageFooter"_s));
    // The order in the file is the nesting order: the first group is level 0, the number that item
    // scopes such as "group:0" refer to.
    for (const QJsonValue &g : o.value(u"groups"_s).toArray()) {
        const QJsonObject group = g.toObject();
        definition.groups.append(
            {group.value(u"column"_s).toString(), bandOf(group.value(u"header"_s)),
                bandOf(group.value(u"footer"_s)), group.value(u"newPageAfter"_s).toBool()});
    }
    for (const QJsonValue &c : o.value(u"children"_s).toArray())
        definition.children.append(childOf(c.toObject()));
    return definition;
}

ReportDefinition ReportDefinition::load(const QString &nameOrPath)
{
    // A slash marks a file path; anything else is a resource name, so "receipt" becomes
    // ":/reports/receipt.json". A file in the current directory therefore has to be written with
    // "./" in front.
    const QString path =
        nameOrPath.contains(u'/') ? nameOrPath : u":/reports/"_s + nameOrPath + u".json"_s;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(u"the report definition %1 cannot be read"_s.arg(path));
    return fromJson(file.readAll());
}

} // namespace vireo::report
