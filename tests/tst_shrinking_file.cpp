// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// A mapped document whose file another process shrinks while it is read: the pages past the new
// end read as zero bytes rather than raise SIGBUS, the document says it is no longer intact, and
// the cut reading fails rather than trust it. A SIGBUS of anything else still ends the process.

#include "conversion/cut_reading.h"
#include "items/mapped_document.h"
#include "items/mapped_text.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <csignal>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

qint64 pageSize() { return qint64(sysconf(_SC_PAGESIZE)); }

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

bool shrink(const QString& path, qint64 size)
{
    return truncate(QFile::encodeName(path).constData(), off_t(size)) == 0;
}

// Small items, a few pieces' worth of the scan.
QByteArray records(qint64 size)
{
    QByteArray text = "<root>\n";
    for (int i = 0; text.size() < size; ++i)
        text += "<r n=\"" + QByteArray::number(i) + "\"><v>" + QByteArray::number(i * 7)
            + "</v></r>\n";
    return text + "</root>\n";
}

} // namespace

class ShrinkingFileTest : public QObject {
    Q_OBJECT

private slots:
    // First, while the process has no threads of the tests' making, since it forks.
    void otherBusErrorsKeepTheirAction_data();
    void otherBusErrorsKeepTheirAction();
    void pagesPastTheNewEndReadAsZero_data();
    void pagesPastTheNewEndReadAsZero();
    void cutReadingOfAShrinkingFileFails_data();
    void cutReadingOfAShrinkingFileFails();

private:
    QTemporaryDir directory;
};

void ShrinkingFileTest::otherBusErrorsKeepTheirAction_data()
{
    QTest::addColumn<bool>("sent");
    QTest::newRow("a SIGBUS sent to the process") << true;
    QTest::newRow("a touch past the end of a file that other code mapped") << false;
}

// In a child that guards a document's mapping, with SIGBUS's default action before: any other
// SIGBUS ends it by that signal.
void ShrinkingFileTest::otherBusErrorsKeepTheirAction()
{
    QFETCH(bool, sent);
    QVERIFY(directory.isValid());
    const QString guarded = directory.filePath(QStringLiteral("guarded.xml"));
    const QString other = directory.filePath(QStringLiteral("other.xml"));
    QVERIFY(writeFile(guarded, records(2 * pageSize())));
    QVERIFY(writeFile(other, records(2 * pageSize())));
    const QByteArray otherPath = QFile::encodeName(other);

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const rlimit noCore { 0, 0 };
        setrlimit(RLIMIT_CORE, &noCore);
        std::signal(SIGBUS, SIG_DFL);
        MappedDocument document;
        if (!document.open(guarded))
            _exit(3);
        struct sigaction action { };
        if (sigaction(SIGBUS, nullptr, &action) != 0 || action.sa_handler == SIG_DFL)
            _exit(6);
        if (sent) {
            raise(SIGBUS);
        } else {
            QFile file(other);
            if (!file.open(QIODevice::ReadOnly))
                _exit(4);
            const uchar* mapped = file.map(0, file.size());
            if (!mapped || truncate(otherPath.constData(), 0) != 0)
                _exit(5);
            const volatile uchar* past = mapped + pageSize();
            (void)*past;
        }
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY2(!WIFEXITED(status) || WEXITSTATUS(status) != 6,
        "the guard's handler was installed before the fork, and the child's reset removed it");
    QVERIFY2(WIFSIGNALED(status), qPrintable(QStringLiteral("wait status %1").arg(status)));
    QCOMPARE(WTERMSIG(status), SIGBUS);
}

void ShrinkingFileTest::pagesPastTheNewEndReadAsZero_data()
{
    QTest::addColumn<qint64>("newSize");
    QTest::newRow("cut inside a page") << pageSize() + 100;
    QTest::newRow("cut at a page's start") << 2 * pageSize();
    QTest::newRow("cut to nothing") << qint64(0);
}

void ShrinkingFileTest::pagesPastTheNewEndReadAsZero()
{
    QFETCH(qint64, newSize);
    QVERIFY(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("shrinking.xml"));
    const QByteArray text = records(5 * pageSize() + 200);
    QVERIFY(writeFile(path, text));

    MappedDocument document;
    QVERIFY(document.open(path));
    QVERIFY(document.intact());
    QVERIFY(shrink(path, newSize));
    QVERIFY(!document.intact());
    const std::string_view bytes = document.bytes();
    QCOMPARE(qint64(bytes.size()), qint64(text.size()));
    // Twice: the pages that the first reading found past the end stay zero.
    for (int reading = 0; reading < 2; ++reading) {
        QCOMPARE(QByteArrayView(bytes.data(), newSize), QByteArrayView(text).first(newSize));
        const std::string_view past = bytes.substr(std::size_t(newSize));
        QCOMPARE(std::count(past.begin(), past.end(), '\0'), qint64(past.size()));
    }
    QVERIFY(!document.intact());
}

void ShrinkingFileTest::cutReadingOfAShrinkingFileFails_data()
{
    QTest::addColumn<bool>("wholeDocument");
    QTest::addColumn<bool>("shrinks");
    QTest::newRow("items, the file left as it was") << false << false;
    QTest::newRow("items") << false << true;
    QTest::newRow("a whole document's values, the file left as it was") << true << false;
    QTest::newRow("a whole document's values") << true << true;
}

// The file shrinks after it is mapped and before the scanner's first piece, which reaches past
// the new end: the scanner and the batches meet zero bytes, and nothing is delivered.
void ShrinkingFileTest::cutReadingOfAShrinkingFileFails()
{
    QFETCH(bool, wholeDocument);
    QFETCH(bool, shrinks);
    QVERIFY(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("items.xml"));
    const QByteArray text = records(2 * 1024 * 1024);
    QVERIFY(writeFile(path, text));
    // Inside an item's start tag, in the scanner's first piece.
    const qint64 newSize = text.indexOf("<r ", text.size() * 4 / 10) + 3;

    std::string skeleton;
    std::size_t doctypeEnd = 0;
    RunOptions options;
    options.threads = 4;
    CutRequest request(path, ItemSelection::atDepth(2), options);
    request.prepare = [&](SkeletonSource& source) {
        if (wholeDocument)
            source.writeValues(tavren::JsonLayout::Compact, skeleton, doctypeEnd);
        if (shrinks && !shrink(path, newSize))
            qFatal("cannot shrink %s", qPrintable(path));
    };
    qint64 delivered = 0;
    MappedText document;
    QVERIFY(document.open(path));
    const CutReading reading = readCut(
        document, request,
        [&](ItemResult&&) {
            ++delivered;
            return true;
        },
        [] { return true; });
    if (!shrinks) {
        QVERIFY(reading.checked);
        QVERIFY(delivered > 0);
        return;
    }
    QVERIFY(!reading.checked);
    QCOMPARE(delivered, qint64(0));
}

QTEST_GUILESS_MAIN(ShrinkingFileTest)
#include "tst_shrinking_file.moc"
