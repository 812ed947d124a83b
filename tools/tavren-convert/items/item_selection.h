// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_ITEM_SELECTION_H
#define TAVREN_CONVERT_ITEM_SELECTION_H

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <listed_names.h>

#include <optional>
#include <string>

// Which elements of a streamed document are its items: every element at a depth (the root is
// 1), or those whose qualified names from the root down match a path such as /mediawiki/page,
// where a step "*" matches any name. The path's steps are its depth; a path whose last step
// follows "//" (//page, /mediawiki//page) chooses that name at any depth below the steps
// before it, each element that no chosen one holds. It also says which members of the items'
// values are written as lists (--list).
class ItemSelection {
public:
    static ItemSelection atDepth(int depth);
    // Nothing, and `error` says why, when the path does not begin with "/", has an empty step
    // or a step that is neither "*" nor an XML name, a "//" elsewhere than before its last step,
    // or is deeper than an item can convert.
    static std::optional<ItemSelection> fromPath(const QString& path, QString* error);

    // The depth of the items, or for a path with "//" the least depth an item can have.
    int depth() const { return itemDepth; }
    // Whether items may stand at any depth from depth() down.
    bool atAnyDepth() const { return anyDepth; }
    // Whether the element whose qualified names from the root down are `names`, depth() of
    // them, is an item. Names match as written, prefix included.
    bool matches(const QStringList& names) const;
    // The same for an element at any depth, that no item holds.
    bool chooses(const QStringList& names) const;
    // The name, in UTF-8, of the items that may stand at any depth; empty where they stand at
    // one depth, or have any name there.
    std::string soughtName() const;
    // Whether every element at the depth is an item, whatever its names.
    bool choosesEveryElement() const { return steps.isEmpty(); }
    // "at depth N" or "at PATH", for saying that no element was found there.
    QString where() const;
    // The path as given, empty for items at a depth.
    const QString& itemPath() const { return path; }

    // The same items, with the members that `listed` names written as lists.
    ItemSelection listing(tavren::ListedNames listed) const;
    // What outlives the reading of the items, which the batches point at.
    const tavren::ListedNames& listed() const { return listedNames; }

private:
    int itemDepth = 0;
    bool anyDepth = false;
    QStringList steps; // empty when every element at the depth is an item
    QString path;
    tavren::ListedNames listedNames;
};

// The names given to --list, as the writer takes them.
tavren::ListedNames listedNames(const QStringList& names);

// Whether `name` is a Name of XML 1.0: a name start character, then name characters.
bool isXmlName(const QString& name);

#endif // TAVREN_CONVERT_ITEM_SELECTION_H
