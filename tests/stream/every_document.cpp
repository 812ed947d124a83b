// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "every_document.h"

#include "names_to_list.h"
#include "reading/xml_decoding.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>
#include <QtTest/QtTest>

namespace {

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
    while (!reader.atEnd() && atThree.isEmpty()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        QString& name = depth == 1 ? root : depth == 2 ? atTwo : atThree;
        if (depth <= 3 && name.isEmpty())
            name = reader.qualifiedName().toString();
    }
    QList<QPair<QString, ItemSelection>> selections;
    QString error;
    for (const QString& written : { atTwo.isEmpty() ? QString() : QStringLiteral("//") + atTwo,
             atThree.isEmpty() ? QString() : QStringLiteral("/%1//%2").arg(root, atThree) }) {
        if (written.isEmpty())
            continue;
        if (const std::optional<ItemSelection> selection = ItemSelection::fromPath(written, &error))
            selections.append({ QStringLiteral("path ") + written, *selection });
    }
    return selections;
}

void addDocuments(const QString& directory, const QString& label,
    const QList<QPair<QString, ItemSelection>>& selections, int limit, ByName byName, bool listing)
{
    QDirIterator files(directory, { QStringLiteral("*.xml") }, QDir::Files,
        limit < 0 ? QDirIterator::NoIteratorFlags : QDirIterator::Subdirectories);
    QStringList paths;
    while (files.hasNext())
        paths.append(files.next());
    paths.sort();
    if (limit >= 0 && paths.size() > limit)
        paths = paths.first(limit);
    for (const QString& path : paths) {
        const QString name = QDir(directory).relativeFilePath(path);
        QList<QPair<QString, ItemSelection>> all = selections;
        if (byName == ByName::Yes)
            all += byNameSelections(path);
        for (const auto& [where, selection] : all)
            QTest::addRow("%s/%s, %s", qPrintable(label), qPrintable(name), qPrintable(where))
                << path << selection;
        const QStringList listed = listing ? namesToListIn(path) : QStringList();
        if (listed.isEmpty())
            continue;
        for (const auto& [where, selection] : selections)
            QTest::addRow("%s/%s, %s, listing %s", qPrintable(label), qPrintable(name),
                qPrintable(where), qPrintable(listed.join(u' ')))
                << path << selection.listing(listedNames(listed));
    }
}

void addEveryDocument(
    const QList<QPair<QString, ItemSelection>>& selections, ByName byName, bool listing)
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ItemSelection>("selection");
    const QString source = QStringLiteral(TAVREN_SOURCE_DIR);
    addDocuments(source + QStringLiteral("/tests/fixtures"), QStringLiteral("fixtures"), selections,
        -1, byName, listing);
    addDocuments(source + QStringLiteral("/fuzz/corpus"), QStringLiteral("fuzz corpus"), selections,
        -1, byName, listing);
    addDocuments(source + QStringLiteral("/fuzz/stream-corpus"), QStringLiteral("stream corpus"),
        selections, -1, byName, listing);
    addDocuments(source + QStringLiteral("/examples"), QStringLiteral("examples"), selections, -1,
        byName, listing);
    addDocuments(QStringLiteral("/usr/share"), QStringLiteral("/usr/share"), selections, 300,
        byName, listing);
    const QString benchData = source + QStringLiteral("/../shared/bench-data");
    if (QDir(benchData).exists())
        addDocuments(benchData, QStringLiteral("bench-data"), selections, -1, byName, listing);
    else
        QTest::newRow("bench-data") << QString() << ItemSelection::atDepth(1);
}
