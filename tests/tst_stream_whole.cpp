// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Every document the project has, streamed item by item at depths 1 to 3, against the whole
// document's conversion; and with the names of its first elements at depths 2 and 3 written as
// lists, the stream and the whole document against Tavren::transContentAsList over parse's tree.
#include "conversion/convert_file.h"
#include "document_list.h"
#include "reading/incremental_decoding.h"
#include "reading/xml_decoding.h"
#include "run/item_run.h"
#include "stream_comparison.h"

#include "../oracle/leading_mark.h"

#include <tavren.h>

#include <QtCore/QFile>
#include <QtTest/QtTest>

#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Items convert on several threads, as by default, which cuts them from a UTF-8 file; or on
// one, with Qt's reader.
constexpr int streamThreads = 3;

// A byte a read, as a pipe may hand them over: on one thread, so that the file is read
// serially, the XML declaration and every construct may be cut between two reads.
constexpr qint64 pipeLikeChunkSize = 1;

// Runs runItems with standard output, where it writes its lines, in a file in memory.
StreamRun streamWithLines(
    const QString& path, const ItemSelection& selection, int threads, qint64 chunkSize)
{
    std::fflush(stdout);
    const int lines = memfd_create("stream-lines", 0);
    const int savedOutput = dup(STDOUT_FILENO);
    if (lines < 0 || savedOutput < 0 || dup2(lines, STDOUT_FILENO) < 0)
        qFatal("cannot redirect standard output");
    LineOutput output;
    RunOptions options;
    options.threads = threads;
    options.chunkSize = chunkSize;
    const StreamOutcome outcome = runItems({ path, std::nullopt }, selection, output, options);
    output.flush();
    dup2(savedOutput, STDOUT_FILENO);
    close(savedOutput);
    QFile written;
    if (!written.open(lines, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) || !written.seek(0))
        qFatal("cannot read the lines back");
    return { outcome.status, written.readAll(), outcome.error };
}

// Large documents are left out of the reads of a few bytes, which would take minutes.
void addDocuments(const QList<ProjectDocument>& documents)
{
    for (const ProjectDocument& document : documents) {
        if (document.absent()) {
            QTest::newRow("bench-data")
                << QString() << 1 << QString() << 1 << qint64(1) << QStringList();
            continue;
        }
        const QString& path = document.path;
        const QByteArray name = document.row().toUtf8();
        const bool pipeLike = !document.large();
        for (int depth = 1; depth <= 3; ++depth) {
            for (const int threads : { streamThreads, 1 })
                QTest::addRow("%s, depth %d, %d threads", name.constData(), depth, threads)
                    << path << depth << QString() << threads << IncrementalDecoder::defaultChunkSize
                    << QStringList();
            if (pipeLike)
                QTest::addRow("%s, depth %d, a byte a read", name.constData(), depth)
                    << path << depth << QString() << 1 << pipeLikeChunkSize << QStringList();
        }
        // By a name at any depth: that of the first element at depth 2 and at depth 3, which
        // may stand elsewhere too, and inside one another.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = decodeXml(file.readAll()).text;
        QStringList listed;
        for (int depth = 2; depth <= 3; ++depth) {
            const QString itemName = nameAtDepth(text, depth);
            if (itemName.isEmpty())
                continue;
            listed.append(itemName);
            QTest::addRow("%s, //%s", name.constData(), qPrintable(itemName))
                << path << 0 << QStringLiteral("//") + itemName << streamThreads
                << IncrementalDecoder::defaultChunkSize << QStringList();
        }
        // The same names written as lists, in items that hold them and in items of their own,
        // with the root's, which only the elements inside it of that name take.
        const QString rootName = nameAtDepth(text, 1);
        if (!rootName.isEmpty() && !listed.contains(rootName))
            listed.append(rootName);
        const QString lists = listed.join(u' ');
        for (int depth = 1; depth <= 2; ++depth) {
            for (const int threads : { streamThreads, 1 })
                QTest::addRow("%s, depth %d, %d threads, listing %s", name.constData(), depth,
                    threads, qPrintable(lists))
                    << path << depth << QString() << threads << IncrementalDecoder::defaultChunkSize
                    << listed;
        }
        if (pipeLike && !listed.isEmpty())
            QTest::addRow(
                "%s, depth 2, a byte a read, listing %s", name.constData(), qPrintable(lists))
                << path << 2 << QString() << 1 << pipeLikeChunkSize << listed;
        for (const QString& itemName : listed)
            QTest::addRow(
                "%s, //%s, listing %s", name.constData(), qPrintable(itemName), qPrintable(lists))
                << path << 0 << QStringLiteral("//") + itemName << streamThreads
                << IncrementalDecoder::defaultChunkSize << listed;
    }
}

