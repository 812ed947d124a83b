// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_DOCUMENT_LIST_H
#define TAVREN_DOCUMENT_LIST_H

// The one list of the documents that the tests read, on Qt Core alone so that the tests of the
// library without the command's stages use it too; every_document.h makes rows of it for the
// selections of the command's items.

#include <QtCore/QFlags>
#include <QtCore/QList>
#include <QtCore/QString>

// One document: its file, and how the rows name it.
struct ProjectDocument {
    QString path; // empty when the benchmark documents are absent: a row to skip
    QString label; // of its folder: "fixtures", "fuzz corpus", "/usr/share", ...
    QString name; // its path below its folder
    qsizetype skipped = 0; // bytes at the start that are no part of the document
    qint64 size = 0;

    bool absent() const { return path.isEmpty(); }
    // "label/name"; the label alone for the absent benchmark documents.
    QString row() const;
    // Read a few bytes at a time, a document this large takes minutes.
    bool large() const;
};

enum class DocumentFolder {
    Fixtures = 0x1, // tests/fixtures
    FuzzCorpus = 0x2, // fuzz/corpus
    StreamCorpus = 0x4, // fuzz/stream-corpus, whose seeds begin with two bytes of choices
    Examples = 0x8, // examples/
    System = 0x10, // 300 of the XML files that Debian's packages install under /usr/share
    BenchData = 0x20, // the benchmark documents, when present
};
Q_DECLARE_FLAGS(DocumentFolders, DocumentFolder)
Q_DECLARE_OPERATORS_FOR_FLAGS(DocumentFolders)

// The folders of the sources, without /usr/share and the benchmark documents.
inline const DocumentFolders sourceFolders = DocumentFolder::Fixtures | DocumentFolder::FuzzCorpus
    | DocumentFolder::StreamCorpus | DocumentFolder::Examples;
inline const DocumentFolders everyFolder
    = sourceFolders | DocumentFolder::System | DocumentFolder::BenchData;

// Which of the system's files are taken, in path order (which groups them by package).
enum class SystemSample {
    First, // the first ones
    Strided, // every (count / 300)th from the first, which may leave out the last ones
    Spread, // spread evenly over all of them
};

struct DocumentChoice {
    DocumentFolders folders = everyFolder;
    SystemSample sample = SystemSample::Spread;
    // The system's files larger than this are left out before they are taken (-1: none).
    qint64 systemMaxSize = -1;
};

// The number of the system's files taken: enough for variety, few enough to run in seconds.
constexpr qsizetype systemDocumentCount = 300;

// The documents of the folders chosen, folder by folder in the order of DocumentFolder and in
// path order within each: the benchmark documents from $TAVREN_BENCH_DATA when it is set (as in
// a Debian root, where only the clone is mounted), else from ../shared/bench-data beside the
// sources, and one absent() document in their place when that folder does not exist.
QList<ProjectDocument> projectDocuments(const DocumentChoice& choice = {});

// The *.xml files in `directory` in path order, named after `label`, each beginning after
// `skipped` bytes; with `below`, those of the folders below it too.
QList<ProjectDocument> documentsIn(
    const QString& directory, const QString& label, qsizetype skipped = 0, bool below = false);

#endif // TAVREN_DOCUMENT_LIST_H
