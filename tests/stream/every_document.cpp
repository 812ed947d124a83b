// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "every_document.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtTest/QtTest>

void addDocuments(const QString& directory, const QString& label,
    const QList<QPair<QString, ItemSelection>>& selections, int limit)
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
        for (const auto& [where, selection] : selections)
            QTest::addRow("%s/%s, %s", qPrintable(label), qPrintable(name), qPrintable(where))
                << path << selection;
    }
}

void addEveryDocument(const QList<QPair<QString, ItemSelection>>& selections)
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ItemSelection>("selection");
    const QString source = QStringLiteral(TAVREN_SOURCE_DIR);
    addDocuments(
        source + QStringLiteral("/tests/fixtures"), QStringLiteral("fixtures"), selections);
    addDocuments(
        source + QStringLiteral("/fuzz/corpus"), QStringLiteral("fuzz corpus"), selections);
    addDocuments(source + QStringLiteral("/fuzz/stream-corpus"), QStringLiteral("stream corpus"),
        selections);
    addDocuments(source + QStringLiteral("/examples"), QStringLiteral("examples"), selections);
    addDocuments(QStringLiteral("/usr/share"), QStringLiteral("/usr/share"), selections, 300);
    const QString benchData = source + QStringLiteral("/../shared/bench-data");
    if (QDir(benchData).exists())
        addDocuments(benchData, QStringLiteral("bench-data"), selections);
    else
        QTest::newRow("bench-data") << QString() << ItemSelection::atDepth(1);
}