// Empty when the whole document's conversion in `format`, with `listed` written as lists, is
// parse's tree with Tavren::transContentAsList's lists below the root, as Qt writes it; else
// what differs. Where the lists take the tree past the depth that Qt's reader takes, the
// conversion is refused as too deep.
QString wholeListingDisagreement(
    const QString& path, QJsonDocument::JsonFormat format, const tavren::ListedNames& listed)
{
    const Conversion plain = convertFile(path, format);
    const Conversion whole = convertFile(path, format, listed);
    if (plain.status != Converted)
        return whole.status == plain.status && whole.error == plain.error
            ? QString()
            : QStringLiteral("fails otherwise with lists: %1 / %2").arg(whole.error, plain.error);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read the file");
    const QVariantMap tree = Tavren().parse(decodeXml(file.readAll()).text).toMap();
    QVariantMap expected;
    for (auto root = tree.begin(); root != tree.end(); ++root)
        expected.insert(root.key(), withListedMembers(root.value(), listed));
    if (whole.status != Converted)
        return whole.error.endsWith(QLatin1String("nested deeper than a value tree can hold"))
            ? QString()
            : QStringLiteral("with lists it fails: %1").arg(whole.error);
    QByteArray bytes = QJsonDocument::fromVariant(expected).toJson(format);
    // A conversion ends its text with a line break, as the command writes it.
    if (!bytes.endsWith('\n'))
        bytes += '\n';
    if (oracle::withRawLeadingMarks(whole.json) != bytes)
        return QStringLiteral("the whole document differs:\ncommand:\n%1\nexpected:\n%2")
            .arg(QString::fromUtf8(whole.json), QString::fromUtf8(bytes));
    return QString();
}

} // namespace

class StreamWholeTest : public QObject {
    Q_OBJECT

private slots:
    void streamMatchesWhole_data();
    void streamMatchesWhole();
};

void StreamWholeTest::streamMatchesWhole_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("itemPath"); // in place of the depth, when not empty
    QTest::addColumn<int>("threads");
    QTest::addColumn<qint64>("chunkSize");
    QTest::addColumn<QStringList>("listed"); // names given to --list

    addDocuments(projectDocuments({ DocumentFolder::Fixtures | DocumentFolder::FuzzCorpus
        | DocumentFolder::Examples | DocumentFolder::BenchData }));
}

void StreamWholeTest::streamMatchesWhole()
{
    QFETCH(QString, path);
    QFETCH(int, depth);
    QFETCH(QString, itemPath);
    QFETCH(int, threads);
    QFETCH(qint64, chunkSize);
    QFETCH(QStringList, listed);
    if (path.isEmpty())
        QSKIP("../shared/bench-data is absent");

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const Conversion whole = convertFile(path, QJsonDocument::Compact);
    QString error;
    std::optional<ItemSelection> selection = itemPath.isEmpty()
        ? ItemSelection::atDepth(depth)
        : ItemSelection::fromPath(itemPath, &error);
    QVERIFY2(selection, qPrintable(error));
    const tavren::ListedNames names = listedNames(listed);
    selection = selection->listing(names);
    const StreamRun streamed = streamWithLines(path, *selection, threads, chunkSize);
    const QString disagreement = streamDisagreement(bytes, whole, *selection, streamed);
    QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement.left(2000)));
    // The whole document with the same lists, once for each document and names.
    if (!listed.isEmpty() && depth == 1 && threads == 1) {
        for (const auto format : { QJsonDocument::Compact, QJsonDocument::Indented }) {
            const QString wholeFault = wholeListingDisagreement(path, format, names);
            QVERIFY2(wholeFault.isEmpty(), qPrintable(wholeFault.left(2000)));
        }
    }
}

QTEST_GUILESS_MAIN(StreamWholeTest)
#include "tst_stream_whole.moc"
