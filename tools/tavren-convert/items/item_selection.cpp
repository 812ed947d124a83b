// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/item_selection.h"

#include <xml_check.h>

namespace {

// Parses an item path into steps and tests an element's names, from the root down, against them. A
// selection comes from atDepth(), which leaves the steps empty, or from fromPath(), which fills
// the fields once each step has passed the XML name test. matches() and where() take an empty step
// list to mean a bare depth, and the flag for "//" gives chooses() a comparison of its own.
bool isNameStartChar(char32_t c)
{
    return c == U':' || (c >= U'A' && c <= U'Z') || c == U'_' || (c >= U'a' && c <= U'z')
        || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF)
        || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D)
        || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF)
        || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c)
{
    return isNameStartChar(c) || c == U'-' || c == U'.' || (c >= U'0' && c <= U'9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

constexpr QLatin1Char separator('/');
constexpr QLatin1String anyName("*");

} // namespace

bool isXmlName(const QString& name)
{
    if (name.isEmpty())
        return false;
    bool first = true;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t c = name.at(i).unicode();
        // A lone surrogate is no character at all.
        if (QChar::isSurrogate(c)) {
            if (!QChar::isHighSurrogate(c) || i + 1 == name.size()
                || !name.at(i + 1).isLowSurrogate())
                return false;
            c = QChar::surrogateToUcs4(name.at(i), name.at(i + 1));
            // The pair is one character, so its low half is passed over too.
            ++i;
        }
        // '-' is a name character but no start character: "a-b" passes and "-ab" fails.
        if (!(first ? isNameStartChar(c) : isNameChar(c)))
            return false;
        first = false;
    }
    return true;
}

tavren::ListedNames listedNames(const QStringList& names)
{
    std::vector<std::string> utf8;
    for (const QString& name : names)
        utf8.push_back(name.toStdString());
    return tavren::ListedNames(std::move(utf8));
}

ItemSelection ItemSelection::listing(tavren::ListedNames listed) const
{
    // A copy is changed, so the selection this is called on keeps its own list.
    ItemSelection selection = *this;
    selection.listedNames = std::move(listed);
    return selection;
}

ItemSelection ItemSelection::atDepth(int depth)
{
    ItemSelection selection;
    selection.itemDepth = depth;
    return selection;
}

std::optional<ItemSelection> ItemSelection::fromPath(const QString& path, QString* error)
{
    if (!path.startsWith(separator)) {
        *error = QStringLiteral("--item-path needs a path from the root, such as /root/item, "
                                "not '%1'.")
                     .arg(path);
        return std::nullopt;
    }
    // A "//" may stand before the last step alone; the steps are those without it.
    const qsizetype anywhere = path.lastIndexOf(QLatin1String("//"));
    const bool anyDepth = anywhere >= 0 && !path.mid(anywhere + 2).contains(separator)
        && anywhere + 2 < path.size();
    // One slash of the two goes: "/mediawiki//page" becomes "/mediawiki/page", two steps, and
    // "//page" becomes "/page", one step.
    const QString written = anyDepth ? path.left(anywhere) + path.mid(anywhere + 1) : path;
    // Without mid(1) the leading slash would give an empty first step. A path of "/" alone still
    // gives one, which is refused below.
    const QStringList steps = written.mid(1).split(separator);
    // Elements deeper than the depth limit cannot convert.
    if (steps.size() > tavren::maxConvertibleDepth) {
        *error = QStringLiteral("--item-path has more than %1 steps.")
                     .arg(tavren::maxConvertibleDepth);
        return std::nullopt;
    }
    for (const QString& step : steps) {
        // A "//" not taken out above ends up here: "/a//b/c" splits into "a", "", "b" and "c".
        if (step.isEmpty()) {
            *error = QStringLiteral("--item-path has an empty step: '%1'.").arg(path);
            return std::nullopt;
        }
        if (step != anyName && !isXmlName(step)) {
            *error
                = QStringLiteral("--item-path: '%1' is not an XML name, in '%2'.").arg(step, path);
            return std::nullopt;
        }
    }
    ItemSelection selection;
    selection.itemDepth = int(steps.size());
    selection.anyDepth = anyDepth;
    selection.steps = steps;
    selection.path = path;
    return selection;
}

bool ItemSelection::matches(const QStringList& names) const
{
    if (steps.isEmpty())
        return true;
    // Needs at least as many names as steps, since names.at(i) is not checked here.
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (steps.at(i) != anyName && steps.at(i) != names.at(i))
            return false;
    }
    return true;
}

bool ItemSelection::chooses(const QStringList& names) const
{
    if (!anyDepth)
        return names.size() == itemDepth && matches(names);
    // The depth equals the number of steps, so this also keeps names.at(i) below in range.
    if (names.size() < itemDepth)
        return false;
    for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
        if (steps.at(i) != anyName && steps.at(i) != names.at(i))
            return false;
    }
    // The last step is held against the element's own name, whatever lies between:
    // /mediawiki//page chooses mediawiki, x, page.
    return steps.constLast() == anyName || steps.constLast() == names.constLast();
}

std::string ItemSelection::soughtName() const
{
    // The flag is tested first because a selection by depth has no last step to read.
    if (!anyDepth || steps.constLast() == anyName)
        return {};
    return steps.constLast().toStdString();
}

QString ItemSelection::where() const
{
    return steps.isEmpty() ? QStringLiteral("at depth %1").arg(itemDepth)
                           : QStringLiteral("at %1").arg(path);
}
