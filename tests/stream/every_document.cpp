// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "every_document.h"

#include "names_to_list.h"
#include "reading/xml_decoding.h"

#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>
#include <QtTest/QtTest>

namespace {

// Fills Qt Test tables with rows that pair a document's path with an item selection. Both entry
// points gather a document list and pass it to addRows, which crosses it with the caller's
// selections, then on request with selections built from names in the document itself, and then
// with copies that also write chosen names as lists. Files are opened while rows are built, and
// one that cannot be opened only adds no names. The columns must exist before a row is added:
// addEveryDocument adds them itself, addDocuments does not.
QStringList namesToListIn(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return namesToList(decodeXml(file.readAll()).text);
}

} // namespace

QList<QPair<QString, ItemSelection>> byNameSelections(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader reader(&file);
    QString root;
    QString atTwo;
    QString atThree;
    int depth = 0;
    // An XML error also makes atEnd true, so names found before a fault in the document are still
    // used.
    while (!reader.atEnd() && atThree.isEmpty()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        // Below depth 3 the reference still binds to atThree, so the depth test in the next
        // condition is what keeps deeper names out of it.
        QString& name = depth == 1 ? root : depth == 2 ? atTwo : atThree;
        if (depth <= 3 && name.isEmpty())
            name = reader.qualifiedName().toString();
    }
    QList<QPair<QString, ItemSelection>> selections;
    QString error;
    // For <r><a/><b><c/></b></r> this gives "//a" and "/r//c": the element at depth 3 need not
    // stand inside the first one at depth 2. A name that was not found gives an empty string,
    // which is skipped.
    for (const QString& written : { atTwo.isEmpty() ? QString() : QStringLiteral("//") + atTwo,
             atThree.isEmpty() ? QString() : QStringLiteral("/%1//%2").arg(root, atThree) }) {
        if (written.isEmpty())
            continue;
        if (const std::optional<ItemSelection> selection = ItemSelection::fromPath(written, &error))
            selections.append({ QStringLiteral("path ") + written, *selection });
    }
    return selections;
}

namespace {

void addRows(const QList<ProjectDocument>& documents,
    const QList<QPair<QString, ItemSelection>>& selections, ByName byName, bool listing)
{
    for (const ProjectDocument& document : documents) {
        if (document.absent()) {
            // The empty path marks the row as absent; the selection only fills the second column.
            QTest::newRow(qPrintable(document.row())) << QString() << ItemSelection::atDepth(1);
            continue;
        }
        QList<QPair<QString, ItemSelection>> all = selections;
        if (byName == ByName::Yes)
            all += byNameSelections(document.path);
        for (const auto& [where, selection] : all)
            QTest::addRow("%s, %s", qPrintable(document.row()), qPrintable(where))
                << document.path << selection;
        const QStringList listed = listing ? namesToListIn(document.path) : QStringList();
        if (listed.isEmpty())
            continue;
        // Only the caller's selections are repeated with lists, not those by name in `all`.
        for (const auto& [where, selection] : selections)
            QTest::addRow("%s, %s, listing %s", qPrintable(document.row()), qPrintable(where),
                qPrintable(listed.join(u' ')))
                << document.path << selection.listing(listedNames(listed));
    }
}

} // namespace

void addDocuments(const QString& directory, const QString& label,
    const QList<QPair<QString, ItemSelection>>& selections, int limit, ByName byName, bool listing)
{
    // A negative limit means no limit, and the list is then used whole.
    QList<ProjectDocument> documents = documentsIn(directory, label, 0, limit >= 0);
    if (limit >= 0 && documents.size() > limit)
        documents = documents.first(limit);
    addRows(documents, selections, byName, listing);
}

void addEveryDocument(
    const QList<QPair<QString, ItemSelection>>& selections, ByName byName, bool listing)
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ItemSelection>("selection");
    // The stream corpus's seeds are read whole, their first two bytes too, as a file may begin.
    addRows(projectDocuments({ everyFolder, SystemSample::First }), selections, byName, listing);
}
