// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "document_list.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>

namespace {

// Larger documents (the benchmark's, of a megabyte and more) take minutes a byte a read; those
// of the sources are far smaller.
constexpr qint64 largeDocumentSize = 512 * 1024;

QString benchDataFolder()
{
    const QString named = qEnvironmentVariable("TAVREN_BENCH_DATA");
    // A variable set to an empty string counts as unset.
    if (!named.isEmpty())
        return named;
    return QStringLiteral(TAVREN_SOURCE_DIR "/../shared/bench-data");
}

QList<ProjectDocument> systemDocuments(const DocumentChoice& choice)
{
    QList<ProjectDocument> all
        = documentsIn(QStringLiteral("/usr/share"), QStringLiteral("/usr/share"), 0, true);
    // Zero is a real limit that keeps empty files alone; a negative value turns the filter off.
    if (choice.systemMaxSize >= 0)
        all.removeIf(
            [&](const ProjectDocument& document) { return document.size > choice.systemMaxSize; });
    // Zero when no file is left, and the loop of Spread then never runs its division by `count`.
    const qsizetype count = qMin(all.size(), systemDocumentCount);
    QList<ProjectDocument> taken;
    switch (choice.sample) {
    case SystemSample::First:
        return all.first(count);
    case SystemSample::Strided: {
        // The division rounds down: 1000 files give a stride of 3, so the picks end at index 897.
        // Below 300 files it gives 0, which must become 1 or the loop would not advance.
        const qsizetype stride = qMax<qsizetype>(1, all.size() / systemDocumentCount);
        for (qsizetype i = 0; i < all.size() && taken.size() < count; i += stride)
            taken.append(all.at(i));
        break;
    }
    case SystemSample::Spread:
        // Multiplying before dividing spreads the rounding: with 1000 files and 300 picks, the
        // last index is 299 * 1000 / 300 = 996. No file is picked twice, since `count` is at most
        // the list's size.
        for (qsizetype i = 0; i < count; ++i)
            taken.append(all.at(i * all.size() / count));
        break;
    }
    return taken;
}

} // namespace

QString ProjectDocument::row() const { return absent() ? label : label + QLatin1Char('/') + name; }

// A document of exactly the limit does not count as large.
bool ProjectDocument::large() const { return size > largeDocumentSize; }

QList<ProjectDocument> documentsIn(
    const QString& directory, const QString& label, qsizetype skipped, bool below)
{
    QDirIterator files(directory, { QStringLiteral("*.xml") }, QDir::Files,
        below ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    QStringList paths;
    while (files.hasNext())
        paths.append(files.next());
    // The iterator promises no order; sorting keeps the rows, and the samples that
    // systemDocuments() picks by index, the same from run to run while the files are.
    paths.sort();
    const QDir base(directory);
    QList<ProjectDocument> documents;
    // The relative path keeps subfolders, which tells files of the same name apart. The size is
    // the whole file's, with any skipped bytes counted in.
    for (const QString& path : paths)
        documents.append(
            { path, label, base.relativeFilePath(path), skipped, QFileInfo(path).size() });
    return documents;
}

QList<ProjectDocument> projectDocuments(const DocumentChoice& choice)
{
    const QString source = QStringLiteral(TAVREN_SOURCE_DIR);
    QList<ProjectDocument> documents;
    if (choice.folders & DocumentFolder::Fixtures)
        documents
            += documentsIn(source + QStringLiteral("/tests/fixtures"), QStringLiteral("fixtures"));
    if (choice.folders & DocumentFolder::FuzzCorpus)
        documents
            += documentsIn(source + QStringLiteral("/fuzz/corpus"), QStringLiteral("fuzz corpus"));
    if (choice.folders & DocumentFolder::StreamCorpus)
        documents += documentsIn(
            source + QStringLiteral("/fuzz/stream-corpus"), QStringLiteral("stream corpus"), 2);
    if (choice.folders & DocumentFolder::Examples)
        documents += documentsIn(source + QStringLiteral("/examples"), QStringLiteral("examples"));
    if (choice.folders & DocumentFolder::System)
        documents += systemDocuments(choice);
    if (choice.folders & DocumentFolder::BenchData) {
        const QString benchData = benchDataFolder();
        // The entry added for a missing folder has an empty path, which is what absent() tests, so
        // a caller gets a row to skip instead of no sign of the folder.
        if (QDir(benchData).exists())
            documents += documentsIn(benchData, QStringLiteral("bench-data"));
        else
            documents.append({ QString(), QStringLiteral("bench-data"), QString() });
    }
    return documents;
}
