// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "stream/document_list.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringEncoder>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <QtTest/QtTest>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs the built command as a child process and compares its exit status, standard output and
// standard error with what a table row expects. Most tests are a pair, a _data function that fills
// the rows and a body that fetches them, and some bodies serve the table of another test. Many
// tests set one route against another (a file or a pipe, one thread or several, items or the whole
// document), so the expected side is then itself a run of the command. Redirections, signals and
// limits go through /bin/sh, and runMeasured forks on its own to read the child's time and peak
// memory.
struct Result {
    // Stays -1 when the process did not start, ran out of time or crashed. The command's own
    // statuses in these tests are 0 to 3, so a comparison with one of them fails for such a run.
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// The C locale's messages read alike everywhere; its UTF-8 form, since Qt 6.8 warns on standard
// error in any other.
QProcessEnvironment commandEnvironment()
{
    // Starts from the test's own environment, so that PATH and the library paths still reach the
    // command and the shell tools the scripts use; LC_ALL alone is overridden, and it outranks the
    // other locale variables.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

// Runs the command (or `program`) in `directory` with `input` on standard input.
Result runCommand(const QStringList& arguments, const QByteArray& input = QByteArray(),
    const QString& directory = QStringLiteral(FIXTURES_DIR),
    const QString& program = QStringLiteral(TAVREN_CONVERT))
{
    // write() only queues the input. QProcess feeds it and collects both outputs while
    // waitForFinished runs, so a document larger than a pipe holds does not leave the test and the
    // command each waiting on the other.
    QProcess process;
    process.setProcessEnvironment(commandEnvironment());
    process.setWorkingDirectory(directory);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    // Closes standard input once the queued bytes are out. The command reads a document to its
    // end, so without this a run on standard input would wait until the time limit.
    process.closeWriteChannel();
    // A crash or a run past 60 seconds gives the default Result, and whatever it printed is
    // dropped. Tests that expect an end by a signal therefore drive QProcess themselves.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return { process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError() };
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // A short write counts as a failure too. qFatal ends the whole test program, since a helper
    // outside a test function cannot fail one row; the file is closed when the function returns,
    // so the bytes are on their way before a child opens it.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The text in UTF-16 or UTF-32, without a byte order mark.
QByteArray encoded(const QString& text, QStringConverter::Encoding encoding)
{
    // QStringEncoder writes no byte order mark unless asked, so a row that wants one puts its
    // bytes in front, such as FF FE for little-endian UTF-16.
    QStringEncoder encoder(encoding);
    return encoder(text);
}

QByteArray fixture(const char* name)
{
    // The folder and the slash are joined by the preprocessor, so FIXTURES_DIR must be a string
    // literal. The _data functions call this while they build rows, and a missing file ends the
    // program there rather than giving a row with an empty document.
    QFile file(QStringLiteral(FIXTURES_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

} // namespace

// QTest runs the private slots in the order declared here, and calls a slot named X_data to fill
// the rows before it runs X for each of them. itemDepthRuns and itemPathRuns call run, and
// closedStreams calls writeErrors, so those tables must keep the column names and types that the
// shared body fetches.
class ConvertCommandTest : public QObject {
    Q_OBJECT

private slots:
    void run_data();
    void run();
    void decoding_data();
    void decoding();
    void compressedInput_data();
    void compressedInput();
    void writeErrors_data();
    void writeErrors();
    void severalFiles_data();
    void severalFiles();
    void parallelRunMatchesOneThread();
    void help();
    void itemsMatchWholeTree_data();
    void itemsMatchWholeTree();
    void itemsBeforeAnError_data();
    void itemsBeforeAnError();
    void itemDepthRuns_data();
    void itemDepthRuns();
    void itemsWriteError();
    void itemPathRuns_data();
    void itemPathRuns();
    void itemPathAgreesWithItemDepth_data();
    void itemPathAgreesWithItemDepth();
    void progressOnATerminal_data();
    void progressOnATerminal();
    void itemsAcrossPieces_data();
    void itemsAcrossPieces();
    void itemsBeforeBadBytes_data();
    void itemsBeforeBadBytes();
    void closedStreams_data();
    void closedStreams();
    void resourceLimits_data();
    void resourceLimits();
    void memoryRunningOut_data();
    void memoryRunningOut();
    void threadsUnderAddressLimit_data();
    void threadsUnderAddressLimit();
    void signalWhileWriting_data();
    void signalWhileWriting();
    void itemsRefusedAsWhole_data();
    void itemsRefusedAsWhole();
    void itemsOutsideItemsCostLittle_data();
    void itemsOutsideItemsCostLittle();
    void itemsWrappingCostsLittle_data();
    void itemsWrappingCostsLittle();
    void itemsAsTheirEndTagsArrive_data();
    void itemsAsTheirEndTagsArrive();
    void standardInputFromAFile_data();
    void standardInputFromAFile();
    void partUsageErrors_data();
    void partUsageErrors();
    void partOfAnotherFile_data();
    void partOfAnotherFile();
    void refusedPlans_data();
    void refusedPlans();
    void partsOfADocument_data();
    void partsOfADocument();
    void listedMembers_data();
    void listedMembers();
    void planOnRanges_data();
    void planOnRanges();
};

void ConvertCommandTest::run_data()
{
    // The column names are what QFETCH looks up at run time, here and in the other bodies that
    // call run(). Renaming one without the others fails at run time, not when compiled.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");

    const QByteArray shelf = fixture("shelf.xml");
    // Members stand in sorted order, not the document's: "#text" comes before "@id", and "@id"
    // before "note" and "title". The two book elements form one list, and the empty element is
    // null.
    const QByteArray compact = R"({"shelf":{"@owner":"ann","book":[{"#text":"Dune","@id":"1"},)"
                               R"({"@id":"2","note":{"#text":"<first> edition"},"title":"Emma"}],)"
                               R"("empty":null}})"
                               "\n";

    // Without --compact one document is written indented, which is the layout shelf.json holds;
    // the two rows after it give the same document on standard input in the compact layout.
    QTest::newRow("file, indented") << QStringList { "shelf.xml" } << QByteArray() << 0
                                    << fixture("shelf.json") << QByteArray();
    QTest::newRow("stdin, compact")
        << QStringList { "--compact" } << shelf << 0 << compact << QByteArray();
    QTest::newRow("dash is stdin")
        << QStringList { "--compact", "-" } << shelf << 0 << compact << QByteArray();
    QTest::newRow("version") << QStringList { "--version" } << QByteArray() << 0
                             << QByteArray("tavren-convert " TAVREN_VERSION "\n") << QByteArray();

    // The column counts the characters read so far: "<a>", "<b>" and "</a>" are 3 + 3 + 4, so the
    // mismatch is reported at 10, just past the end tag.
    QTest::newRow("not well-formed, stdin")
        << QStringList() << QByteArray("<a><b></a>") << 1 << QByteArray()
        << QByteArray("<stdin>:1:10: error: Opening and ending tag mismatch.\n");
    QTest::newRow("not well-formed, file")
        << QStringList { "duplicate-attribute.xml" } << QByteArray() << 1 << QByteArray()
        << QByteArray("duplicate-attribute.xml:2:18: error: Attribute 'x' redefined.\n");
    QTest::newRow("empty input") << QStringList() << QByteArray() << 1 << QByteArray()
                                 << QByteArray("<stdin>:1:0: error: Premature end of document.\n");
    QTest::newRow("control character in an attribute name")
        << QStringList() << QByteArray("<a i\x01=\"1\"/>") << 1 << QByteArray()
        << QByteArray("<stdin>: error: not well-formed: a document type declaration out of place, "
                      "or a character or character reference that XML does not allow\n");
    QTest::newRow("character reference with a 0x prefix")
        << QStringList() << QByteArray("<a>&#x0x41;</a>") << 1 << QByteArray()
        << QByteArray("<stdin>: error: not well-formed: a document type declaration out of place, "
                      "or a character or character reference that XML does not allow\n");
    QTest::newRow("doctype with '>' in a literal")
        << QStringList { "--compact" } << QByteArray(R"(<!DOCTYPE a SYSTEM "x>y"><a/>)") << 0
        << QByteArray("{\"a\":null}\n") << QByteArray();
    QTest::newRow("too deep")
        << QStringList() << QByteArray("<a>").repeated(1100) + QByteArray("</a>").repeated(1100)
        << 1 << QByteArray()
        << QByteArray("<stdin>: error: cannot convert: nested deeper than a value tree can hold\n");
    // The elements are about 700 deep, fewer than the 1,100 of the row above, but each level holds
    // two children of one name. Those make a list inside an object, two levels of the tree for one
    // of the document, so about 1,400 in all.
    QTest::newRow("lists push past the depth")
        << QStringList() << QByteArray("<a><a/>").repeated(700) + QByteArray("</a>").repeated(700)
        << 1 << QByteArray()
        << QByteArray("<stdin>: error: cannot convert: nested deeper than a value tree can hold\n");
    // 1,023 elements around one more make 1,024. The attribute turns the innermost value from null
    // into a map, which needs a level of its own, and that level is the one too many.
    QTest::newRow("a map at the deepest element")
        << QStringList()
        << QByteArray("<a>").repeated(1023) + "<a k=\"1\"/>" + QByteArray("</a>").repeated(1023)
        << 1 << QByteArray()
        << QByteArray("<stdin>: error: cannot convert: nested deeper than a value tree can hold\n");
    QTest::newRow("byte order mark before a doctype")
        << QStringList { "--compact" } << QByteArray("\xEF\xBB\xBF<!DOCTYPE a><a/>") << 0
        << QByteArray("{\"a\":null}\n") << QByteArray();

    QTest::newRow("missing file")
        << QStringList { "no-such.xml" } << QByteArray() << 2 << QByteArray()
        << QByteArray("tavren-convert: cannot read no-such.xml: No such file or directory\n");
    QTest::newRow("unknown option")
        << QStringList { "--bogus" } << QByteArray() << 2 << QByteArray()
        << QByteArray("tavren-convert: Unknown option 'bogus'.\n"
                      "Try 'tavren-convert --help' for more information.\n");
    // Qt's command line parser adds --help-all together with its help option. This row and the
    // check in help() hold the command to refusing it and to not listing it.
    QTest::newRow("help-all is not offered")
        << QStringList { "--help-all" } << QByteArray() << 2 << QByteArray()
        << QByteArray("tavren-convert: Unknown option 'help-all'.\n"
                      "Try 'tavren-convert --help' for more information.\n");
    // An option of one value given twice would otherwise have the last win unseen.
    const QByteArray usage = "Try 'tavren-convert --help' for more information.\n";
    QTest::newRow("--item-path given twice")
        << QStringList { "--item-path", "/shelf/book", "--item-path", "/shelf/empty", "shelf.xml" }
        << QByteArray() << 2 << QByteArray()
        << "tavren-convert: --item-path given twice, as '/shelf/book' and '/shelf/empty'.\n"
            + usage;
    QTest::newRow("--item-depth given twice, the same both times")
        << QStringList { "--item-depth", "2", "--item-depth", "2", "shelf.xml" } << QByteArray()
        << 2 << QByteArray()
        << "tavren-convert: --item-depth given twice, as '2' and '2'.\n" + usage;
    QTest::newRow("--item-depth given twice, on standard input")
        << QStringList { "--item-depth", "2", "--item-depth", "3" } << fixture("shelf.xml") << 2
        << QByteArray() << "tavren-convert: --item-depth given twice, as '2' and '3'.\n" + usage;
    QTest::newRow("--item-depth given twice for a plan")
        << QStringList { "--plan", "2", "--item-depth", "2", "--item-depth", "3", "shelf.xml" }
        << QByteArray() << 2 << QByteArray()
        << "tavren-convert: --item-depth given twice, as '2' and '3'.\n" + usage;
    // -j and --jobs are two names of one option, so giving both is giving it twice. The message
    // uses the short name, with the values in the order they came.
    QTest::newRow("-j given twice, by both its names")
        << QStringList { "-j", "2", "--jobs", "4", "shelf.xml" } << QByteArray() << 2
        << QByteArray() << "tavren-convert: -j given twice, as '2' and '4'.\n" + usage;
    QTest::newRow("--plan given twice")
        << QStringList { "--plan", "2", "--plan", "3", "--item-depth", "2", "shelf.xml" }
        << QByteArray() << 2 << QByteArray()
        << "tavren-convert: --plan given twice, as '2' and '3'.\n" + usage;
    QTest::newRow("--part given twice")
        << QStringList { "--part", "1", "--part", "2", "--plan", "plan.json", "shelf.xml" }
        << QByteArray() << 2 << QByteArray()
        << "tavren-convert: --part given twice, as '1' and '2'.\n" + usage;
    QTest::newRow("--plan-range not K/R")
        << QStringList { "--plan", "2", "--item-depth", "2", "--plan-range", "2", "shelf.xml" }
        << QByteArray() << 2 << QByteArray()
        << "tavren-convert: --plan-range needs K/R, range K of R ranges (R from 1 to 4096), not "
           "'2'.\n"
            + usage;
    // K must not pass R: 4/3 has the right form, but there is no fourth range of three, and the
    // message is the one for a wrong form.
    QTest::newRow("--plan-range past its ranges")
        << QStringList { "--plan", "2", "--item-depth", "2", "--plan-range", "4/3", "shelf.xml" }
        << QByteArray() << 2 << QByteArray()
        << "tavren-convert: --plan-range needs K/R, range K of R ranges (R from 1 to 4096), not "
           "'4/3'.\n"
            + usage;
    QTest::newRow("--plan-range with --plan-ranges")
        << QStringList { "--plan", "2", "--item-depth", "2", "--plan-range", "1/3", "--plan-ranges",
               "ranges.jsonl", "shelf.xml" }
        << QByteArray() << 2 << QByteArray()
        << "tavren-convert: --plan-range excludes --plan-ranges and --plan-seal.\n" + usage;
    QTest::newRow("--plan-seal without --plan-ranges")
        << QStringList { "--plan", "2", "--item-depth", "2", "--plan-seal", "1", "shelf.xml" }
        << QByteArray() << 2 << QByteArray()
        << "tavren-convert: --plan-seal needs --plan-ranges RANGES.\n" + usage;
    QTest::newRow("--plan-seal not a part")
        << QStringList { "--plan", "2", "--item-depth", "2", "--plan-ranges", "ranges.jsonl",
               "--plan-seal", "0", "shelf.xml" }
        << QByteArray() << 2 << QByteArray()
        << "tavren-convert: --plan-seal needs a part from 1 to 1024, not '0'.\n" + usage;
    // --plan takes a count of parts when a plan is made and a plan's file beside --part.
    // --plan-range belongs to the making, so here the message names the option that does not fit.
    QTest::newRow("--plan-range with --part")
        << QStringList { "--part", "1", "--plan", "plan.json", "--plan-range", "1/2", "shelf.xml" }
        << QByteArray() << 2 << QByteArray()
        << "tavren-convert: --plan-range goes with --plan N, not --part.\n" + usage;
    QTest::newRow("--plan-range given twice")
        << QStringList { "--plan", "2", "--item-depth", "2", "--plan-range", "1/2", "--plan-range",
               "2/2", "shelf.xml" }
        << QByteArray() << 2 << QByteArray()
        << "tavren-convert: --plan-range given twice, as '1/2' and '2/2'.\n" + usage;
    QTest::newRow("--plan-range without a selection")
        << QStringList { "--plan", "2", "--plan-range", "1/2", "shelf.xml" } << QByteArray() << 2
        << QByteArray() << "tavren-convert: --plan needs --item-depth or --item-path.\n" + usage;
    QTest::newRow("--plan-ranges of a file that is missing")
        << QStringList { "--plan", "2", "--item-depth", "2", "--plan-ranges", "no-such.jsonl",
               "shelf.xml" }
        << QByteArray() << 2 << QByteArray()
        << QByteArray("tavren-convert: cannot read no-such.jsonl: No such file or directory\n");
    QTest::newRow("--compact given twice is taken, having no value")
        << QStringList { "--compact", "--compact" } << shelf << 0 << compact << QByteArray();
    QTest::newRow("no threads") << QStringList { "-j", "0", "shelf.xml" } << QByteArray() << 2
                                << QByteArray()
                                << QByteArray(
                                       "tavren-convert: -j needs a positive number, not '0'.\n"
                                       "Try 'tavren-convert --help' for more information.\n");
}

void ConvertCommandTest::run()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);

    // Standard error is compared first: QCOMPARE leaves the function at the first difference, so a
    // failing row shows what the command said before a bare difference in status.
    const Result result = runCommand(arguments, input);
    QCOMPARE(result.errors, errors);
    QCOMPARE(result.output, output);
    QCOMPARE(result.exitCode, exitCode);
}

// Each document on standard input; a result is the compact JSON, an error the line for it.
void ConvertCommandTest::decoding_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");

    // One character takes two bytes in UTF-8 and the other four, and the second is a surrogate
    // pair in UTF-16. The rows that encode this text expect the same JSON, whatever bytes it came
    // in.
    const QString cafe = QStringLiteral("<a>caf\u00e9 \U0001F600</a>");
    const QByteArray cafeJson = "{\"a\":\"caf\xC3\xA9 \xF0\x9F\x98\x80\"}\n";
    const QByteArray latin1Declaration = R"(<?xml version="1.0" encoding="ISO-8859-1"?>)";

    QTest::newRow("Latin-1 declared")
        << latin1Declaration + "<a>caf\xE9 \xBD</a>" << 0
        << QByteArray("{\"a\":\"caf\xC3\xA9 \xC2\xBD\"}\n") << QByteArray();
    // Bytes 93, 80 and 94 are U+201C, U+20AC and U+201D in windows-1252 but control characters in
    // ISO-8859-1, so reading one encoding as the other would show in the output.
    QTest::newRow("windows-1252 declared, quotes and euro sign beyond Latin-1")
        << QByteArray("<?xml version='1.0' encoding='windows-1252'?><a>\x93\x80\x94</a>") << 0
        << QByteArray("{\"a\":\"\xE2\x80\x9C\xE2\x82\xAC\xE2\x80\x9D\"}\n") << QByteArray();
    QTest::newRow("UTF-16 LE with a byte order mark")
        << QByteArray("\xFF\xFE") + encoded(cafe, QStringConverter::Utf16LE) << 0 << cafeJson
        << QByteArray();
    QTest::newRow("UTF-16 BE with a byte order mark and a declaration") << QByteArray("\xFE\xFF")
            + encoded(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + cafe,
                QStringConverter::Utf16BE) << 0 << cafeJson << QByteArray();
    QTest::newRow("UTF-16 LE without a mark, from its first characters")
        << encoded(QStringLiteral("<?xml version=\"1.0\"?>") + cafe, QStringConverter::Utf16LE) << 0
        << cafeJson << QByteArray();
    QTest::newRow("UTF-8 with a byte order mark")
        << QByteArray("\xEF\xBB\xBF") + cafe.toUtf8() << 0 << cafeJson << QByteArray();
    // 8,300 spaces at two bytes each are 16,600 bytes, past 16 KiB (16,384), so the encoding lies
    // beyond what is searched. The same contradiction in a short declaration is refused, as a row
    // further down shows; here the byte order mark decides and the document converts.
    QTest::newRow("a declaration that ends past the first 16 KiB names no encoding")
        << QByteArray("\xFF\xFE")
            + encoded(QStringLiteral("<?xml version=\"1.0\"") + QString(8300, u' ')
                    + QStringLiteral(" encoding=\"UTF-8\"?><a/>"),
                QStringConverter::Utf16LE)
        << 0 << QByteArray("{\"a\":null}\n") << QByteArray();
    // With that character the text is a start tag and not a declaration. The name, a space,
    // version="1.0", another space and encoding="UTF-8" fill 36 characters, so the "?" that the
    // reader cannot take is the 37th.
    QTest::newRow("a character beyond Latin-1 after '<' makes no declaration")
        << QByteArray("\xFF\xFE")
            + encoded(QStringLiteral("<\u4e00xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"),
                QStringConverter::Utf16LE)
        << 1 << QByteArray()
        << QByteArray("<stdin>:1:37: error: Expected '>' or '/', but got '?'.\n");
    QTest::newRow("UTF-8 byte order mark and a UTF-8 declaration, by either name")
        << QByteArray("\xEF\xBB\xBF<?xml version='1.0' encoding='utf8'?>") + cafe.toUtf8() << 0
        << cafeJson << QByteArray();
    QTest::newRow("UTF-16 LE with a byte order mark and its own byte order declared")
        << QByteArray("\xFF\xFE")
            + encoded(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>") + cafe,
                QStringConverter::Utf16LE)
        << 0 << cafeJson << QByteArray();
    QTest::newRow("no declaration is UTF-8") << cafe.toUtf8() << 0 << cafeJson << QByteArray();
    // The mark for UTF-32 LE begins with the two bytes of the one for UTF-16 LE, so the longer
    // must be told apart first. The length is given because the literal holds NUL bytes, at which
    // a plain C string would end.
    QTest::newRow("UTF-32 LE with a byte order mark")
        << QByteArray("\xFF\xFE\x00\x00", 4) + encoded(cafe, QStringConverter::Utf32LE) << 0
        << cafeJson << QByteArray();

    // Offsets count bytes from 0: "<a>caf" fills 0 to 5, so the byte E9 is at 6. It would open a
    // sequence of three bytes in UTF-8, and "<" cannot continue it.
    QTest::newRow("invalid UTF-8, Latin-1 bytes undeclared")
        << QByteArray("<a>caf\xE9</a>") << 1 << QByteArray()
        << QByteArray("<stdin>: error: not valid UTF-8 at byte offset 6\n");
    // The mark is part of the count: 3 bytes of it, 3 of "<a>" and 2 of a whole character put the
    // lone C3 at offset 8.
    QTest::newRow("invalid UTF-8 after a byte order mark, counted from the file's start")
        << QByteArray("\xEF\xBB\xBF<a>\xC3\xA9\xC3</a>") << 1 << QByteArray()
        << QByteArray("<stdin>: error: not valid UTF-8 at byte offset 8\n");
    QTest::newRow("UTF-8 cut short at the end")
        << QByteArray("<a>x</a>\xE2\x82") << 1 << QByteArray()
        << QByteArray("<stdin>: error: not valid UTF-8 at byte offset 8\n");
    // ED A0 80 would be U+D800, a surrogate, which UTF-8 does not allow even though the bytes have
    // the pattern of a sequence of three.
    QTest::newRow("UTF-8 encoded surrogate")
        << QByteArray("<a>\xED\xA0\x80</a>") << 1 << QByteArray()
        << QByteArray("<stdin>: error: not valid UTF-8 at byte offset 3\n");
    // Two bytes of mark and three characters of two bytes each come before it, so the unpaired
    // unit starts at offset 8. In little-endian order 00 D8 is U+D800, and the "<" after it is no
    // second half.
    QTest::newRow("UTF-16 lone surrogate")
        << QByteArray("\xFF\xFE") + encoded(QStringLiteral("<a>"), QStringConverter::Utf16LE)
            + QByteArray("\x00\xD8", 2) + encoded(QStringLiteral("</a>"), QStringConverter::Utf16LE)
        << 1 << QByteArray() << QByteArray("<stdin>: error: not valid UTF-16LE at byte offset 8\n");
    // The mark and the four characters of "<a/>" fill 10 bytes. The line feed added as a single
    // byte is half a unit, and the error points at where that unit begins.
    QTest::newRow("UTF-16 odd byte at the end")
        << QByteArray("\xFE\xFF") + encoded(QStringLiteral("<a/>"), QStringConverter::Utf16BE)
            + "\n"
        << 1 << QByteArray()
        << QByteArray("<stdin>: error: not valid UTF-16BE at byte offset 10\n");
    // The declaration takes 42 bytes, "<a>" three and the character 93 FA two, so the next begins
    // at 47. 81 opens a pair in Shift_JIS, and a space cannot close one.
    QTest::newRow("invalid in the declared encoding")
        << QByteArray("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>\x93\xFA\x81 </a>") << 1
        << QByteArray() << QByteArray("<stdin>: error: not valid Shift_JIS at byte offset 47\n");
    QTest::newRow("unknown encoding name")
        << QByteArray("<?xml version=\"1.0\" encoding=\"x-klingon\"?><a/>") << 1 << QByteArray()
        << QByteArray("<stdin>: error: unknown encoding \"x-klingon\" in the XML declaration\n");
    // XML makes a byte order mark that contradicts the declaration a fatal error.
    QTest::newRow("UTF-8 byte order mark, Latin-1 declared")
        << QByteArray("\xEF\xBB\xBF") + latin1Declaration + cafe.toUtf8() << 1 << QByteArray()
        << QByteArray("<stdin>: error: the byte order mark says UTF-8 but the declaration says "
                      "ISO-8859-1\n");
    QTest::newRow("UTF-16 byte order mark, UTF-8 declared")
        << QByteArray("\xFF\xFE")
            + encoded(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + cafe,
                QStringConverter::Utf16LE)
        << 1 << QByteArray()
        << QByteArray("<stdin>: error: the byte order mark says UTF-16 but the declaration says "
                      "utf-8\n");
    QTest::newRow("UTF-16 byte order mark, single-byte encoding declared")
        << QByteArray("\xFE\xFF")
            + encoded(QStringLiteral("<?xml version='1.0' encoding='windows-1252'?><a/>"),
                QStringConverter::Utf16BE)
        << 1 << QByteArray()
        << QByteArray("<stdin>: error: the byte order mark says UTF-16 but the declaration says "
                      "windows-1252\n");
    QTest::newRow("UTF-16 BE byte order mark, the other byte order declared")
        << QByteArray("\xFE\xFF")
            + encoded(QStringLiteral("<?xml version='1.0' encoding='UTF-16LE'?><a/>"),
                QStringConverter::Utf16BE)
        << 1 << QByteArray()
        << QByteArray("<stdin>: error: the byte order mark says UTF-16BE but the declaration says "
                      "UTF-16LE\n");
    // The declaration as Qt's reader reads it, pseudo-attributes that XML does not name included.
    QTest::newRow("a quoted '?>' before the encoding")
        << QByteArray(R"(<?xml version="1.0" xmlns:x="?>" encoding="ISO-8859-1"?><a>caf)")
            + "\xE9</a>"
        << 0 << QByteArray("{\"a\":\"caf\xC3\xA9\"}\n") << QByteArray();
    QTest::newRow("a pseudo-attribute whose name holds 'encoding' before the encoding")
        << QByteArray(R"(<?xml version="1.0" xmlns:myencoding="UTF-16" encoding="ISO-8859-1"?>)")
            + "<a>caf\xE9</a>"
        << 0 << QByteArray("{\"a\":\"caf\xC3\xA9\"}\n") << QByteArray();
    QTest::newRow("a reference in the encoding's name")
        << QByteArray(R"(<?xml version="1.0" encoding="ISO&#45;8859-1"?><a>caf)") + "\xE9</a>" << 0
        << QByteArray("{\"a\":\"caf\xC3\xA9\"}\n") << QByteArray();
    QTest::newRow("two encodings, the last of which counts")
        << QByteArray(R"(<?xml version="1.0" encoding="UTF-16" encoding="ISO-8859-1"?><a>caf)")
            + "\xE9</a>"
        << 0 << QByteArray("{\"a\":\"caf\xC3\xA9\"}\n") << QByteArray();
    QTest::newRow("a declaration Qt's reader refuses names no encoding")
        << QByteArray(R"(<?xml encoding="UTF-16" version="1.0"?><a/>)") << 1 << QByteArray()
        << QByteArray("<stdin>:1:7: error: Expected 'version', but got '[a-zA-Z]'.\n");
    QTest::newRow("a U+FEFF after the byte order mark, a character before the root")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF<a/>") << 1 << QByteArray()
        << QByteArray("<stdin>:1:1: error: Start tag expected.\n");
    // bzip2's magic number is "BZh" and a digit from 1 to 9. The 0 here does not fit, so the bytes
    // go on as text and fail as text before the root.
    QTest::newRow("'BZh' without bzip2's block size after it is not taken for bzip2") << QByteArray(
        "BZh0<a/>") << 1 << QByteArray() << QByteArray("<stdin>:1:1: error: Start tag expected.\n");
    // Single bytes that name UTF-16 could be read as such only by pairing them up into other
    // characters, so the contradiction is reported instead. The row with two encodings above
    // passes because the last name given is the one that counts.
    QTest::newRow("UTF-16 declared in single bytes")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>") << 1 << QByteArray()
        << QByteArray(
               "<stdin>: error: the XML declaration names UTF-16, but is not written in it\n");
}

void ConvertCommandTest::decoding()
{
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);

    const Result result = runCommand({ QStringLiteral("--compact") }, input);
    QCOMPARE(result.errors, errors);
    QCOMPARE(result.output, output);
    QCOMPARE(result.exitCode, exitCode);
}

// A compressed file, given by name or on standard input, on every route: no XML begins with a
// compression format's magic number, so the message says what the file is and how to read it.
// The script runs in a folder that holds the file, "$0" the command, "$1" the file's name.
void ConvertCommandTest::compressedInput_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");

    // A way of handing the file to the command, tried below with each of the compression formats.
    // The script sees the file only as "$1", so one script serves them all.
    struct Route {
        const char* name;
        const char* script;
        // Chooses the name in front of the message: "<stdin>" where the command got no file name,
        // else the file's own.
        bool onStandardInput;
        int messages; // one for each time the file is given
        // What standard output holds besides the message. Several whole files write a null line
        // for each that failed; the other routes print nothing.
        const char* output;
    };
    // A route added here is run for the four formats below, 18 routes giving 72 rows. Routes that
    // differ only in -j stay apart because the tests do not take for granted that each number of
    // threads looks at the first bytes alike.
    const Route routes[] = {
        { "whole, from the file", R"("$0" "$1")", false, 1, "" },
        { "whole, from the file, -j 1", R"("$0" -j 1 "$1")", false, 1, "" },
        { "whole, from the file, -j 4", R"("$0" -j 4 "$1")", false, 1, "" },
        { "whole, standard input from the file", R"("$0" < "$1")", true, 1, "" },
        { "whole, from a pipe", R"(cat "$1" | "$0")", true, 1, "" },
        { "whole, from a pipe given as -, -j 1", R"(cat "$1" | "$0" -j 1 -)", true, 1, "" },
        { "several files: its lines are null", R"("$0" -j 4 "$1" "$1")", false, 2, "null\nnull\n" },
        { "items, from the file", R"("$0" --item-depth 2 "$1")", false, 1, "" },
        { "items, from the file, -j 1", R"("$0" -j 1 --item-depth 2 "$1")", false, 1, "" },
        { "items, from the file, -j 4", R"("$0" -j 4 --item-path /shelf/book "$1")", false, 1, "" },
        { "items, standard input from the file", R"("$0" --item-depth 2 < "$1")", true, 1, "" },
        { "items, from a pipe", R"(cat "$1" | "$0" --item-path /shelf/book)", true, 1, "" },
        { "items, from a pipe, -j 1", R"(cat "$1" | "$0" -j 1 --item-depth 2)", true, 1, "" },
        { "items, from a pipe, -j 4", R"(cat "$1" | "$0" -j 4 --item-depth 2 -)", true, 1, "" },
        // A stream may hand over fewer bytes than the magic number first.
        { "items, from a pipe that writes one byte first",
            R"({ head -c 1 "$1"; sleep 0.2; tail -c +2 "$1"; } | "$0" --item-depth 2)", true, 1,
            "" },
        { "items, several files: no line of their own", R"("$0" --item-depth 2 "$1" "$1")", false,
            2, "" },
        { "items by name at any depth, Qt's reader alone", R"("$0" --item-path //book "$1")", false,
            1, "" },
        { "a part of its plan",
            R"("$0" --plan 2 --item-depth 2 "$1" > plan.json && "$0" --part 1 --plan plan.json "$1")",
            false, 1, "" },
    };
    struct Format {
        const char* file;
        const char* name;
        const char* decompressor;
    };
    const Format formats[] = {
        { "shelf.xml.zst", "zstd", "zstd -dc" },
        { "shelf.xml.gz", "gzip", "gzip -dc" },
        { "shelf.xml.xz", "xz", "xz -dc" },
        { "shelf.xml.bz2", "bzip2", "bzip2 -dc" },
    };
    for (const Format& format : formats) {
        for (const Route& route : routes) {
            // The message is built from the tables: the source's name, the format's name and the
            // command line that reads the format. It is repeated once for each time the route
            // gives the file.
            const QByteArray message = QByteArray(route.onStandardInput ? "<stdin>" : format.file)
                + ": error: " + format.name + "-compressed, not XML; decompress it first: "
                + format.decompressor + " FILE | tavren-convert ... -\n";
            QTest::addRow("%s, %s", format.name, route.name)
                << QString::fromUtf8(route.script) << QString::fromUtf8(format.file)
                << QByteArray(route.output) << message.repeated(route.messages);
        }
    }
}

void ConvertCommandTest::compressedInput()
{
    QFETCH(QString, script);
    QFETCH(QString, file);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);

    // The fixture is copied to a folder of its own, since the script runs in that folder and the
    // plan route writes plan.json there.
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    writeFile(directory.filePath(file), fixture(qPrintable(file)));
    QProcess process;
    process.setProcessEnvironment(commandEnvironment());
    process.setWorkingDirectory(directory.path());
    // For "sh -c", the first argument after the script becomes $0 and the next $1. The command's
    // path therefore arrives as "$0", and neither it nor the file's name has to be quoted into the
    // script.
    process.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), script, QStringLiteral(TAVREN_CONVERT), file });
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.readAllStandardError(), errors);
    QCOMPARE(process.readAllStandardOutput(), output);
    // The status of a document that does not decode.
    QCOMPARE(process.exitCode(), 1);
}

// Standard output is a full device, a file at the size limit, or a pipe whose reader has gone;
// the JSON is far larger than a pipe holds, so the writer meets the closed pipe.
void ConvertCommandTest::writeErrors_data()
{
    // Each script ends by printing the command's status to standard error, since standard output
    // is the very thing that fails. One comparison then covers both the message and the status.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("errors");

    const QByteArray noSpace = "tavren-convert: cannot write output: No space left on device\n";
    const QByteArray brokenPipe = "tavren-convert: cannot write output: Broken pipe\n";
    QTest::newRow("full device") << QStringLiteral(
        "\"$0\" \"$1\" > /dev/full; echo \"exit $?\" >&2")
                                 << noSpace + "exit 2\n";
    // Past the size limit the system also sends SIGXFSZ, which by default ends a process. The row
    // expects a failed write instead, with its message and status 2. The parentheses keep the
    // limit within a subshell.
    QTest::newRow("file size limit")
        << QStringLiteral("(ulimit -f 10; \"$0\" \"$1\" > \"$1.json\"; echo \"exit $?\" >&2)")
        << QByteArray("tavren-convert: cannot write output: File too large\nexit 2\n");
    // A signal that the shell ignores stays ignored in the programs it starts, so the write fails
    // with "Broken pipe" and the command can report it.
    QTest::newRow("closed pipe, signal ignored") << QStringLiteral(
        "trap '' PIPE; { \"$0\" \"$1\"; echo \"exit $?\" >&2; } | head -c 1 > /dev/null")
                                                 << brokenPipe + "exit 2\n";
    // Nothing is printed here, as SIGPIPE ends the command before it could. A shell reports an end
    // by a signal as 128 plus its number, so SIGPIPE's 13 gives 141.
    QTest::newRow("closed pipe, signal at its default: ends like any filter")
        << QStringLiteral("{ \"$0\" \"$1\"; echo \"exit $?\" >&2; } | head -c 1 > /dev/null")
        << QByteArray("exit ") + QByteArray::number(128 + SIGPIPE) + "\n";
}

void ConvertCommandTest::writeErrors()
{
    QFETCH(QString, script);
    QFETCH(QByteArray, errors);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString large = directory.filePath(QStringLiteral("large.xml"));
    // 100,000 values take at least 8 bytes each in the JSON, some 800 kB, against the 64 KiB that
    // a pipe holds by default on Linux. A writer cannot finish before the reader has gone.
    writeFile(large, "<r>" + QByteArray("<item>value</item>").repeated(100000) + "</r>");

    QProcess process;
    process.setProcessEnvironment(commandEnvironment());
    // The shell starts with SIGPIPE at its default, whatever the test runner has; a script that
    // ignores it says so itself, since Qt versions differ in what they reset after this runs.
    process.setChildProcessModifier([] { std::signal(SIGPIPE, SIG_DFL); });
    process.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), script, QStringLiteral(TAVREN_CONVERT), large });
    QVERIFY(process.waitForFinished(60000));
    // The process here is the shell, so its own exit code says nothing of the command; the
    // command's is in the "exit" line at the end of this text.
    QCOMPARE(process.readAllStandardError(), errors);
}

// Arguments in fixtures/; several files give one compact line each, in argument order, and
// the worst exit status.
void ConvertCommandTest::severalFiles_data()
{
    // The paths are relative to the fixtures folder, in which runCommand starts the command unless
    // told otherwise, so the messages hold bare file names.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");

    const QByteArray shelf = R"({"shelf":{"@owner":"ann","book":[{"#text":"Dune","@id":"1"},)"
                             R"({"@id":"2","note":{"#text":"<first> edition"},"title":"Emma"}],)"
                             R"("empty":null}})"
                             "\n";
    // The root's three children, a line each. The two books stay apart here, where the whole
    // document gathers them into a list.
    const QByteArray shelfItems = R"({"book":{"#text":"Dune","@id":"1"}})"
                                  "\n"
                                  R"({"book":{"@id":"2","note":{"#text":"<first> edition"},)"
                                  R"("title":"Emma"}})"
                                  "\n"
                                  R"({"empty":null})"
                                  "\n";
    const QByteArray notWellFormed
        = "duplicate-attribute.xml:2:18: error: Attribute 'x' redefined.\n";
    const QByteArray missing
        = "tavren-convert: cannot read no-such.xml: No such file or directory\n";

    QTest::newRow("two files: JSON Lines")
        << QStringList { "shelf.xml", "shelf.xml" } << 0 << shelf + shelf << QByteArray();
    // The null keeps the lines in step with the arguments: the third line belongs to the third
    // file even though the second failed.
    QTest::newRow("one not well-formed among them: its line is null, the others go on, exit 1")
        << QStringList { "shelf.xml", "duplicate-attribute.xml", "shelf.xml" } << 1
        << shelf + "null\n" + shelf << notWellFormed;
    // The three files can be converted at the same time and finish in another order, but lines and
    // messages keep the order of the arguments. Of the statuses 2, 0 and 1 the greatest is the
    // run's.
    QTest::newRow("an unreadable file is worse: exit 2")
        << QStringList { "-j", "3", "no-such.xml", "shelf.xml", "duplicate-attribute.xml" } << 2
        << "null\n" + shelf + "null\n"
        << missing + notWellFormed;
    // Items have no line of their own to fill in for a failed file, so there is no null: the
    // failed one adds nothing to the output but its message.
    QTest::newRow("items: each file's after the file before's, a failed file's up to its error")
        << QStringList { "--item-depth", "2", "shelf.xml", "duplicate-attribute.xml", "shelf.xml" }
        << 1 << shelfItems + shelfItems << notWellFormed;
}

void ConvertCommandTest::severalFiles()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);

    const Result result = runCommand(arguments);
    QCOMPARE(result.errors, errors);
    QCOMPARE(result.output, output);
    QCOMPARE(result.exitCode, exitCode);
}

void ConvertCommandTest::parallelRunMatchesOneThread()
{
    // Files of different sizes finish out of order on several threads; some fail.
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QStringList files;
    // The factor scatters the sizes instead of letting them grow: file 1 has 1,919 items, file 2
    // has 838. Neighbours then take unequal time, and with eight threads a later file is often
    // done before an earlier one.
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("doc%1.xml").arg(i);
        QByteArray text = "<doc n=\"" + QByteArray::number(i) + "\">"
            + QByteArray("<item>x</item>").repeated((i * 7919) % 3000) + "</doc>";
        // Cutting the last byte leaves the end tag open, a fault in the markup; the added FF below
        // is a fault in the encoding. Both kinds of message must keep their order among the
        // threads.
        if (i % 37 == 5)
            text.chop(1);
        else if (i % 53 == 7)
            text.append('\xFF');
        writeFile(directory.filePath(name), text);
        files << name;
    }

    const Result oneThread
        = runCommand(QStringList { "-j", "1" } + files, QByteArray(), directory.path());
    const Result eightThreads
        = runCommand(QStringList { "-j", "8" } + files, QByteArray(), directory.path());
    QCOMPARE(oneThread.exitCode, 1);
    // A failed file's line is null.
    QCOMPARE(oneThread.output.count('\n'), 200);
    // i % 37 == 5 holds for 5, 42, 79, 116, 153 and 190, and i % 53 == 7 for 7, 60, 113 and 166;
    // no number is in both. A document that converts prints no null here, as each has at least its
    // attribute n.
    QCOMPARE(oneThread.output.count("null\n"), 6 + 4);
    QVERIFY(oneThread.errors.contains("doc5.xml:1:"));
    QVERIFY(oneThread.errors.contains("doc7.xml: error: not valid UTF-8"));
    // The run on one thread is the reference: status, lines and messages must not depend on how
    // many threads there are.
    QCOMPARE(eightThreads.exitCode, oneThread.exitCode);
    QVERIFY(eightThreads.output == oneThread.output);
    QVERIFY(eightThreads.errors == oneThread.errors);
}

void ConvertCommandTest::help()
{
    QProcess process;
    process.start(QStringLiteral(TAVREN_CONVERT), { QStringLiteral("--help") });
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray help = process.readAllStandardOutput();
    QVERIFY(help.startsWith("Usage: tavren-convert [options]"));
    QVERIFY(!help.contains("help-all"));
    QVERIFY(help.contains("--compact"));
    // Qt wraps the descriptions; --compact's says what it leaves as it is.
    QVERIFY(help.simplified().contains("several documents and items are one line each anyway"));
    QVERIFY(help.contains("[file...]"));
    QVERIFY(help.contains("--jobs"));
    QVERIFY(help.contains("--item-depth <N>"));
    QVERIFY(help.contains("--item-path <PATH>"));
    QVERIFY(help.contains("--plan <N|PLAN>"));
    QVERIFY(help.contains("--part <K>"));
    // The parts' answer is told where the options are.
    QVERIFY(help.simplified().contains("The document's answer is the parts' lines in order up to "
                                       "the first part that does not exit 0"));
}

namespace {

// The root's elements as the whole document's tree holds them: a name met once maps to its
// value, a repeated one to the list of its values.
QJsonObject rootElements(const QByteArray& wholeJson)
{
    // The outer object has the root as its one member, and begin() takes it, so the whole run must
    // have succeeded before this is called. What no item line can show, the root's attributes and
    // its own text, is taken out; keys() is a copy, so removing in the loop does not disturb it.
    QJsonObject root = QJsonDocument::fromJson(wholeJson).object().begin()->toObject();
    for (const QString& key : root.keys()) {
        if (key.startsWith(QLatin1Char('@')) || key == QLatin1String("#text"))
            root.remove(key);
    }
    return root;
}

// The same, gathered from item lines.
QJsonObject gatheredItems(const QByteArray& lines)
{
    // Values gather under their names in the order of the lines. A name met once then gives its
    // value and a repeated one an array, which is the rule the whole document's tree follows, so
    // the two objects can be compared.
    QJsonObject gathered;
    QHash<QString, QJsonArray> values;
    for (const QByteArray& line : lines.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject item = QJsonDocument::fromJson(line).object();
        // A line that is not one object with one member cannot be an item. The empty result then
        // differs from the expected object and fails the comparison.
        if (item.size() != 1)
            return {};
        values[item.begin().key()].append(item.begin().value());
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        gathered.insert(it.key(), it->size() == 1 ? it->first() : QJsonValue(*it));
    return gathered;
}

} // namespace

// The items of a document large enough to cross many reads, in each encoding and on one thread
// and several, against the whole document's tree.
void ConvertCommandTest::itemsMatchWholeTree_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("jobs");

    QString text = QString::fromUtf8(fixture("items.xml"));
    // 15 is the length of the text searched for, region="north"> with its bracket, so this is the
    // first character of the root's content. The content is copied 3,000 times before the end tag,
    // which with the original makes 3,001 runs of it.
    const qsizetype contentStart = text.indexOf(QLatin1String("region=\"north\">")) + 15;
    const qsizetype contentEnd = text.lastIndexOf(QLatin1String("</catalog>"));
    text.insert(contentEnd, text.mid(contentStart, contentEnd - contentStart).repeated(3000));

    const QByteArray utf8 = text.toUtf8();
    QString latin1Text = text;
    // The declaration must name the encoding the bytes are in, or the document would be read as
    // something else. The two characters beyond U+FFFF have no byte in ISO-8859-1, so they are
    // exchanged for one that has before the text is encoded.
    latin1Text.replace(
        QLatin1String("encoding=\"UTF-8\""), QLatin1String("encoding=\"ISO-8859-1\""));
    latin1Text.replace(QStringLiteral("\U0001F600 \U0001D11E"), QStringLiteral("\u00e9"));
    latin1Text.replace(
        QStringLiteral("\u00fcn\u00efc\u00f6d\u00e9"), QStringLiteral("\u00e0 \u00ff"));
    QStringEncoder toLatin1(QStringConverter::Latin1);
    const QByteArray latin1 = toLatin1(latin1Text);
    QString utf16Text = text;
    // A UTF-16 mark beside a declaration that still said UTF-8 would be refused, so the name
    // changes along with the bytes.
    utf16Text.replace(QLatin1String("encoding=\"UTF-8\""), QLatin1String("encoding=\"UTF-16\""));
    const QByteArray utf16 = QByteArray("\xFF\xFE") + encoded(utf16Text, QStringConverter::Utf16LE);

    QTest::newRow("UTF-8, one thread") << utf8 << QStringLiteral("1");
    QTest::newRow("UTF-8, several threads") << utf8 << QStringLiteral("4");
    QTest::newRow("UTF-16 with a mark, several threads") << utf16 << QStringLiteral("4");
    QTest::newRow("ISO-8859-1 declared, several threads") << latin1 << QStringLiteral("4");
}

void ConvertCommandTest::itemsMatchWholeTree()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, jobs);

    const Result whole = runCommand({ QStringLiteral("--compact") }, document);
    QCOMPARE(whole.exitCode, 0);
    const Result items = runCommand(
        { QStringLiteral("--item-depth"), QStringLiteral("2"), QStringLiteral("-j"), jobs },
        document);
    QCOMPARE(items.errors, QByteArray());
    QCOMPARE(items.exitCode, 0);
    // The content holds six items, and it stands there 3,001 times, so 18,006 lines are due. They
    // have four names between them, as the size of the expected object shows.
    QCOMPARE(items.output.count('\n'), 6 * 3001);
    const QJsonObject expected = rootElements(whole.output);
    QCOMPARE(expected.size(), 4);
    // The two sides are built from different runs: one from the tree of the whole document, the
    // other put together from the item lines. An item lost, doubled or out of order among those of
    // its name makes them differ.
    QVERIFY(gatheredItems(items.output) == expected);
    // What the root itself holds shows in no item.
    QVERIFY(!items.output.contains("urn:parts"));
    QVERIFY(!items.output.contains("urn:quality"));
    QVERIFY(!items.output.contains("north"));
    QVERIFY(!items.output.contains("the root's own text"));

    // The one element at depth 1 is the root, so its line must be the compact whole document, byte
    // for byte, with its attributes and text.
    const Result rootItem
        = runCommand({ QStringLiteral("--item-depth"), QStringLiteral("1") }, document);
    QCOMPARE(rootItem.output, whole.output);
}

// On one thread and on several: the lines before the first error, then its line with the
// position in the whole document, and exit 1.
void ConvertCommandTest::itemsBeforeAnError_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");

    // 550,000 bytes of items before the fault, so it lies several reads into the input and the
    // position has to be carried across them.
    const QByteArray items = QByteArray("  <a>1</a>\n").repeated(50000);
    const QByteArray lines = QByteArray("{\"a\":\"1\"}\n").repeated(50000);

    QTest::newRow("malformed markup after many reads")
        << "<r>\n" + items + "  <b x=\"1\" x=\"2\"/>\n</r>\n"
        << lines << QByteArray("<stdin>:50002:18: error: Attribute 'x' redefined.\n");
    QTest::newRow("cut short after the last item") << "<r>\n"
            + items << lines << QByteArray("<stdin>:50002:0: error: Premature end of document.\n");
    QTest::newRow("content after the root element")
        << "<r>\n" + items + "</r>\n<!-- c -->\n" + QByteArray(300000, ' ') + "x" << lines
        << QByteArray("<stdin>:50004:300001: error: Extra content at end of document.\n");
    // The position is that of the item's start tag, after two spaces, and not of the level at
    // which the depth ran out: the fault is the item's as a whole.
    QTest::newRow("an item that cannot convert, at its start tag")
        << "<r>\n" + items + "  " + QByteArray("<b>").repeated(1100)
            + QByteArray("</b>").repeated(1100) + "\n</r>"
        << lines
        << QByteArray("<stdin>:50002:2: error: cannot convert: nested deeper than a value tree "
                      "can hold\n");
    // Undecodable bytes have no line or column, so the message gives a byte offset: 4 for "<r>"
    // and its line feed, the items, and 5 for two spaces and "<b>".
    QTest::newRow("bytes that do not decode") << "<r>\n" + items + "  <b>\xFF</b>\n</r>" << lines
                                              << "<stdin>: error: not valid UTF-8 at byte offset "
            + QByteArray::number(4 + items.size() + 5) + "\n";
}

void ConvertCommandTest::itemsBeforeAnError()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);

    // The same expectation for both numbers of threads: with several, items after the fault may
    // already be at work, and none of their lines may show.
    for (const char* jobs : { "1", "4" }) {
        const Result result = runCommand({ "--item-depth", "2", "-j", jobs }, input);
        QCOMPARE(result.errors, errors);
        QVERIFY(result.output == output);
        QCOMPARE(result.exitCode, 1);
    }
}

void ConvertCommandTest::itemDepthRuns_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");

    const QByteArray document = "<r k=\"v\"><a>1</a><b><c/></b><a>2</a></r>";
    const QByteArray usage = "Try 'tavren-convert --help' for more information.\n";
    QTest::newRow("standard input")
        << QStringList { "--item-depth", "2" } << document << 0
        << QByteArray("{\"a\":\"1\"}\n{\"b\":{\"c\":null}}\n{\"a\":\"2\"}\n") << QByteArray();
    QTest::newRow("dash is standard input") << QStringList { "--item-depth", "3", "-" } << document
                                            << 0 << QByteArray("{\"c\":null}\n") << QByteArray();
    QTest::newRow("--compact is taken: item lines are compact anyway")
        << QStringList { "--compact", "--item-depth", "2" } << document << 0
        << QByteArray("{\"a\":\"1\"}\n{\"b\":{\"c\":null}}\n{\"a\":\"2\"}\n") << QByteArray();
    // An empty result is an answer and not a failure, so the status is 0; the note goes to
    // standard error, where it cannot be taken for a line of output.
    QTest::newRow("deeper than the document: no lines, and standard error says so")
        << QStringList { "--item-depth", "9" } << document << 0 << QByteArray()
        << QByteArray("tavren-convert: <stdin>: no element at depth 9\n");
    // The reference ends at character 51: 37 for the DOCTYPE, 3 for "<r>", 8 for the first item
    // and 3 for "&e;". The element comes out of the entity there, with no start tag in the text
    // that could be cut or pointed at.
    QTest::newRow("an element from an entity's text at item depth, which the tree does not hold")
        << QStringList { "--item-depth", "2" }
        << QByteArray("<!DOCTYPE r [<!ENTITY e \"<x>1</x>\">]><r><a>1</a>&e;</r>") << 1
        << QByteArray("{\"a\":\"1\"}\n")
        << QByteArray("<stdin>:1:51: error: cannot stream: an element that no start tag of the "
                      "document's own text begins\n");
    QTest::newRow("a comment and an instruction in the DOCTYPE's internal subset")
        << QStringList { "--item-depth", "2" }
        << QByteArray("<!DOCTYPE r [<!-- c --><?pi x?><!ENTITY e \"v\">]><r><i>&e;</i><i>2</i></r>")
        << 0 << QByteArray("{\"i\":\"&e;\"}\n{\"i\":\"2\"}\n") << QByteArray();
    QTest::newRow("a declaration Qt's reader refuses, read as it stands")
        << QStringList { "--item-depth", "2" }
        << QByteArray(R"(<?xml encoding="ISO-8859-1" version="1.0"?><r><i/></r>)") << 1
        << QByteArray()
        << QByteArray("<stdin>:1:7: error: Expected 'version', but got '[a-zA-Z]'.\n");
    QTest::newRow("two encodings, the first of which no decoder reads")
        << QStringList { "--item-depth", "2" }
        << QByteArray(R"(<?xml version="1.0" encoding="UTF-" encoding="UTF-8"?><r><i/></r>)") << 0
        << QByteArray("{\"i\":null}\n") << QByteArray();
    // D6 D0 is one character in GBK, U+4E2D, which is E4 B8 AD in UTF-8. The name is two
    // characters shorter than "UTF-8", so rewriting the declaration to that name could not be done
    // in place.
    QTest::newRow("an encoding's name shorter than UTF-8's")
        << QStringList { "--item-depth", "2" }
        << QByteArray(
               "<?xml version=\"1.0\" encoding=\"GBK\" standalone=\"no\"?>\n<r><i>\xD6\xD0</i>"
               "<i/></r>")
        << 0 << QByteArray("{\"i\":\"\xE4\xB8\xAD\"}\n{\"i\":null}\n") << QByteArray();
    // The declaration's 38 characters, the DOCTYPE's 27, two start tags of three and "&u;" make
    // 74. With standalone="yes" the external subset cannot account for the entity, so it is a
    // fault and not kept as a reference.
    QTest::newRow("standalone, with an entity that only the external subset could declare")
        << QStringList { "--item-depth", "2" }
        << QByteArray("<?xml version=\"1.0\" standalone=\"yes\"?><!DOCTYPE r SYSTEM \"r.dtd\">"
                      "<r><i>&u;</i></r>")
        << 1 << QByteArray() << QByteArray("<stdin>:1:74: error: Entity 'u' not declared.\n");
    // &#34; is a quote and &#60; a "<". A DOCTYPE written again with them replaced would end the
    // literal early or put a "<" into a default value, and the item under it would no longer
    // parse.
    QTest::newRow("references in the DOCTYPE's literals, kept as written for each item")
        << QStringList { "--item-depth", "2" }
        << QByteArray("<!DOCTYPE r [<!ENTITY q \"&#34;\"><!ATTLIST i k CDATA \"&#60;\">]>"
                      "<r><i>&q;</i></r>")
        << 0 << QByteArray("{\"i\":\"&q;\"}\n") << QByteArray();
    // The first document is 21 characters, the spaces bring it to 600,021, and the second start
    // tag ends at 600,027. The extra content lies more than two pieces of 256 KiB after the last
    // item and must still be found.
    QTest::newRow("content after the root element, read to the end")
        << QStringList { "--item-depth", "2" }
        << "<root><i>1</i></root>" + QByteArray(600000, ' ') + "<root><i>2</i></root>" << 1
        << QByteArray("{\"i\":\"1\"}\n")
        << QByteArray("<stdin>:1:600027: error: Extra content at end of document.\n");
    // The second piece read holds no "<", and "]]>" begins at its last character.
    const QByteArray start = "<r><i>1</i>";
    // The filling brings the text to 524,287 characters, so the first "]" is the last character of
    // the second 256 KiB and "]>" opens the third. The sequence ends at column 524,290, and
    // looking at each piece alone would miss it.
    QTest::newRow("']]>' in text across a piece boundary")
        << QStringList { "--item-depth", "2" }
        << start + QByteArray(2 * 256 * 1024 - 1 - start.size(), ' ') + "]]><i>2</i></r>" << 1
        << QByteArray("{\"i\":\"1\"}\n")
        << QByteArray("<stdin>:1:524290: error: Sequence ']]>' not allowed in content.\n");
    const QByteArray tooDeep = QByteArray("<a>").repeated(1100) + QByteArray("</a>").repeated(1100);
    QTest::newRow("lone carriage returns end lines, as Qt counts them")
        << QStringList { "--item-depth", "1" } << "<!--c-->\r\r<r>" + tooDeep + "</r>" << 1
        << QByteArray()
        << QByteArray("<stdin>:3:0: error: cannot convert: nested deeper than a value tree can "
                      "hold\n");
    QTest::newRow("a start tag across lines, after a carriage return and a line feed")
        << QStringList { "--item-depth", "2" }
        << "<r>\r\r\n  <i k=\"1\"\r\n  j=\"2\">" + tooDeep + "</i></r>" << 1 << QByteArray()
        << QByteArray("<stdin>:3:2: error: cannot convert: nested deeper than a value tree can "
                      "hold\n");
    QTest::newRow("a comment inside the document type declaration")
        << QStringList { "--item-depth", "2" }
        << QByteArray("<?xml version=\"1.0\"?>\n<!-- before -->\n<!DOCTYPE r [\n<!ELEMENT r (a)*>\n"
                      "<!-- inside --><!ELEMENT a (#PCDATA)>\n<?pi inside?>\n]>\n<r><a>1</a></r>\n")
        << 0 << QByteArray("{\"a\":\"1\"}\n") << QByteArray();
    // The bounds are 1, the root, and 1,024. The two rows here sit just outside either end, and a
    // word that is no number gets the same message.
    QTest::newRow("item depth 0")
        << QStringList { "--item-depth", "0" } << document << 2 << QByteArray()
        << "tavren-convert: --item-depth needs a number from 1 to 1024, not '0'.\n" + usage;
    QTest::newRow("item depth past the depth limit")
        << QStringList { "--item-depth", "1025" } << document << 2 << QByteArray()
        << "tavren-convert: --item-depth needs a number from 1 to 1024, not '1025'.\n" + usage;
    QTest::newRow("item depth not a number")
        << QStringList { "--item-depth", "two" } << document << 2 << QByteArray()
        << "tavren-convert: --item-depth needs a number from 1 to 1024, not 'two'.\n" + usage;
    QTest::newRow("missing file")
        << QStringList { "--item-depth", "2", "no-such.xml" } << QByteArray() << 2 << QByteArray()
        << QByteArray("tavren-convert: cannot read no-such.xml: No such file or directory\n");
}

// The same columns as run's table: only the rows differ.
void ConvertCommandTest::itemDepthRuns() { run(); }

// Lines are written on a thread of their own; its failure ends the run.
void ConvertCommandTest::itemsWriteError()
{
    // The counterpart for items of the full device row in writeErrors_data. The wait below also
    // fails the test if the other threads went on waiting for a writer that had stopped.
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString large = directory.filePath(QStringLiteral("large.xml"));
    writeFile(large, "<r>" + QByteArray("<item>value</item>").repeated(100000) + "</r>");

    QProcess process;
    process.setProcessEnvironment(commandEnvironment());
    process.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"),
            QStringLiteral("\"$0\" --item-depth 2 \"$1\" > /dev/full; echo \"exit $?\" >&2"),
            QStringLiteral(TAVREN_CONVERT), large });
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.readAllStandardError(),
        QByteArray("tavren-convert: cannot write output: No space left on device\nexit 2\n"));
}

// Items chosen by the names from the root down; the same columns as run's table.
void ConvertCommandTest::itemPathRuns_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");

    // "page" occurs in three ways: twice under the root, once with a prefix, and once inside
    // another page. A path has to tell these apart, and the rows below each pick some of them.
    const QByteArray wiki = "<mediawiki xmlns:wp=\"urn:wp\"><siteinfo><name>w</name></siteinfo>"
                            "<page><title>A</title></page><wp:page>prefixed</wp:page>"
                            "<page><title>B</title><page>inner</page></page></mediawiki>";
    const QByteArray pages = "{\"page\":{\"title\":\"A\"}}\n"
                             "{\"page\":{\"page\":\"inner\",\"title\":\"B\"}}\n";
    const QByteArray usage = "Try 'tavren-convert --help' for more information.\n";

    QTest::newRow("a path: only the elements of that name under the root of that name")
        << QStringList { "--item-path", "/mediawiki/page" } << wiki << 0 << pages << QByteArray();
    QTest::newRow("--compact is taken: item lines are compact anyway")
        << QStringList { "--item-path", "/mediawiki/page", "--compact" } << wiki << 0 << pages
        << QByteArray();
    // Names are compared as the document writes them: /mediawiki/page does not take wp:page, and
    // wp:page does, without looking at which namespace the prefix stands for.
    QTest::newRow("a prefix is part of the name, as written")
        << QStringList { "--item-path", "/mediawiki/wp:page" } << wiki << 0
        << QByteArray("{\"wp:page\":\"prefixed\"}\n") << QByteArray();
    QTest::newRow("a wildcard step: every element there, in document order")
        << QStringList { "--item-path", "/mediawiki/*" } << wiki << 0
        << QByteArray("{\"siteinfo\":{\"name\":\"w\"}}\n{\"page\":{\"title\":\"A\"}}\n"
                      "{\"wp:page\":\"prefixed\"}\n"
                      "{\"page\":{\"page\":\"inner\",\"title\":\"B\"}}\n")
        << QByteArray();
    QTest::newRow("a wildcard above a name")
        << QStringList { "--item-path", "/*/page/title", "-j", "1" } << wiki << 0
        << QByteArray("{\"title\":\"A\"}\n{\"title\":\"B\"}\n") << QByteArray();
    QTest::newRow("the root alone")
        << QStringList { "--item-path", "/mediawiki" }
        << QByteArray("<mediawiki><page/></mediawiki>") << 0
        << QByteArray("{\"mediawiki\":{\"page\":null}}\n") << QByteArray();
    // The page inside the second page gets no line of its own, as its outer one already shows it.
    // The lines are therefore the same as those of the path.
    QTest::newRow("a name at any depth: each element of it that no other holds")
        << QStringList { "--item-path", "//page" } << wiki << 0 << pages << QByteArray();
    QTest::newRow("a name at any depth below a path")
        << QStringList { "--item-path", "/mediawiki/page//title" } << wiki << 0
        << QByteArray("{\"title\":\"A\"}\n{\"title\":\"B\"}\n") << QByteArray();
    // Three lines for four elements: the outer b of the nested pair holds the inner one. The other
    // two lie at depths 2 and 4, and the lines keep the order in which the elements begin.
    QTest::newRow("a name at any depth, from a nested element and deeper ones")
        << QStringList { "--item-path", "//b", "-j", "4" }
        << QByteArray("<r><a><b><b>1</b></b></a><b/><c><d><b k=\"v\"/></d></c></r>") << 0
        << QByteArray("{\"b\":{\"b\":\"1\"}}\n{\"b\":null}\n{\"b\":{\"@k\":\"v\"}}\n")
        << QByteArray();
    QTest::newRow("a name at any depth that matches nothing")
        << QStringList { "--item-path", "//pages" } << wiki << 0 << QByteArray()
        << QByteArray("tavren-convert: <stdin>: no element at //pages\n");
    QTest::newRow("'//' before a step that is not the last is an empty step")
        << QStringList { "--item-path", "//page/title" } << wiki << 2 << QByteArray()
        << "tavren-convert: --item-path has an empty step: '//page/title'.\n" + usage;
    QTest::newRow("a path that matches nothing: standard error says so, exit 0")
        << QStringList { "--item-path", "/mediawiki/pages" } << wiki << 0 << QByteArray()
        << QByteArray("tavren-convert: <stdin>: no element at /mediawiki/pages\n");
    QTest::newRow("another root matches nothing")
        << QStringList { "--item-path", "/wiki/page" } << wiki << 0 << QByteArray()
        << QByteArray("tavren-convert: <stdin>: no element at /wiki/page\n");
    // The mismatched end tag closes at character 27: 3 for "<r>", 8, 4 and 8 for the children, and
    // 4 for the tag itself. The row after it gives the same message though none of its elements
    // match, so the whole text is checked either way.
    QTest::newRow("an error after the items: their lines, then the error, exit 1")
        << QStringList { "--item-path", "/r/a" } << QByteArray("<r><a>1</a><b/><a>2</a></x>") << 1
        << QByteArray("{\"a\":\"1\"}\n{\"a\":\"2\"}\n")
        << QByteArray("<stdin>:1:27: error: Opening and ending tag mismatch.\n");
    QTest::newRow("the document is checked where nothing matches")
        << QStringList { "--item-path", "/r/none" } << QByteArray("<r><a>1</a><b/><a>2</a></x>")
        << 1 << QByteArray()
        << QByteArray("<stdin>:1:27: error: Opening and ending tag mismatch.\n");

    QTest::newRow("not from the root")
        << QStringList { "--item-path", "mediawiki/page" } << wiki << 2 << QByteArray()
        << "tavren-convert: --item-path needs a path from the root, such as /root/item, not "
           "'mediawiki/page'.\n"
            + usage;
    QTest::newRow("empty") << QStringList { "--item-path", "" } << wiki << 2 << QByteArray()
                           << "tavren-convert: --item-path needs a path from the root, such as "
                              "/root/item, not ''.\n"
            + usage;
    QTest::newRow("an empty step beside a '//' before the last step")
        << QStringList { "--item-path", "/mediawiki///page" } << wiki << 2 << QByteArray()
        << "tavren-convert: --item-path has an empty step: '/mediawiki///page'.\n" + usage;
    QTest::newRow("a slash at the end is an empty step")
        << QStringList { "--item-path", "/mediawiki/" } << wiki << 2 << QByteArray()
        << "tavren-convert: --item-path has an empty step: '/mediawiki/'.\n" + usage;
    QTest::newRow("the slash alone")
        << QStringList { "--item-path", "/" } << wiki << 2 << QByteArray()
        << "tavren-convert: --item-path has an empty step: '/'.\n" + usage;
    QTest::newRow("a step that begins with a digit")
        << QStringList { "--item-path", "/mediawiki/1page" } << wiki << 2 << QByteArray()
        << "tavren-convert: --item-path: '1page' is not an XML name, in '/mediawiki/1page'.\n"
            + usage;
    QTest::newRow("a step with a space")
        << QStringList { "--item-path", "/media wiki" } << wiki << 2 << QByteArray()
        << "tavren-convert: --item-path: 'media wiki' is not an XML name, in '/media wiki'.\n"
            + usage;
    QTest::newRow("a wildcard inside a name")
        << QStringList { "--item-path", "/mediawiki/pa*" } << wiki << 2 << QByteArray()
        << "tavren-convert: --item-path: 'pa*' is not an XML name, in '/mediawiki/pa*'.\n" + usage;
    // One step more than the 1,024 that --item-depth takes as its largest value; a path is as deep
    // as it has steps.
    QTest::newRow("deeper than an item converts")
        << QStringList { "--item-path", QStringLiteral("/a").repeated(1025) } << wiki << 2
        << QByteArray() << "tavren-convert: --item-path has more than 1024 steps.\n" + usage;
    QTest::newRow("with --item-depth")
        << QStringList { "--item-path", "/mediawiki/page", "--item-depth", "2" } << wiki << 2
        << QByteArray()
        << "tavren-convert: --item-path and --item-depth exclude each other.\n" + usage;
    QTest::newRow("names beyond ASCII, a dot, a hyphen and a digit after the start")
        << QStringList { "--item-path", QStringLiteral("/r/\u00e9l\u00e9ment.x-1") }
        << QByteArray("<r><\xC3\xA9l\xC3\xA9ment.x-1>v</\xC3\xA9l\xC3\xA9ment.x-1><b/></r>") << 0
        << QByteArray("{\"\xC3\xA9l\xC3\xA9ment.x-1\":\"v\"}\n") << QByteArray();
}

// QFETCH looks in the table of the test that is running, so run() reads this test's rows. That
// works as long as the five columns are named and typed as in run_data.
void ConvertCommandTest::itemPathRuns() { run(); }

namespace {

// The qualified name of the document's root element; empty when there is none.
QString rootName(const QByteArray& document)
{
    // Given bytes, Qt's reader finds the encoding by itself. The reading stops at the first start
    // tag, so a fault further on does not matter, and a document that fails before it gives an
    // empty name.
    QXmlStreamReader reader(document);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.qualifiedName().toString();
    }
    return QString();
}

// The item lines whose element is `name`, in their order.
QByteArray linesNamed(const QByteArray& lines, const QString& name)
{
    // An item's object has one member, named for the item, so contains() asks for the item's own
    // name and not for one further inside. split() takes the line feeds away, and they are put
    // back for a comparison by bytes.
    QByteArray chosen;
    for (const QByteArray& line : lines.split('\n')) {
        if (!line.isEmpty() && QJsonDocument::fromJson(line).object().contains(name))
            chosen += line + '\n';
    }
    return chosen;
}

} // namespace

// Every document that the project has: a path of wildcards gives byte for byte the lines of
// its depth, and a path of names the lines of that name among them.
void ConvertCommandTest::itemPathAgreesWithItemDepth_data()
{
    QTest::addColumn<QString>("path");
    for (const ProjectDocument& document :
        projectDocuments({ DocumentFolder::Fixtures | DocumentFolder::FuzzCorpus
            | DocumentFolder::Examples | DocumentFolder::BenchData })) {
        // The row with an empty path lets the test skip where the documents are not there, which
        // shows in the results; leaving the row out would hide it.
        if (document.absent())
            QTest::newRow("bench-data absent") << QString();
        else
            QTest::addRow("%s: %s", qPrintable(document.label), qPrintable(document.name))
                << document.path;
    }
}

void ConvertCommandTest::itemPathAgreesWithItemDepth()
{
    QFETCH(QString, path);
    if (path.isEmpty())
        QSKIP("no ../shared/bench-data beside the source directory");

    for (const char* depth : { "1", "2", "3" }) {
        const Result byDepth = runCommand({ "--item-depth", depth, "-j", "1", path });
        const QString wildcards = QStringLiteral("/*").repeated(QByteArray(depth).toInt());
        const Result byWildcards = runCommand({ "--item-path", wildcards, "-j", "4", path });
        QVERIFY(byWildcards.output == byDepth.output);
        QCOMPARE(QString::fromUtf8(byWildcards.errors),
            QString::fromUtf8(byDepth.errors)
                .replace(QStringLiteral("no element at depth ") + QLatin1String(depth),
                    QStringLiteral("no element at ") + wildcards));
        QCOMPARE(byWildcards.exitCode, byDepth.exitCode);
    }

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A path starts with the root's name, so the second half of the test needs it. A document
    // without a root has no names to try, and the comparison by depth above has already covered
    // it.
    const QString root = rootName(file.readAll());
    if (root.isEmpty())
        return;
    const Result byDepth = runCommand({ "--item-depth", "2", "-j", "1", path });
    // The names of the root's children, taken from the lines and each kept once. A run per name
    // then has to give those lines and no others.
    QSet<QString> names;
    for (const QByteArray& line : byDepth.output.split('\n')) {
        if (!line.isEmpty())
            names.insert(QJsonDocument::fromJson(line).object().begin().key());
    }
    for (const QString& name : names) {
        const Result byName = runCommand(
            { "--item-path", QLatin1Char('/') + root + QLatin1Char('/') + name, "-j", "4", path });
        const QByteArray expected = linesNamed(byDepth.output, name);
        // An element of another name that does not convert stops the depth's run, not this one.
        if (byDepth.exitCode == 0) {
            QVERIFY(byName.output == expected);
            QCOMPARE(byName.errors, QByteArray());
            QCOMPARE(byName.exitCode, 0);
        } else {
            // The run by depth may have stopped at an element of another name, so its lines of
            // this name are a beginning of what the run by name prints, which can go on past that
            // element.
            QVERIFY(byName.output.startsWith(expected));
        }
    }
}

// Standard error on a pseudo-terminal; the input pauses past the second after which progress
// shows. Each drawing begins by clearing the line, and the last one is cleared at the end, also
// when a signal ends the command (`signal`, 0 for none).
void ConvertCommandTest::progressOnATerminal_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("terminal");
    QTest::addColumn<int>("signal");

    // The first pause, 1.6 seconds, is longer than the second after which progress shows, and the
    // line is drawn while the input stands still. The second pause lets the item come while a
    // drawing is up.
    const QString slowInput = QStringLiteral(
        "{ printf '<r>'; sleep 1.6; printf '<a>1</a>'; sleep 0.4; printf '</r>'; }");
    // A carriage return and the escape sequence ESC [ K go back to the line's start and clear it.
    // The group stands for one or more drawings, and the clearing after it is the one at the end;
    // %1 is the input's name.
    const QString progress = QStringLiteral("(\\r\\x1b\\[Ktavren-convert: %1: \\d+\\.\\d MB read, "
                                            "\\d+\\.\\d MB/s)+\\r\\x1b\\[K");
    QTest::newRow("a pipe on standard input: the bytes read and the rate")
        << slowInput + QStringLiteral(" | \"$0\" --item-depth 2 > /dev/null")
        << progress.arg(QStringLiteral("<stdin>")) << 0;
    // The writer to the named pipe runs in the background, as opening either end waits for the
    // other. The closing "wait" keeps the shell until it is done, and \S+ stands for the temporary
    // folder.
    QTest::newRow("a named pipe given as a file")
        << QStringLiteral("mkfifo \"$1/input.xml\"; ") + slowInput
            + QStringLiteral(" > \"$1/input.xml\" & \"$0\" --item-path /r/a \"$1/input.xml\" "
                             "> /dev/null; wait")
        << progress.arg(QStringLiteral("\\S+/input\\.xml")) << 0;
    // The command's own message must begin on a cleared line. The terminal writes each line feed
    // as a carriage return and a line feed, hence \r\n in the patterns of these rows.
    QTest::newRow("a line of the run's own clears the progress first")
        << slowInput + QStringLiteral(" | \"$0\" --item-path /r/b > /dev/null")
        << progress.arg(QStringLiteral("<stdin>"))
            + QStringLiteral("tavren-convert: <stdin>: no element at /r/b\\r\\n")
        << 0;
    // No pattern is given, and an empty one anchored at both ends matches only empty output, so a
    // single drawing would fail the row.
    QTest::newRow("a pipe into the whole-document conversion shows nothing")
        << slowInput + QStringLiteral(" | \"$0\" > /dev/null") << QString() << 0;
    // There the progress line would stand in front of the next line of output, glued to it.
    const QString line = QStringLiteral("\\{\"a\":\"1\"\\}\\r\\n");
    QTest::newRow("standard output on the same terminal: the output alone")
        << slowInput + QStringLiteral(" | \"$0\" --item-depth 2 >&2") << line << 0;
    // "tty <&2" prints the name of the terminal on standard error. Opening it by that name gives
    // another file description of the same device, so comparing descriptors would not be enough to
    // see that they are one.
    QTest::newRow("standard output on the same terminal opened by its name: the output alone")
        << slowInput + QStringLiteral(" | \"$0\" --item-path /r/a > \"$(tty <&2)\"") << line << 0;
    QTest::newRow("several files, standard output on the same terminal: the output alone")
        << QStringLiteral("mkfifo \"$1/input.xml\"; printf '<b/>' > \"$1/b.xml\"; ") + slowInput
            + QStringLiteral(" > \"$1/input.xml\" & \"$0\" -j 1 \"$1/input.xml\" \"$1/b.xml\" >&2; "
                             "wait")
        << QStringLiteral("\\{\"r\":\\{\"a\":\"1\"\\}\\}\\r\\n\\{\"b\":null\\}\\r\\n") << 0;
    // /dev/tty is the terminal that controls the process: here the one on standard error.
    QTest::newRow("standard output on /dev/tty, the same terminal: the output alone") << slowInput
            + QStringLiteral(" | setsid -w -c sh -c 'exec \"$0\" --item-depth 2 <&3 > /dev/tty' "
                             "\"$0\" 3<&0 <&2") << line << 0;
    // The command takes the shell's place, so that the signal reaches it; it comes while the
    // command waits for the input, the progress shown.
    QTest::newRow("SIGINT while the progress is shown clears it")
        << QStringLiteral("mkfifo \"$1/input.xml\"; { printf '<r>'; sleep 1.6; printf '<a>1</a>'; "
                          "sleep 0.4; printf '<a>2</a>'; sleep 1.6; printf '</r>'; } "
                          "> \"$1/input.xml\" & { sleep 2.8; kill -INT $$; } & "
                          "exec \"$0\" --item-depth 2 < \"$1/input.xml\" > /dev/null")
        << progress.arg(QStringLiteral("<stdin>")) << SIGINT;
}

void ConvertCommandTest::progressOnATerminal()
{
    QFETCH(QString, script);
    QFETCH(QString, terminal);
    QFETCH(int, signal);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    int controller = -1;
    int terminalSide = -1;
    QVERIFY(::openpty(&controller, &terminalSide, nullptr, nullptr, nullptr) == 0);
    QProcess process;
    process.setProcessEnvironment(commandEnvironment());
    // Runs in the child after QProcess has laid out the standard streams and before the shell
    // starts, so the terminal replaces the pipe that QProcess made for standard error. What is
    // written there comes out at the controlling side.
    process.setChildProcessModifier([terminalSide] { ::dup2(terminalSide, STDERR_FILENO); });
    process.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), script, QStringLiteral(TAVREN_CONVERT), directory.path() });
    // The result is kept and tested only after both ends are closed, so that a run out of time
    // does not leave the descriptors open for the rows that follow.
    const bool finished = process.waitForFinished(60000);
    ::close(terminalSide);
    // What the command wrote stays readable until the terminal side's last holder closes it.
    QByteArray written;
    char buffer[4096];
    // Once nobody holds the terminal side, read() fails on Linux instead of returning 0; both end
    // the loop. The test's own copy is closed above for that reason, or the loop would wait for
    // good.
    for (ssize_t got; (got = ::read(controller, buffer, sizeof buffer)) > 0;)
        written.append(buffer, got);
    ::close(controller);
    QVERIFY(finished);
    // QProcess calls an end by a signal a crash and gives the signal's number as the exit code.
    // With 0 for no signal, the line after this one covers both cases.
    QCOMPARE(process.exitStatus(), signal == 0 ? QProcess::NormalExit : QProcess::CrashExit);
    QCOMPARE(process.exitCode(), signal);
    // Anchored at both ends, so text before, between or after the expected drawings fails the row
    // too.
    const QRegularExpression expected(QRegularExpression::anchoredPattern(terminal));
    QVERIFY2(expected.match(QString::fromUtf8(written)).hasMatch(), written.constData());
}

namespace {

// Japanese text in items, and the document in an encoding that names it.
QByteArray japaneseItems(const char* encoding, int count, const QByteArray& tail = QByteArray())
{
    // The text is encoded as a whole, and the tail is added as raw bytes after it, so a caller can
    // append what no encoder would write. Each item ends in its number, which makes an item that
    // is lost or read twice visible.
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n<r>\n")
                       .arg(QLatin1String(encoding));
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("<i>\u3042\u3044\u3046\u3048\u304a\u6f22\u5b57\u30c6\u30ad\u30b9"
                               "\u30c8%1</i>\n")
                    .arg(i);
    QStringEncoder encoder(encoding);
    return QByteArray(encoder(text)) + tail;
}

// Runs the command on `document`, written to a file: a file is read a whole chunk at a time.
Result runOnFile(const QStringList& arguments, const QByteArray& document)
{
    // The folder lives until the function returns, which is after the command has finished. The
    // command runs inside it, so messages name the file as doc.xml and can be compared between
    // runs.
    QTemporaryDir directory;
    if (!directory.isValid())
        return {};
    writeFile(directory.filePath(QStringLiteral("doc.xml")), document);
    return runCommand(
        arguments + QStringList { QStringLiteral("doc.xml") }, QByteArray(), directory.path());
}

} // namespace

// Pieces of the document end inside a character or a shift state's run, as most do in these
// encodings: the items are the whole tree's.
void ConvertCommandTest::itemsAcrossPieces_data()
{
    QTest::addColumn<QByteArray>("document");

    const QByteArray end = "</r>\n";
    // ISO-2022-JP switches character sets by escape sequences, and what the bytes mean depends on
    // the last one. A piece that starts inside a run has to take over that state; in the two rows
    // below it is half a character that has to be carried over.
    QTest::newRow("ISO-2022-JP, pieces that end inside a run of JIS characters")
        << japaneseItems("ISO-2022-JP", 30000) + end;
    QTest::newRow("Shift_JIS, pieces that end inside a character")
        << japaneseItems("Shift_JIS", 30000) + end;
    QTest::newRow("EUC-JP, pieces that end inside a character")
        << japaneseItems("EUC-JP", 30000) + end;
}

void ConvertCommandTest::itemsAcrossPieces()
{
    QFETCH(QByteArray, document);

    // The reference must itself be clean before it is compared with: no message and status 0.
    const Result whole = runOnFile({ QStringLiteral("--compact") }, document);
    QCOMPARE(whole.errors, QByteArray());
    QCOMPARE(whole.exitCode, 0);
    for (const char* jobs : { "1", "4" }) {
        const Result items = runOnFile({ "--item-depth", "2", "-j", jobs }, document);
        QCOMPARE(items.errors, QByteArray());
        QCOMPARE(items.exitCode, 0);
        QCOMPARE(items.output.count('\n'), 30000);
        // The items share one name, so both sides are a single list of 30,000 values, and the
        // comparison covers their order as well as their text.
        QVERIFY(gatheredItems(items.output) == rootElements(whole.output));
    }
}

// Bytes that do not decode, in the same chunk of the file as the last items before them: those
// items are written, then the whole document's error.
void ConvertCommandTest::itemsBeforeBadBytes_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("items");

    const auto items = [](int count) { return QByteArray("<i>1</i>\n").repeated(count); };
    // Text after the bad bytes, so that they lie inside a chunk rather than at its end.
    const QByteArray after = items(300) + "</r>";
    // FF occurs nowhere in UTF-8. The items before it are 9 bytes each, so it lies some 810,000
    // bytes into the file, and the items after it must not appear.
    QTest::newRow("UTF-8, after many items") << "<r>\n" + items(90000) + "\xFF" + after << 90000;
    QTest::newRow("UTF-8, in a file smaller than a chunk")
        << "<r>\n" + items(1000) + "<i>\xFF</i>" + after << 1000;
    // U+DC00 is the second half of a pair with no first half before it.
    QTest::newRow("UTF-16, a lone surrogate after many items") << QByteArray("\xFF\xFE")
            + encoded(QStringLiteral("<r>\n") + QString::fromLatin1(items(30000)) + u'\xDC00'
                    + QString::fromLatin1(after),
                QStringConverter::Utf16LE) << 30000;
    // ESC $ B opens a run of two-byte characters, 7F 7F is not a character in it, and ESC ( B
    // returns to ASCII. The fault thus lies where the meaning of the bytes depends on the shift
    // state.
    QTest::newRow("ISO-2022-JP, inside a run of JIS characters after many items")
        << japaneseItems("ISO-2022-JP", 20000, "<i>\x1B$B\x7F\x7F\x1B(B</i>" + after) << 20000;
    // The run holds a single byte, half a character, and the file ends there: the fault shows only
    // when no more input comes.
    QTest::newRow("ISO-2022-JP, a run cut short at the end")
        << japaneseItems("ISO-2022-JP", 20000, "<i>\x1B$B\x30") << 20000;
    QTest::newRow("Shift_JIS, after many items")
        << japaneseItems("Shift_JIS", 20000, "<i>\x81 </i>" + after) << 20000;
}

void ConvertCommandTest::itemsBeforeBadBytes()
{
    QFETCH(QByteArray, document);
    QFETCH(int, items);

    const Result whole = runOnFile({ QStringLiteral("--compact") }, document);
    QCOMPARE(whole.exitCode, 1);
    // The whole document's run supplies the message, byte offset included. The items' run must end
    // in the same one, although it has written the lines before it.
    QVERIFY(whole.errors.startsWith("doc.xml: error: not valid "));
    for (const char* jobs : { "1", "4" }) {
        const Result streamed = runOnFile({ "--item-depth", "2", "-j", jobs }, document);
        QCOMPARE(streamed.errors, whole.errors);
        QCOMPARE(streamed.output.count('\n'), items);
        QCOMPARE(streamed.exitCode, 1);
    }
}

// The same columns as writeErrors' table: the script's standard error, then its exit line.
void ConvertCommandTest::closedStreams_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("errors");

    // ">&-" and "<&-" close a stream rather than redirect it. A file the command opened would then
    // get the free descriptor number, so it has to notice this before it opens one.
    const QByteArray outputClosed = "tavren-convert: standard output is closed\nexit 2\n";
    const QByteArray inputClosed = "tavren-convert: standard input is closed\nexit 2\n";
    QTest::newRow("standard output closed")
        << QStringLiteral("\"$0\" \"$1\" >&-; echo \"exit $?\" >&2") << outputClosed;
    QTest::newRow("standard output closed, items")
        << QStringLiteral("\"$0\" --item-depth 2 \"$1\" >&-; echo \"exit $?\" >&2") << outputClosed;
    QTest::newRow("standard input closed")
        << QStringLiteral("\"$0\" <&- > /dev/null; echo \"exit $?\" >&2") << inputClosed;
    QTest::newRow("standard input closed, items")
        << QStringLiteral("\"$0\" --item-depth 2 - <&- > /dev/null; echo \"exit $?\" >&2")
        << inputClosed;
    // The first argument is a file that can be read and the second is the closed stream. The
    // message and status 2 are the same as when the stream is the one input.
    QTest::newRow("standard input closed among several files")
        << QStringLiteral("\"$0\" \"$1\" - <&- > /dev/null; echo \"exit $?\" >&2") << inputClosed;
    // "$?" after a pipeline is the status of its last program, here wc. What shows that the
    // command did its work is the count of 100,000 lines.
    QTest::newRow("standard input closed and not read: no matter")
        << QStringLiteral("\"$0\" --item-depth 2 \"$1\" <&- | wc -l >&2; echo \"exit $?\" >&2")
        << QByteArray("100000\nexit 0\n");
}

// The scripts take the same two arguments and the same document as those of writeErrors_data,
// 100,000 items, which is where the expected line count comes from.
void ConvertCommandTest::closedStreams() { writeErrors(); }

// Limits of the machine, not faults of the document: a message, exit 2, and the lines before it
// whole; or, where the command can do without what it could not get, the whole output. The limits
// are set in the shell that starts the command.
void ConvertCommandTest::resourceLimits_data()
{
    QTest::addColumn<QString>("limits");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");

    // Stacks of 8 MiB each: 600 of them do not fit in 2 GB of address space.
    const QString fewThreads = QStringLiteral("ulimit -s 8192; ulimit -v 2000000");
    // The shell counts these limits in units of 1,024 bytes, so this is about 400 MB of address
    // space, enough to start in but not to convert the 40 MB item of large.xml.
    const QString littleMemory = QStringLiteral("ulimit -v 400000");
    const QByteArray noThreads = "tavren-convert: cannot start 600 threads: Resource temporarily "
                                 "unavailable (try a smaller -j)\nexit 2\n";
    // A file for each of the 600 jobs, so that the threads asked for all have work. Unlike the
    // items in the row above this table's first, this run is expected to stop with a message and
    // no lines.
    QStringList manyFiles { "-j", "600" };
    for (int i = 0; i < 600; ++i)
        manyFiles << QStringLiteral("shelf.xml");

    // Items start threads only as they pile up, so the few that can start convert them all.
    QTest::newRow("threads that cannot be made, items: the threads that start convert all")
        << fewThreads << QStringList { "--item-depth", "2", "-j", "600", "shelf.xml" }
        << QByteArray("{\"book\":{\"#text\":\"Dune\",\"@id\":\"1\"}}\n"
                      "{\"book\":{\"@id\":\"2\",\"note\":{\"#text\":\"<first> edition\"},"
                      "\"title\":\"Emma\"}}\n{\"empty\":null}\n")
        << QByteArray("exit 0\n");
    QTest::newRow("threads that cannot be made, whole files")
        << fewThreads << manyFiles << QByteArray() << noThreads;
    // Two items are written before the one that does not fit. Its start tag begins after "<r>" and
    // twice "<a>1</a>", 3 + 8 + 8 characters, hence column 19; the small item after it gets no
    // line.
    QTest::newRow("an item larger than memory")
        << littleMemory << QStringList { "--item-depth", "2", "-j", "1", "large.xml" }
        << QByteArray("{\"a\":\"1\"}\n{\"a\":\"2\"}\n")
        << QByteArray("large.xml:1:19: error: not enough memory to convert the item\nexit 2\n");
    // The file that does not fit leaves its null line and the next file converts as usual, so the
    // memory taken by the first must have been given back. The status is 2, the machine's limit
    // and not the document's fault.
    QTest::newRow("a document larger than memory, among several")
        << littleMemory << QStringList { "large.xml", "shelf.xml" }
        << QByteArray("null\n"
                      R"({"shelf":{"@owner":"ann","book":[{"#text":"Dune","@id":"1"},)"
                      R"({"@id":"2","note":{"#text":"<first> edition"},"title":"Emma"}],)"
                      R"("empty":null}})"
                      "\n")
        << QByteArray("tavren-convert: not enough memory to convert large.xml\nexit 2\n");
}

void ConvertCommandTest::resourceLimits()
{
#ifdef TAVREN_SANITIZED
    QSKIP("the sanitizers' shadow memory does not fit under an address space limit");
#endif
    QFETCH(QString, limits);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    writeFile(directory.filePath(QStringLiteral("shelf.xml")), fixture("shelf.xml"));
    // 2,700,000 elements of 15 bytes are about 40 MB in one item, between small ones on either
    // side.
    writeFile(directory.filePath(QStringLiteral("large.xml")),
        "<r><a>1</a><a>2</a><large>" + QByteArray("<x>abcdefgh</x>").repeated(2700000)
            + "</large><a>3</a></r>");
    // The shell sets the limits on itself, and the command inherits them. "$@" hands over the
    // remaining arguments unchanged, so names need no quoting in the script.
    const Result result
        = runCommand(QStringList { QStringLiteral("-c"),
                         limits + QStringLiteral("; \"$0\" \"$@\"; echo \"exit $?\" >&2"),
                         QStringLiteral(TAVREN_CONVERT) }
                + arguments,
            QByteArray(), directory.path(), QStringLiteral("/bin/sh"));
    QCOMPARE(result.errors, errors);
    QCOMPARE(result.output, output);
}

// Many small items: each route's threads, batches and lines are all at work.
QByteArray smallItems()
{
    // At about 60 bytes an item this is a document of some 3.3 MB. The number in each item makes
    // its line unlike the others, so a mangled or mixed line is not found among the expected ones.
    constexpr int itemCount = 56000;
    QByteArray xml = "<root>";
    for (int i = 0; i < itemCount; ++i)
        xml += "<item id=\"" + QByteArray::number(i) + "\"><name>n" + QByteArray::number(i)
            + "</name><v>abcdefghij</v></item>";
    return xml + "</root>";
}

// Runs the command under an address space limit of `limitKb` from a shell, with `input`
// (a shell redirection or pipe) before it; the exit status is the last line of standard error.
Result runLimited(
    qint64 limitKb, const QStringList& arguments, const QString& input, const QString& directory)
{
    // The exit code in the result is the shell's, which ends with echo; callers read the command's
    // status from the last line of the errors. The limit holds for the programs in `input` as
    // well, such as cat.
    return runCommand(QStringList { QStringLiteral("-c"),
                          QStringLiteral("ulimit -v %1; %2 \"$0\" \"$@\"; echo \"exit $?\" >&2")
                              .arg(limitKb)
                              .arg(input),
                          QStringLiteral(TAVREN_CONVERT) }
            + arguments,
        QByteArray(), directory, QStringLiteral("/bin/sh"));
}

// The least address space, in kB, in which the command starts and converts a small document: its
// libraries' share, which differs between releases.
qint64 startingAddressSpaceKb(const QString& directory)
{
    // Tries 32 MB to 256 MB in steps of 4 MB, so the answer is at most one step above the true
    // least. A run counts when its errors are the bare line "exit 0", that is, without a warning
    // either.
    constexpr qint64 stepKb = 4096;
    for (qint64 limitKb = 8 * stepKb; limitKb <= 64 * stepKb; limitKb += stepKb) {
        const Result result
            = runLimited(limitKb, { QStringLiteral("shelf.xml") }, QString(), directory);
        if (result.errors == "exit 0\n")
            return limitKb;
    }
    // No limit tried was enough. The callers check for a positive number before they add to it.
    return -1;
}

// Memory that runs out on any thread, in every route: the command either converts, with the
// output of a run without the limit, or says so with exit status 2; the lines it wrote are whole
// lines of the unlimited run's. Limits just past what the command needs to
// start, where the threads' stacks and heaps take what is left, are where the threads meet it.
void ConvertCommandTest::memoryRunningOut_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("input"); // before the command in the shell
    QTest::addColumn<qint64>("extraKb"); // past what the command needs to start

    const QStringList several { "-j", "8", "items.xml", "items.xml", "items.xml" };
    // The threads' stacks alone take 8 MB each; runs where items wait for heaps the threads
    // cannot make crawl, and are left out.
    const struct {
        // The routes differ in which threads exist and what they hold, so each has margins of its
        // own. The table gives 13 rows, one for each route and margin.
        const char* route;
        QStringList arguments;
        QString input;
        std::initializer_list<qint64> extraMb;
    } routes[] = {
        { "whole document, one thread", { "-j", "1", "items.xml" }, QString(), { 16, 48 } },
        { "whole document on threads", { "--compact", "-j", "8", "items.xml" }, QString(),
            { 16, 20, 48 } },
        { "items, one thread", { "--item-depth", "2", "-j", "1", "items.xml" }, QString(),
            { 16, 48 } },
        { "items cut from the bytes", { "--item-depth", "2", "-j", "8", "items.xml" }, QString(),
            { 20 } },
        { "items from a pipe", { "--item-depth", "2", "-j", "8" }, "cat items.xml |", { 20, 48 } },
        { "several files", several, QString(), { 40, 48 } },
        { "several files, items", QStringList { "--item-depth", "2" } + several, QString(),
            { 20 } },
    };
    for (const auto& route : routes) {
        for (const qint64 extraMb : route.extraMb) {
            QTest::addRow("%s, %lld MB more", route.route, extraMb)
                << route.arguments << route.input << extraMb * 1024;
        }
    }
}

void ConvertCommandTest::memoryRunningOut()
{
#ifdef TAVREN_SANITIZED
    QSKIP("the sanitizers' shadow memory does not fit under an address space limit");
#endif
    QFETCH(QStringList, arguments);
    QFETCH(QString, input);
    QFETCH(qint64, extraKb);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    writeFile(directory.filePath(QStringLiteral("shelf.xml")), fixture("shelf.xml"));
    writeFile(directory.filePath(QStringLiteral("items.xml")), smallItems());
    // Measured at run time and not written down, since the address space the libraries take
    // differs from system to system. The margins of the rows are counted from this.
    const qint64 startKb = startingAddressSpaceKb(directory.path());
    QVERIFY2(startKb > 0, "the command does not start under any limit tried");

    // 1 TiB, counted in kB, which no run here comes near. The reference goes through the same
    // script as the limited run, so both have the same form of output.
    constexpr qint64 unlimited = 1024 * 1024 * 1024;
    const Result whole = runLimited(unlimited, arguments, input, directory.path());
    QCOMPARE(whole.errors, QByteArray("exit 0\n"));

    const Result limited = runLimited(startKb + extraKb, arguments, input, directory.path());
    // Finishing under the limit is as good as refusing, but then the output has to be complete; a
    // run that lost lines and still ended with 0 fails here.
    if (limited.errors == "exit 0\n") {
        QCOMPARE(limited.output, whole.output);
        return;
    }
    QVERIFY2(limited.errors.endsWith("exit 2\n"), limited.errors.constData());
    QVERIFY2(limited.errors.contains("not enough memory"), limited.errors.constData());
    // Whole lines only, each one of the unlimited run's, or a failed file's null.
    QVERIFY(limited.output.isEmpty() || limited.output.endsWith('\n'));
    // The output ends in a line feed, so splitting it leaves an empty last piece. That puts the
    // empty text into the set, where the empty last piece of the limited output then finds it.
    const QList<QByteArray> lines = whole.output.split('\n');
    const QSet<QByteArray> wholeLines(lines.begin(), lines.end());
    for (const QByteArray& line : limited.output.split('\n'))
        QVERIFY2(line == "null" || wholeLines.contains(line), line.left(200).constData());
}

// Under a limit on the address space, what converts on one thread converts on all of them, on
// every route, with the same lines: each thread's stack and glibc heap, and the window a pipe's
// text is held in, are reserved from the same limit. Limits from just past what one thread needs
// to those where several threads' heaps and stacks, reserved whole, run out first.
void ConvertCommandTest::threadsUnderAddressLimit_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("input"); // before the command in the shell

    // Rows for one thread, for several and for the default, on a file and on a pipe. The body
    // compares each with the same run on one thread, so the lines must not depend on the route.
    QTest::newRow("a file, -j 1") << QStringList { "--item-depth", "2", "-j", "1", "items.xml" }
                                  << QString();
    QTest::newRow("a file, -j 4") << QStringList { "--item-depth", "2", "-j", "4", "items.xml" }
                                  << QString();
    QTest::newRow("a file, -j 15")
        << QStringList { "--item-depth", "2", "-j", "15", "items.xml" } << QString();
    QTest::newRow("a file, default -j")
        << QStringList { "--item-depth", "2", "items.xml" } << QString();
    QTest::newRow("a pipe, -j 1") << QStringList { "--item-depth", "2", "-j", "1" }
                                  << QStringLiteral("cat items.xml |");
    QTest::newRow("a pipe, default -j")
        << QStringList { "--item-depth", "2" } << QStringLiteral("cat items.xml |");
    QTest::newRow("--item-path //item, default -j")
        << QStringList { "--item-path", "//item", "items.xml" } << QString();
    QTest::newRow("--item-path //item, a pipe, -j 4")
        << QStringList { "--item-path", "//item", "-j", "4" } << QStringLiteral("cat items.xml |");
}

void ConvertCommandTest::threadsUnderAddressLimit()
{
#ifdef TAVREN_SANITIZED
    QSKIP("the sanitizers' shadow memory does not fit under an address space limit");
#endif
    QFETCH(QStringList, arguments);
    QFETCH(QString, input);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    writeFile(directory.filePath(QStringLiteral("shelf.xml")), fixture("shelf.xml"));
    // 16 MB of small items.
    QByteArray xml = "<root>";
    for (int i = 0; xml.size() < 16 * 1000 * 1000; ++i)
        xml += "<item id=\"" + QByteArray::number(i) + "\"><name>n" + QByteArray::number(i)
            + "</name><v>abcdefghij</v></item>";
    writeFile(directory.filePath(QStringLiteral("items.xml")), xml + "</root>");
    const qint64 startKb = startingAddressSpaceKb(directory.path());
    QVERIFY2(startKb > 0, "the command does not start under any limit tried");

    const QStringList oneThread { "--item-depth", "2", "-j", "1", "items.xml" };
    // The margins are past what the command needs to start: 24 MB is little for several threads,
    // and the larger ones leave room to start some of them and run out later.
    for (const qint64 extraMb : { 24, 240, 440 }) {
        const qint64 limitKb = startKb + extraMb * 1024;
        // The one-thread run under the same limit is both the premise and the reference: it shows
        // that the limit suffices for the work, so a failure with more threads is due to the
        // threads.
        const Result alone = runLimited(limitKb, oneThread, QString(), directory.path());
        QCOMPARE(alone.errors, QByteArray("exit 0\n"));
        // An item's line closes two objects, so this makes sure that real lines came out before
        // they are used as the expected output.
        QVERIFY(alone.output.endsWith("}}\n"));
        const Result result = runLimited(limitKb, arguments, input, directory.path());
        QVERIFY2(result.errors == "exit 0\n",
            qPrintable(QStringLiteral("%1 MB past the start: ").arg(extraMb)
                + QString::fromUtf8(result.errors.left(300))));
        QVERIFY2(result.output == alone.output,
            qPrintable(QStringLiteral("%1 MB past the start").arg(extraMb)));
    }
}

// The signal comes while the command writes to a pipe that is full, so a write is cut short: the
// command finishes the line it is in, and ends by the signal.
void ConvertCommandTest::signalWhileWriting_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("signal");

    QTest::newRow("SIGINT, items on several threads")
        << QStringList { "--item-depth", "2", "-j", "4", "many.xml" } << SIGINT;
    QTest::newRow("SIGTERM, items on one thread")
        << QStringList { "--item-depth", "2", "-j", "1", "many.xml" } << SIGTERM;
    QTest::newRow("SIGTERM, a whole document") << QStringList { "many.xml" } << SIGTERM;
    QTest::newRow("SIGINT, several files")
        << QStringList { "-j", "4", "many.xml", "many.xml", "many.xml" } << SIGINT;
}

void ConvertCommandTest::signalWhileWriting()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, signal);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QByteArray document = "<r>";
    // The texts are 0 to 299 characters long, so the lines have uneven lengths and a full pipe is
    // likely to end inside one. Together they come to about 15 MB, far more than is read before
    // the signal.
    for (int i = 0; i < 100000; ++i)
        document += "<i n=\"" + QByteArray::number(i) + "\">" + QByteArray(i % 300, 'v') + "</i>";
    writeFile(directory.filePath(QStringLiteral("many.xml")), document + "</r>");
    const Result whole = runCommand(arguments, QByteArray(), directory.path());
    QCOMPARE(whole.exitCode, 0);

    QProcess process;
    process.setProcessEnvironment(commandEnvironment());
    process.setWorkingDirectory(directory.path());
    process.start(QStringLiteral(TAVREN_CONVERT), arguments);
    QVERIFY(process.waitForStarted());
    QByteArray output;
    // Enough to know that the command is in the middle of writing when the signal comes, and a
    // small share of the whole output.
    constexpr qsizetype readBeforeSignal = 300000;
    while (output.size() < readBeforeSignal && process.waitForReadyRead(60000))
        output += process.readAllStandardOutput();
    // Unread, the pipe fills and the command waits in a write.
    QTest::qSleep(300);
    // QProcess has no call that sends SIGINT, so the signal goes to the process by its number. The
    // command is started directly and not from a shell, so that number is its own.
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    // Waiting also reads what is in the pipe, which lets the write that was held up go on and the
    // command finish its line.
    QVERIFY(process.waitForFinished(60000));
    output += process.readAllStandardOutput();
    // The command must end by the signal itself, not with an exit code of its own, so that a shell
    // sees how it ended; it says nothing on standard error.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(process.exitCode(), signal);
    QCOMPARE(process.readAllStandardError(), QByteArray());
    // The upper bound shows that the run was cut short: a command that ignored the signal would
    // have printed the whole output. The checks after it say that what came is whole lines from
    // its beginning.
    QVERIFY(output.size() >= readBeforeSignal && output.size() < whole.output.size());
    QVERIFY(output.endsWith('\n'));
    QVERIFY(whole.output.startsWith(output));
}

// What the whole document is refused for, outside the items or in one, the stream refuses alike,
// after the lines of the items before it. Some Qt versions' readers refuse these themselves, with
// messages of their own, so the whole document's message is the one expected.
void ConvertCommandTest::itemsRefusedAsWhole_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("a second DOCTYPE")
        << QByteArray("<!DOCTYPE a><!DOCTYPE a><a><b/></a>") << QByteArray();
    QTest::newRow("a DOCTYPE inside the root")
        << QByteArray("<a><b/><!DOCTYPE a><b/></a>") << QByteArray("{\"b\":null}\n");
    QTest::newRow("a character reference with a 0x prefix in the root's text")
        << QByteArray("<r><i>1</i>&#x0x41;<i>2</i></r>") << QByteArray("{\"i\":\"1\"}\n");
    QTest::newRow("a control character in an ancestor's attribute name")
        << QByteArray("<r a\x01=\"1\"><i>1</i></r>") << QByteArray();
    QTest::newRow("a DOCTYPE after the root")
        << QByteArray("<a><b/></a><!DOCTYPE a>") << QByteArray("{\"b\":null}\n");
    QTest::newRow("a noncharacter in an ancestor's attribute name")
        << QByteArray("<r a\xEF\xBF\xBF=\"1\"><i>1</i></r>") << QByteArray();
    QTest::newRow("a character reference with a 0x prefix in an ancestor's attribute value")
        << QByteArray("<r k=\"&#x0x41;\"><i>1</i></r>") << QByteArray();
    QTest::newRow("a character reference with a 0x prefix in an item")
        << QByteArray("<r><i>1</i><i>&#x0x41;</i></r>") << QByteArray("{\"i\":\"1\"}\n");
    // Where the cut reading gives way, Qt's reader alone reads the text anew in pieces of 256 KiB:
    // the first ends after "&#".
    const QByteArray beforeSplit = "<r><i>1</i>";
    // "<r><i>1</i>" and the spaces fill the first piece up to two characters, and "&#" takes
    // those. The "x0x41;" that shows the fault is then in the second piece, so neither piece shows
    // it alone.
    QTest::newRow("a character reference with a 0x prefix across two pieces read") << beforeSplit
            + QByteArray(256 * 1024 - 2 - beforeSplit.size(), ' ')
            + "&#x0x41;<i>2</i></r>" << QByteArray("{\"i\":\"1\"}\n");
    QTest::newRow("a U+FEFF after the byte order mark, a character before the root")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF<r><i>1</i></r>") << QByteArray();
    QTest::newRow("an item that cannot convert, then content after the root") << "<r><i>1</i><i>"
            + QByteArray("<a>").repeated(1100) + QByteArray("</a>").repeated(1100)
            + "</i></r><x/>" << QByteArray("{\"i\":\"1\"}\n");
    // There is no space after "xml", so the target is the longer word and this is an instruction
    // and no declaration. Whatever it seems to name must not be taken as the encoding.
    QTest::newRow("an instruction whose target begins with xml, naming an encoding")
        << QByteArray("<?xmlencoding=\"latin1\"?><r><i>1</i></r>") << QByteArray();
    // Two bytes are fewer than a byte order mark or the pattern of an encoding may need, so this
    // pins that looking at the first bytes does not go past the end.
    QTest::newRow("a text shorter than four bytes") << QByteArray("/>") << QByteArray();
    // Two faults, some 300,000 bytes apart. A stream meets the tag first, while decoding the whole
    // text first meets the byte; both routes must name the same one.
    QTest::newRow("bytes that do not decode, a read after a mismatched tag") << "<r><i>1</i><a></b>"
            + QByteArray(300000, ' ') + "\xFF</r>" << QByteArray("{\"i\":\"1\"}\n");
    // A long run outside the items reaches Qt's reader shortened; what it is refused for, in it
    // or after it, must stay, with its position.
    const QByteArray run(100000, 'x');
    const QByteArray spaces(100000, ' ');
    const QByteArray oneLine = "{\"i\":\"1\"}\n";
    // The fault stands between two runs of 100,000 characters, so leaving out the middle of a run
    // must not leave out the fault, nor shift its column.
    QTest::newRow("a control character amid a long run of the root's text")
        << "<r><i>1</i>" + run + '\x01' + run + "<i>2</i></r>" << oneLine;
    QTest::newRow("\"]]>\" amid a long run of the root's text")
        << "<r><i>1</i>" + run + "]]>" + run + "<i>2</i></r>" << oneLine;
    QTest::newRow("an undeclared entity amid a long run of the root's text")
        << "<r><i>1</i>" + run + "&u;" + run + "<i>2</i></r>" << oneLine;
    QTest::newRow("a long entity name in the root's text")
        << "<r><i>1</i>&" + run + ";<i>2</i></r>" << oneLine;
    QTest::newRow("\"--\" amid a long comment")
        << "<r><i>1</i><!--" + run + "--" + run + "--><i>2</i></r>" << oneLine;
    // Here the text has its own line breaks, and the column is counted from the last of them,
    // across the 100,000 spaces before the tag.
    QTest::newRow("a mismatched tag after a long run of the root's text, on its line")
        << "<r><i>1</i>\n" + run + "\n" + spaces + "</q><i>2</i></r>" << oneLine;
    QTest::newRow("text amid long white space before the root")
        << spaces + "\nx" + spaces + "<r><i>1</i></r>" << QByteArray();
    QTest::newRow("a letter at the end of long white space after the root")
        << "<r><i>1</i></r>" + spaces + 'x' << oneLine;
    QTest::newRow("a comment not closed after a long run")
        << "<r><i>1</i><!--" + run + "-" << oneLine;
}

void ConvertCommandTest::itemsRefusedAsWhole()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);

    // The expected message is taken from this run and not written in the table. The checks on
    // status and message keep a document that is not refused at all from passing as agreement.
    const Result whole = runCommand({}, input);
    QCOMPARE(whole.exitCode, 1);
    QVERIFY(!whole.errors.isEmpty());
    for (const char* jobs : { "1", "4" }) {
        const Result items = runCommand({ "--item-depth", "2", "-j", jobs }, input);
        QCOMPARE(items.errors, whole.errors);
        QCOMPARE(items.output, output);
        QCOMPARE(items.exitCode, 1);
    }
}

namespace {

// A run measured by runMeasured. The -1 values mean not known: a child that did not start or ended
// by a signal leaves all of them so, and one ended for its time has the time alone.
struct Measured {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors; // where asked for
    qint64 peakKilobytes = -1;
    qint64 milliseconds = -1;
};

// What a run took, for the message when it goes past a bound.
QString timeOf(const Measured& measured)
{
    return QStringLiteral("%1 ms").arg(measured.milliseconds);
}

#ifndef TAVREN_SANITIZED
// Compiled under the same condition as its callers, since memory is not measured with the
// sanitizers on; otherwise the function would be unused there.
QString peakOf(const Measured& measured)
{
    return QStringLiteral("peak %1 kB").arg(measured.peakKilobytes);
}
#endif

// Runs the command on its own, its output to a file, and measures its peak memory. With
// `pipedInput`, its standard input is a pipe that a thread of the test fills. One that runs past
// `killAfter` milliseconds is ended, with exit code -1 and the time it ran. With `errorsPath`,
// its standard error goes to that file, and is read into `errors`. With `pipedFile`, the pipe
// is filled from that file, a piece at a time: the command's peak then counts nothing of the
// test's, which a child forked while the test holds a large input would.
Measured runMeasured(const QStringList& arguments, const QString& outputPath,
    const QByteArray* pipedInput = nullptr, qint64 killAfter = -1,
    const QString& errorsPath = QString(), const QString& pipedFile = QString())
{
    // argv points into these byte arrays, so the list must stay as it is until execv. The pointers
    // are taken after the last append, and the list of them ends in a null pointer, as execv
    // requires.
    QList<QByteArray> strings { QByteArray(TAVREN_CONVERT) };
    for (const QString& argument : arguments)
        strings.append(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& string : strings)
        argv.push_back(string.data());
    argv.push_back(nullptr);
    // The names are converted before the fork, and the child only uses them.
    const QByteArray outputName = outputPath.toLocal8Bit();
    const QByteArray errorsName = errorsPath.toLocal8Bit();
    int input[2] = { -1, -1 };
    const bool piped = pipedInput || !pipedFile.isEmpty();
    if (piped && pipe(input) != 0)
        return Measured();
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child == 0) {
        // The output goes to a file, so the parent has no pipe to empty while it waits. A failure
        // before the command runs ends in 127; _exit leaves out the exit handlers and the buffered
        // output that the child copied from the test.
        if (!std::freopen(outputName.constData(), "w", stdout))
            _exit(127);
        if (!errorsName.isEmpty() && !std::freopen(errorsName.constData(), "w", stderr))
            _exit(127);
        // Both original ends are closed after the copy to standard input. If the child kept the
        // writing end, its input would not end when the test closes its own.
        if (piped
            && (dup2(input[0], STDIN_FILENO) < 0 || close(input[0]) != 0 || close(input[1]) != 0))
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The writing needs a thread of its own: a pipe holds far less than these documents, and the
    // test must go on to watch the clock and wait for the child.
    std::thread writer;
    if (piped) {
        // With this copy closed the child has the last reading end. When it ends early the next
        // write fails, instead of waiting for a reader that is not coming.
        close(input[0]);
        writer = std::thread([&] {
            // A command that ends early makes the write fail, not the test end by SIGPIPE.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            const auto writeAll = [&](const QByteArray& bytes) {
                // write() may take fewer bytes than offered, so the rest is offered again from
                // where it stopped. An error ends the loop and tells the caller not to read on.
                for (qsizetype written = 0; written < bytes.size();) {
                    const ssize_t step = write(
                        input[1], bytes.constData() + written, std::size_t(bytes.size() - written));
                    if (step <= 0)
                        return false;
                    written += step;
                }
                return true;
            };
            if (pipedInput) {
                writeAll(*pipedInput);
            } else {
                QFile file(pipedFile);
                if (file.open(QIODevice::ReadOnly)) {
                    // Reads at most 1 MiB at a time, so that the test does not hold the document;
                    // the work is done in the condition, which stops at the end of the file or at
                    // the first failed write.
                    while (!file.atEnd() && writeAll(file.read(1024 * 1024))) { }
                }
            }
            // Tells the command that its input has ended. Without it the command would wait for
            // more, and the test for the command.
            close(input[1]);
        });
    }
    Measured measured;
    int status = 0;
    rusage usage {};
    pid_t waited = 0;
    // wait4 with WNOHANG returns 0 while the child runs, and this asks again every 20 milliseconds
    // until the time is up. With a negative killAfter the loop is not entered, and the plain wait
    // below does the work.
    while (child > 0 && killAfter >= 0 && timer.elapsed() < killAfter
        && (waited = wait4(child, &status, WNOHANG, &usage)) == 0)
        QTest::qSleep(20);
    const bool killed = child > 0 && waited == 0 && killAfter >= 0;
    if (killed)
        kill(child, SIGKILL);
    // Reached without a time limit, or after the kill, when the child still has to be collected.
    // If the loop has already collected it, waited is the child's number and a second wait would
    // fail.
    if (child > 0 && waited == 0)
        waited = wait4(child, &status, 0, &usage);
    // Joined after the child has gone, and not before: a write that was held up then fails and the
    // thread ends by itself.
    if (writer.joinable())
        writer.join();
    measured.milliseconds = timer.elapsed();
    // An ended run keeps exit code -1 and its time, so that the caller can report how long it
    // took; its output and memory would say nothing.
    if (killed)
        return measured;
    if (waited != child || !WIFEXITED(status))
        return Measured();
    measured.exitCode = WEXITSTATUS(status);
    // wait4 gives the usage of this child alone, in kilobytes on Linux, where the totals that
    // getrusage has for children would mix the runs of the test.
    measured.peakKilobytes = usage.ru_maxrss;
    QFile output(outputPath);
    if (output.open(QIODevice::ReadOnly))
        measured.output = output.readAll();
    QFile errors(errorsPath);
    if (!errorsPath.isEmpty() && errors.open(QIODevice::ReadOnly))
        measured.errors = errors.readAll();
    return measured;
}

// A DOCTYPE of about `size` bytes that declares the entity "e" and many others.
QByteArray longDoctype(int size)
{
    // "e" is the entity that the items use. The others have a number after the letter, so no name
    // is declared twice, and they serve to bring the DOCTYPE to its size.
    QByteArray doctype = "<!DOCTYPE r [<!ENTITY e \"v\">";
    for (int i = 0; doctype.size() < size; ++i)
        doctype += "<!ENTITY e" + QByteArray::number(i) + " \"value\">";
    return doctype + "]>";
}

} // namespace

// What lies outside the items, however large, is neither held nor read again for each item:
// time and memory stay what reading the document takes. A reading that held it, or read it
// again for each item, would take seconds to tens of seconds and hundreds of megabytes here.
void ConvertCommandTest::itemsOutsideItemsCostLittle_data()
{
    // The document is `before`, `fillSize` times `fill`, then `after`; made in the test, so
    // that the rows do not hold it while the command runs.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<char>("fill");
    QTest::addColumn<int>("fillSize");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("fault"); // the message, after the input's name
    QTest::addColumn<bool>("piped"); // read from a pipe too, besides the file on 1 and 4 threads
    QTest::addColumn<int>("peakLimitMb");

    const QByteArray items = QByteArray("<i>1</i>").repeated(4000);
    const QByteArray lines = QByteArray("{\"i\":\"1\"}\n").repeated(4000);
    const QByteArray twoLines = "{\"i\":\"1\"}\n{\"i\":\"2\"}\n";
    // Were the root's start tag copied for each item, this would be 4,000 times 1 MB, some 4 GB,
    // which both the memory limit and the clock would show.
    QTest::newRow("a 1 MB attribute of the root over 4,000 items")
        << QByteArray("<r big=\"") << 'x' << 1000 * 1000 << "\">" + items + "</r>" << lines << 0
        << QByteArray() << true << 160;
    QTest::newRow("a 40 MB comment between two items")
        << QByteArray("<r><i>1</i><!--") << 'c' << 40 * 1000 * 1000 << QByteArray("--><i>2</i></r>")
        << twoLines << 0 << QByteArray() << true << 160;
    QTest::newRow("50 MB of white space before the root")
        << QByteArray() << '\n'
        << 50 * 1000 * 1000 << "<r>" + items + "</r>" << lines << 0 << QByteArray() << true << 160;
    QTest::newRow("a 50 MB comment before the root")
        << QByteArray("<!--") << 'c' << 50 * 1000 * 1000 << "--><r>" + items + "</r>" << lines << 0
        << QByteArray() << true << 160;
    // Qt's reader holds a text or a comment whole while it reads it, at two bytes a character;
    // a pipe's text is held from where a reading that fails would resume, which moves on
    // through a long run once all before it has read without a fault.
    QTest::newRow("300 MB of the root's text between two items")
        << QByteArray("<r><i>1</i>") << 'x' << 300 * 1000 * 1000 << QByteArray("<i>2</i></r>")
        << twoLines << 0 << QByteArray() << true << 256;
    QTest::newRow("a 300 MB comment between two items")
        << QByteArray("<r><i>1</i><!--") << 'c' << 300 * 1000 * 1000
        << QByteArray("--><i>2</i></r>") << twoLines << 0 << QByteArray() << true << 256;
    QTest::newRow("150 MB of white space before the root")
        << QByteArray() << '\n'
        << 150 * 1000 * 1000 << QByteArray("<r><i>1</i><i>2</i></r>") << twoLines << 0
        << QByteArray() << true << 256;
    // The run begins after one CRLF and ends before another. Its line breaks are two characters
    // each that count as one, which the shortening of a run has to keep apart from the spaces
    // between them.
    QTest::newRow("150 MB of the root's text between two items, its lines CRLF")
        << QByteArray("<r><i>1</i>\r\n") << ' ' << 150 * 1000 * 1000
        << QByteArray("a\r\n<i>2</i></r>") << twoLines << 0 << QByteArray() << true << 256;
    // A fault after the run, or in the comment that holds it, is named where it lies on every
    // route, however little of the run a pipe still holds.
    QTest::newRow("300 MB of the root's text, then an end tag that does not match")
        << QByteArray("<r><i>1</i>") << 'x' << 300 * 1000 * 1000 << QByteArray("<i>2</i></x></r>")
        << twoLines << 1 << QByteArray(":1:300000023: error: Opening and ending tag mismatch.\n")
        << true << 256;
    QTest::newRow("a 300 MB comment, then \"--\" in it")
        << QByteArray("<r><i>1</i><!--") << 'c' << 300 * 1000 * 1000
        << QByteArray("--x--><i>2</i></r>") << QByteArray("{\"i\":\"1\"}\n") << 1
        << QByteArray(":1:300000018: error: Expected '>', but got '[a-zA-Z]'.\n") << true << 256;
    QTest::newRow("300 MB of white space after the root, then another element")
        << QByteArray("<r><i>1</i><i>2</i></r>") << '\n'
        << 300 * 1000 * 1000 << QByteArray("<x/>") << twoLines << 1
        << QByteArray(":300000001:4: error: Extra content at end of document.\n") << true << 256;
}

void ConvertCommandTest::itemsOutsideItemsCostLittle()
{
    QFETCH(QByteArray, before);
    QFETCH(char, fill);
    QFETCH(int, fillSize);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, output);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, fault);
    QFETCH(bool, piped);
    QFETCH(int, peakLimitMb);

    // Generous for reading even 300 MB once, and far below what reading a long run again for each
    // item would take.
    const qint64 timeLimitMilliseconds = 10000;
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("document.xml"));
    // The document is built in a temporary that is gone before the command is forked. Held on to,
    // it would be counted in the child's peak, which starts from the test's memory.
    writeFile(path, before + QByteArray(fillSize, fill) + after);
    struct Route {
        const char* name;
        const char* jobs;
        bool piped;
    };
    // From the pipe the same file is written through by runMeasured, a piece at a time, so the
    // three routes read the same bytes.
    for (const Route& route : { Route { "a file, -j 1", "1", false },
             Route { "a file, -j 4", "4", false }, Route { "a pipe, -j 4", "4", true } }) {
        if (route.piped && !piped)
            continue;
        const Measured measured = runMeasured(
            { QStringLiteral("--item-depth"), QStringLiteral("2"), QStringLiteral("-j"),
                QLatin1String(route.jobs), route.piped ? QStringLiteral("-") : path },
            directory.filePath(QStringLiteral("lines")), nullptr, -1,
            directory.filePath(QStringLiteral("errors")), route.piped ? path : QString());
        QVERIFY2(measured.exitCode == exitCode, route.name);
        QVERIFY2(measured.output == output, route.name);
        // The table gives the message from the position on; in front of it stands the name that
        // the route gave the command.
        const QByteArray source = route.piped ? "<stdin>" : path.toLocal8Bit();
        QVERIFY2(measured.errors == (fault.isEmpty() ? QByteArray() : source + fault),
            qPrintable(QLatin1String(route.name) + QStringLiteral(": ")
                + QString::fromLocal8Bit(measured.errors)));
#ifndef TAVREN_SANITIZED
        // AddressSanitizer's shadow memory and quarantine say nothing of what the command
        // holds. From a file, a reading that fails goes on with Qt's reader alone from the
        // last item written, which holds the run whole; a pipe's resumes amid the run.
        const qint64 peakLimitKilobytes = peakLimitMb * 1024;
        if (exitCode == 0 || route.piped)
            QVERIFY2(measured.peakKilobytes < peakLimitKilobytes,
                qPrintable(QLatin1String(route.name) + QStringLiteral(": ") + peakOf(measured)));
#else
        Q_UNUSED(peakLimitMb);
#endif
        QVERIFY2(measured.milliseconds < timeLimitMilliseconds,
            qPrintable(QLatin1String(route.name) + QStringLiteral(": ") + timeOf(measured)));
    }
}

// The DOCTYPE and the ancestors' start tags, however long, are read and copied a few times at
// most, not once for each item or each parent, on every route: cut from a file on several
// threads, Qt's reader on one, and a pipe. Read once per item or parent, these documents take
// from tens of seconds to minutes, and the first gigabytes.
void ConvertCommandTest::itemsWrappingCostsLittle_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<QByteArray>("output");

    QByteArray parents;
    QByteArray lines;
    for (int i = 0; i < 10000; ++i) {
        // Each item has a parent of its own, so the parents follow one another 10,000 times. The
        // prefix p is declared on the root alone, so an item cannot be converted without the
        // root's start tag.
        parents += "<g><p:i>" + QByteArray::number(i) + "</p:i></g>";
        lines += "{\"p:i\":\"" + QByteArray::number(i) + "\"}\n";
    }
    QTest::newRow("a 1 MB namespace declaration on the root over 10,000 parents")
        << "<r xmlns:p=\"urn:" + QByteArray(1000 * 1000, 'u') + "\">" + parents + "</r>"
        << QStringLiteral("3") << lines;

    const QByteArray doctype = longDoctype(1000 * 1000);
    QByteArray entityParents;
    QByteArray entityItems;
    QByteArray entityLines;
    for (int i = 0; i < 2000; ++i) {
        // Each item uses the entity, so it needs the DOCTYPE that declares it. The reference stays
        // in the value as written, and the number after it tells the items apart.
        const QByteArray item = "<i>&e;" + QByteArray::number(i) + "</i>";
        entityParents += "<g>" + item + "</g>";
        entityItems += item;
        entityLines += "{\"i\":\"&e;" + QByteArray::number(i) + "\"}\n";
    }
    QTest::newRow("a 1 MB DOCTYPE over 2,000 parents")
        << doctype + "<r>" + entityParents + "</r>" << QStringLiteral("3") << entityLines;
    QTest::newRow("a 1 MB DOCTYPE over 2,000 items")
        << doctype + "<r>" + entityItems + "</r>" << QStringLiteral("2") << entityLines;

    // The items lie at depth 999, still within the 1,024 that convert. The ancestors have names
    // and prefixes of their own, so none can be left out or taken for another.
    constexpr int ancestors = 998;
    QByteArray deep;
    for (int level = 0; level < ancestors; ++level)
        deep += "<a" + QByteArray::number(level) + " xmlns:p" + QByteArray::number(level)
            + "=\"urn:p" + QByteArray::number(level) + "\">";
    QByteArray deepLines;
    for (int i = 0; i < 20000; ++i) {
        deep += "<i>" + QByteArray::number(i) + "</i>";
        deepLines += "{\"i\":\"" + QByteArray::number(i) + "\"}\n";
    }
    // The end tags go from the innermost out, the reverse of the order in which the start tags
    // were written.
    for (int level = ancestors - 1; level >= 0; --level)
        deep += "</a" + QByteArray::number(level) + ">";
    QTest::newRow("998 ancestors that each declare a prefix, over 20,000 items")
        << deep << QString::number(ancestors + 1) << deepLines;
}

void ConvertCommandTest::itemsWrappingCostsLittle()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, depth);
    QFETCH(QByteArray, output);

    const qint64 timeLimitMilliseconds = 10000;
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("document.xml"));
    writeFile(path, document);
    const QString linesPath = directory.filePath(QStringLiteral("lines"));
    struct Route {
        const char* name;
        QString jobs;
        bool piped;
    };
    for (const Route& route : { Route { "cut from the file", QStringLiteral("8"), false },
             Route { "Qt's reader on one thread", QStringLiteral("1"), false },
             Route { "a pipe", QStringLiteral("8"), true } }) {
        QStringList arguments { QStringLiteral("--item-depth"), depth, QStringLiteral("-j"),
            route.jobs };
        arguments.append(route.piped ? QStringLiteral("-") : path);
        // Ends a run at 30 seconds, three times the limit, so that one that has gone wrong does
        // not take minutes.
        const Measured measured = runMeasured(
            arguments, linesPath, route.piped ? &document : nullptr, 3 * timeLimitMilliseconds);
        // Checked before the exit code, as a run that was ended has -1 there, and its time is the
        // better message.
        QVERIFY2(measured.milliseconds < timeLimitMilliseconds,
            qPrintable(QLatin1String(route.name) + QStringLiteral(": ") + timeOf(measured)));
        QCOMPARE(measured.exitCode, 0);
        QVERIFY2(measured.output == output, route.name);
#ifndef TAVREN_SANITIZED
        // What is in flight is bounded by what it holds and copies, and the root's declaration
        // is held once, not once for each parent.
        const qint64 peakLimitKilobytes = 300 * 1024;
        QVERIFY2(measured.peakKilobytes < peakLimitKilobytes,
            qPrintable(QLatin1String(route.name) + QStringLiteral(": ") + peakOf(measured)));
#endif
    }
}

// Standard input that is a regular file (`< file`) is mapped and cut as the file is; what it
// gives must be what the same bytes give through a pipe, faults and their fallback included.
void ConvertCommandTest::standardInputFromAFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("document");

    QByteArray items;
    for (int i = 0; i < 20000; ++i)
        items += "<i n=\"" + QByteArray::number(i) + "\"><a>" + QByteArray::number(i) + "</a></i>";
    const QByteArray document = "<r>" + items + "</r>";
    const QStringList itemDepth { "--item-depth", "2", "-j", "4" };
    QTest::newRow("items") << itemDepth << document;
    QTest::newRow("items by a path")
        << QStringList { "--item-path", "/r/i/a", "-j", "4" } << document;
    // The fault lies between two runs of 20,000 items, so several threads can have gone past it
    // before it is found. The lines up to it and the message must still be those of the pipe.
    QTest::newRow("a fault after many items, read again serially")
        << itemDepth << "<r>" + items + "<i>&undeclared;</i>" + items + "</r>";
    QTest::newRow("bytes that are not UTF-8 after many items")
        << itemDepth << "<r>" + items + "<i>\xC3\x28</i></r>";
    QTest::newRow("a whole document on threads")
        << QStringList { "--compact", "-j", "4" } << document;
    QTest::newRow("a whole document that fails")
        << QStringList { "--compact", "-j", "4" } << "<r>" + items + "</q>";
}

void ConvertCommandTest::standardInputFromAFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, document);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("document.xml"));
    writeFile(path, document);

    const Result piped = runCommand(arguments, document);
    QProcess process;
    process.setProcessEnvironment(commandEnvironment());
    // The child gets the file itself as its standard input and not a pipe that QProcess fills,
    // which is what makes this the "< file" case.
    process.setStandardInputFile(path);
    process.start(QStringLiteral(TAVREN_CONVERT), arguments);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // The run through the pipe says what is expected, for faults too, so the table holds no
    // outputs of its own.
    QCOMPARE(process.readAllStandardError(), piped.errors);
    QCOMPARE(process.exitCode(), piped.exitCode);
    QVERIFY(process.readAllStandardOutput() == piped.output);
}

// A producer that pauses: each line comes as soon as its item's end tag has arrived, before
// the producer writes on.
void ConvertCommandTest::itemsAsTheirEndTagsArrive_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("jobs");
    QTest::addColumn<QStringList>("selection");

    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    const QStringList byDepth { "--item-depth", "2" };
    // Items by name at any depth are Qt's reader's, which gathers them in batches.
    const QStringList byName { "--item-path", "//r" };
    QTest::newRow("no XML declaration, one thread")
        << QByteArray() << QStringLiteral("1") << byDepth;
    QTest::newRow("an XML declaration, several threads")
        << latin1 << QStringLiteral("4") << byDepth;
    QTest::newRow("Qt's reader's items, one thread")
        << QByteArray() << QStringLiteral("1") << byName;
    QTest::newRow("Qt's reader's items, several threads")
        << latin1 << QStringLiteral("4") << byName;
}

void ConvertCommandTest::itemsAsTheirEndTagsArrive()
{
    QFETCH(QByteArray, head);
    QFETCH(QString, jobs);
    QFETCH(QStringList, selection);

    // Five seconds for each wait. A line held back until more input came would not arrive, and the
    // loop would end with what it has.
    const int lineWait = 5000;
    QProcess process;
    process.setProcessEnvironment(commandEnvironment());
    process.start(QStringLiteral(TAVREN_CONVERT), selection + QStringList { "-j", jobs });
    QVERIFY(process.waitForStarted());
    // The first item is complete and the root still open, with standard input left open too.
    // Nothing but the item's end tag can prompt the line.
    process.write(head + "<root><r>1</r>");
    QVERIFY(process.waitForBytesWritten());
    QByteArray lines;
    // Lines may come in pieces, so this reads until a line feed is there. The comparison after it
    // is exact, so anything more than the one line fails as well.
    while (!lines.contains('\n') && process.waitForReadyRead(lineWait))
        lines += process.readAllStandardOutput();
    QCOMPARE(lines, QByteArray("{\"r\":\"1\"}\n"));
    process.write("<r>2</r>");
    QVERIFY(process.waitForBytesWritten());
    while (lines.count('\n') < 2 && process.waitForReadyRead(lineWait))
        lines += process.readAllStandardOutput();
    QCOMPARE(lines, QByteArray("{\"r\":\"1\"}\n{\"r\":\"2\"}\n"));
    // The root's end tag adds no line; the last comparison holds the run to the two lines it had
    // given.
    process.write("</root>");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(lines + process.readAllStandardOutput(), QByteArray("{\"r\":\"1\"}\n{\"r\":\"2\"}\n"));
}

namespace {

// "<r>", then an item `<a>N</a>` a line for each N from 1 to `count`, `fault` in place of the
// item numbered `faultAt`, then "</r>".
QByteArray numberedItems(int count, int faultAt = 0, const QByteArray& fault = QByteArray())
{
    QByteArray document = "<r>\n";
    for (int n = 1; n <= count; ++n)
        document += (n == faultAt ? fault : "<a>" + QByteArray::number(n) + "</a>") + '\n';
    return document + "</r>\n";
}

const QByteArray usageHint = "Try 'tavren-convert --help' for more information.\n";

} // namespace

// Each with document.xml and plan.json (the plan of 3 parts at depth 2) in the folder.
void ConvertCommandTest::partUsageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("errors");

    // The start of a message that several rows share, each adding what was given. The limit of
    // 1,024 parts is pinned by the row with 1,025.
    const QByteArray parts = "tavren-convert: --plan needs a number of parts from 1 to 1024, not ";
    QTest::newRow("no parts") << QStringList { "--plan", "0", "--item-depth", "2", "document.xml" }
                              << parts + "'0'.\n" + usageHint;
    QTest::newRow("more parts than the limit") << QStringList { "--plan", "1025", "--item-depth",
        "2", "document.xml" } << parts + "'1025'.\n" + usageHint;
    QTest::newRow("parts that are no number") << QStringList { "--plan", "some", "--item-depth",
        "2", "document.xml" } << parts + "'some'.\n" + usageHint;
    QTest::newRow("a folder") << QStringList { "--plan", "2", "--item-depth", "2",
        "." } << "tavren-convert: --plan needs a regular file, not '.'.\n" + usageHint;
    QTest::newRow("standard input") << QStringList { "--plan", "2", "--item-depth", "2",
        "-" } << "tavren-convert: --plan needs a regular file, not '-'.\n" + usageHint;
    QTest::newRow("no file") << QStringList { "--plan", "2", "--item-depth", "2" }
                             << "tavren-convert: --plan needs one FILE.\n" + usageHint;
    QTest::newRow("two files") << QStringList { "--plan", "2", "--item-depth", "2", "document.xml",
        "document.xml" } << "tavren-convert: --plan needs one FILE.\n" + usageHint;
    QTest::newRow("both selections")
        << QStringList { "--plan", "2", "--item-depth", "2", "--item-path", "/r/a", "document.xml" }
        << "tavren-convert: --item-path and --item-depth exclude each other.\n" + usageHint;
    QTest::newRow("no selection") << QStringList { "--plan", "2", "document.xml" }
                                  << "tavren-convert: --plan needs --item-depth or --item-path.\n"
            + usageHint;
    // The upper bound in the message is the number of parts in plan.json, here 3, so the plan has
    // to be read before the part's number can be judged.
    QTest::newRow("part 0") << QStringList { "--part", "0", "--plan", "plan.json", "document.xml" }
                            << "tavren-convert: --part needs a number from 1 to 3, not '0'.\n"
            + usageHint;
    QTest::newRow("a part past the plan's")
        << QStringList { "--part", "4", "--plan", "plan.json", "document.xml" }
        << "tavren-convert: --part needs a number from 1 to 3, not '4'.\n" + usageHint;
    QTest::newRow("a part without its plan") << QStringList { "--part", "1",
        "document.xml" } << "tavren-convert: --part needs --plan PLAN.\n" + usageHint;
    QTest::newRow("a plan that is no plan")
        << QStringList { "--part", "1", "--plan", "document.xml", "document.xml" }
        << "tavren-convert: --plan: 'document.xml' is not a plan that --plan wrote.\n" + usageHint;
    // With --part the selection is in the plan, and giving it again is taken only if it is the
    // same. The message says what the plan was made for.
    QTest::newRow("another selection than the plan's")
        << QStringList { "--part", "1", "--plan", "plan.json", "--item-depth", "3", "document.xml" }
        << "tavren-convert: --part chooses the items that its plan was made for: --item-depth "
           "2.\n"
            + usageHint;
    QTest::newRow("other lists than the plan's")
        << QStringList { "--part", "1", "--plan", "plan.json", "--list", "a", "document.xml" }
        << "tavren-convert: --part writes the lists that its plan was made for: no --list.\n"
            + usageHint;
    QTest::newRow("an attribute's name to list")
        << QStringList { "--list", "@a", "document.xml" }
        << "tavren-convert: --list needs an element's name, not '@a'.\n" + usageHint;
    QTest::newRow("the text's name to list")
        << QStringList { "--list", "#text", "--item-depth", "2", "document.xml" }
        << "tavren-convert: --list needs an element's name, not '#text'.\n" + usageHint;
    QTest::newRow("no name to list") << QStringList { "--list", "",
        "document.xml" } << "tavren-convert: --list needs an element's name, not ''.\n" + usageHint;
    // Not a mistake in how the command was called, so the hint to --help is left out; the status
    // is still 2.
    QTest::newRow("a plan that cannot be read")
        << QStringList { "--part", "1", "--plan", "no-such.json", "document.xml" }
        << QByteArray("tavren-convert: cannot read no-such.json: No such file or directory\n");
}

void ConvertCommandTest::partUsageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, errors);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // 30 items and a plan of three parts, made anew for each row. The rows' messages rely on that
    // number and on the selection by depth 2.
    writeFile(directory.filePath(QStringLiteral("document.xml")), numberedItems(30));
    const Result plan = runCommand(
        { "--plan", "3", "--item-depth", "2", "document.xml" }, QByteArray(), directory.path());
    QCOMPARE(plan.exitCode, 0);
    writeFile(directory.filePath(QStringLiteral("plan.json")), plan.output);

    const Result result = runCommand(arguments, QByteArray(), directory.path());
    QCOMPARE(result.errors, errors);
    QCOMPARE(result.output, QByteArray());
    QCOMPARE(result.exitCode, 2);
}

// A part of a plan made for the file before it changed refuses to start, even where the file
// keeps its size and modification time.
void ConvertCommandTest::partOfAnotherFile_data()
{
    QTest::addColumn<QByteArray>("changed");
    QTest::addColumn<bool>("sameSize");
    QTest::addColumn<bool>("sameTime");
    // The digits of the parts expected to refuse; those not named must run as planned.
    QTest::addColumn<QByteArray>("refused"); // the parts that do not start

    // A digit for a digit, so the size stays. Item 7 of 30 falls in the first of three parts, and
    // item 29, used further down, in the last.
    const QByteArray sevenToEight = numberedItems(30).replace("<a>7</a>", "<a>8</a>");
    QTest::newRow("a byte more") << numberedItems(30) + ' ' << false << false << QByteArray("123");
    QTest::newRow("the same size, written again later")
        << sevenToEight << true << false << QByteArray("123");
    QTest::newRow("the same size and modification time, a change in the first part")
        << sevenToEight << true << true << QByteArray("1");
    QTest::newRow("the same size and modification time, a change in the last part")
        << numberedItems(30).replace("<a>29</a>", "<a>92</a>") << true << true << QByteArray("3");
}

void ConvertCommandTest::partOfAnotherFile()
{
    QFETCH(QByteArray, changed);
    QFETCH(bool, sameSize);
    QFETCH(bool, sameTime);
    QFETCH(QByteArray, refused);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString document = directory.filePath(QStringLiteral("document.xml"));
    writeFile(document, numberedItems(30));
    const Result plan = runCommand(
        { "--plan", "3", "--item-depth", "2", "document.xml" }, QByteArray(), directory.path());
    QCOMPARE(plan.exitCode, 0);
    writeFile(directory.filePath(QStringLiteral("plan.json")), plan.output);
    // Taken before the file is written again, since that changes the modification time which some
    // rows put back.
    struct stat planned;
    QCOMPARE(::stat(QFile::encodeName(document).constData(), &planned), 0);
    writeFile(document, changed);
    // Checks the row itself: sameSize must be true of the document the row gives, or the test
    // would be showing something else.
    QCOMPARE(QFileInfo(document).size() == numberedItems(30).size(), sameSize);
    // The plan's modification time to the nanosecond, or one of its own, even where the clock
    // has not moved on since the plan.
    timespec times[2] = { planned.st_atim, planned.st_mtim };
    // A whole minute later, so the difference does not depend on how finely the file system keeps
    // times.
    if (!sameTime)
        times[1].tv_sec += 60;
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(document).constData(), times, 0), 0);

    // With size and time alike, only a part's own bytes can show the change, so a part that does
    // not read the changed ones still runs. With either of them changed, the three parts refuse.
    for (const char* part : { "1", "2", "3" }) {
        const Result result = runCommand({ "--part", part, "--plan", "plan.json", "document.xml" },
            QByteArray(), directory.path());
        if (!refused.contains(part)) {
            // The bytes that this part reads are the plan's: it runs as planned.
            QCOMPARE(result.exitCode, 0);
            continue;
        }
        QCOMPARE(result.errors,
            QByteArray("tavren-convert: document.xml is not the file that the plan was made for "
                       "(its size, modification time or bytes differ)\n"));
        QCOMPARE(result.output, QByteArray());
        QCOMPARE(result.exitCode, 2);
    }
}

namespace {

// `value` put in place of what `path` (member names and array indices, split by "/") reaches.
QJsonValue replaced(const QJsonValue& within, QStringList path, const QJsonValue& value)
{
    // Goes down one step a call and builds the containers again on the way back, since Qt's JSON
    // values are copies and changing one does not change what it was taken from. For
    // "parts/1/line" that is an object, an array at index 1 and an object again; the path is the
    // call's own copy, so taking its first step is local.
    if (path.isEmpty())
        return value;
    const QString step = path.takeFirst();
    if (within.isArray()) {
        QJsonArray array = within.toArray();
        const int index = step.toInt();
        array[index] = replaced(array[index], path, value);
        return array;
    }
    QJsonObject object = within.toObject();
    object[step] = replaced(object.value(step), path, value);
    return object;
}

} // namespace

// A plan is outside input: one whose fields hold what --plan never writes for its file is
// refused before any byte of the file is read by its spans, with exit status 2 and why. Each
// row's plan is that of three parts at depth 2 of a document with a declaration and a DOCTYPE,
// with one field replaced; part 2 is asked for.
void ConvertCommandTest::refusedPlans_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("value"); // JSON
    QTest::addColumn<QByteArray>("errors");

    // The start of most messages here; a row adds its reason in brackets, and the hint closes the
    // line.
    const QByteArray notAPlan = "tavren-convert: --plan: 'plan.json' is not a plan that --plan "
                                "wrote";
    const QByteArray hint = ".\n" + usageHint;
    QTest::newRow("a plan that does not cut, of three parts") << "cut" << QByteArray("false")
                                                              << notAPlan
            + " (a plan that does not cut has one part, the whole file, and points at "
              "nothing in it)"
            + hint;
    // The offsets in these rows refer to one document: the declaration is bytes 0 to 21, the
    // DOCTYPE 22 to 34, and the root's start tag 35 to 38, as the test checks first. Each pair is
    // a beginning and the offset just past the end.
    QTest::newRow("a declaration past the file's end")
        << "declaration" << QByteArray("[0, 1000000000000000]")
        << notAPlan + " (its declaration or DOCTYPE lies past the file's end)" + hint;
    QTest::newRow("a DOCTYPE past the file's end")
        << "doctype" << QByteArray("[22, 1000000000000000]")
        << notAPlan + " (its declaration or DOCTYPE lies past the file's end)" + hint;
    // 3 is where a declaration would begin after a UTF-8 mark. This document has no mark, so it
    // has to begin at 0.
    QTest::newRow("a declaration after the byte order mark's place")
        << "declaration" << QByteArray("[3, 21]")
        << notAPlan + " (its declaration does not begin the text)" + hint;
    QTest::newRow("a DOCTYPE that overlaps the declaration")
        << "doctype" << QByteArray("[10, 34]")
        << notAPlan + " (its DOCTYPE does not follow the declaration)" + hint;
    QTest::newRow("a byte order mark of 5 bytes")
        << "byte_order_mark" << QByteArray("5")
        << notAPlan + " (a plan that cuts has a byte order mark of UTF-8 or none)" + hint;
    QTest::newRow("items deeper than a plan cuts")
        << "selection" << QByteArray(R"({"item-depth": "65"})")
        << notAPlan
            + " (a plan that cuts chooses items at one depth from 2 to 64, or of one name at any "
              "depth)"
            + hint;
    // At depth 2 an item has one ancestor, the root. The pair [35, 38] is right in itself, and it
    // is the second one that is refused.
    QTest::newRow("the root's start tag twice among a part's ancestors")
        << "parts/1/ancestors" << QByteArray("[[35, 38], [35, 38]]")
        << notAPlan + " (part 2 has 2 ancestors, not 1)" + hint;
    // One pair and 99,999 more. The refusal must not take time that grows with the work such a
    // list asks for, and the test's clock covers this row.
    QByteArray many = "[[35, 38]";
    for (int i = 1; i < 100000; ++i)
        many += ", [35, 38]";
    QTest::newRow("the root's start tag 100,000 times among a part's ancestors")
        << "parts/1/ancestors" << many + ']'
        << notAPlan + " (part 2 has more ancestors than a plan cuts items deep)" + hint;
    QTest::newRow("an ancestor in the DOCTYPE")
        << "parts/1/ancestors" << QByteArray("[[22, 34]]")
        << notAPlan + " (part 2's ancestors are not start tags in order before it)" + hint;
    // The document is 335 bytes long and its root's end tag begins at 330, so this ancestor would
    // reach across all the items, well past where part 2 starts.
    QTest::newRow("an ancestor past the part's start")
        << "parts/1/ancestors" << QByteArray("[[35, 330]]")
        << notAPlan + " (part 2's ancestors are not start tags in order before it)" + hint;
    QTest::newRow("no element open at a part's end")
        << "parts/0/open_at_end" << QByteArray("[]")
        << notAPlan + " (part 1 has 0 elements open at its end, not 1)" + hint;
    QTest::newRow("a line past what the part's bytes before it hold")
        << "parts/1/line" << QByteArray("1000000000")
        << notAPlan + " (part 2 begins at a line and column that its bytes cannot hold)" + hint;
    QTest::newRow("a fingerprint that is no number")
        << "parts/1/fingerprint" << QByteArray(R"("part two")") << notAPlan + hint;
    QTest::newRow("a plan of the format before fingerprints")
        << "format" << QByteArray("1")
        << "tavren-convert: --plan: 'plan.json' is a plan of format 1, which this tavren-convert "
           "does not read (it reads format 2); make the plan again with its --plan"
            + hint;
    // The value has the form of a fingerprint, so the plan is taken for one; it then does not fit
    // the bytes of part 2, and the message is the one for another file.
    QTest::newRow("another part's fingerprint")
        << "parts/1/fingerprint" << QByteArray(R"("0123456789abcdef")")
        << QByteArray("tavren-convert: document.xml is not the file that the plan was made for "
                      "(its size, modification time or bytes differ)\n");
}

void ConvertCommandTest::refusedPlans()
{
    QFETCH(QString, field);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, errors);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QByteArray document = "<?xml version=\"1.0\"?>\n<!DOCTYPE r>\n" + numberedItems(30);
    // The rows are written with fixed offsets. These checks on the document and on the plan made
    // from it fail first if either moves, rather than leaving the rows to test something else.
    QCOMPARE(document.indexOf("<r>"), 35);
    writeFile(directory.filePath(QStringLiteral("document.xml")), document);
    const Result plan = runCommand(
        { "--plan", "3", "--item-depth", "2", "document.xml" }, QByteArray(), directory.path());
    QCOMPARE(plan.exitCode, 0);
    const QJsonObject planned = QJsonDocument::fromJson(plan.output).object();
    QCOMPARE(planned.value(QStringLiteral("declaration")).toArray(), QJsonArray({ 0, 21 }));
    QCOMPARE(planned.value(QStringLiteral("doctype")).toArray(), QJsonArray({ 22, 34 }));
    QCOMPARE(planned.value(QStringLiteral("parts")).toArray().size(), 3);
    // The plan as written runs.
    writeFile(directory.filePath(QStringLiteral("plan.json")), plan.output);
    // The same plan without the change is taken, so the refusal below is due to the replaced
    // field.
    QCOMPARE(runCommand({ "--part", "2", "--plan", "plan.json", "document.xml" }, QByteArray(),
                 directory.path())
                 .exitCode,
        0);

    // The value is put into an array to be parsed, since a JSON document has an array or an object
    // at its top and some of the values are plain numbers or words. JSON that does not parse gives
    // an undefined value, which the next line catches.
    const QJsonValue edit = QJsonDocument::fromJson("[" + value + "]").array().at(0);
    QVERIFY(!edit.isUndefined());
    const QJsonObject edited = replaced(planned, field.split(QLatin1Char('/')), edit).toObject();
    writeFile(directory.filePath(QStringLiteral("plan.json")), QJsonDocument(edited).toJson());
    QElapsedTimer timer;
    timer.start();
    const Result result = runCommand(
        { "--part", "2", "--plan", "plan.json", "document.xml" }, QByteArray(), directory.path());
    QCOMPARE(result.errors, errors);
    QCOMPARE(result.output, QByteArray());
    QCOMPARE(result.exitCode, 2);
    // The time is that of the one run with the changed plan, so that a field holding a huge number
    // or list shows if it is followed before it is checked.
    QVERIFY2(timer.elapsed() < 10000, "a refused plan takes no long reading");
}

// The parts of a plan, each run on its own: each prints the lines of the items that begin in its
// bytes, and the part that holds the document's first failure its lines before it and the whole
// document's message, with the whole run's exit status.
void ConvertCommandTest::partsOfADocument_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("parts");
    QTest::addColumn<QByteArray>("failingItem"); // where the first item that fails begins
    QTest::addColumn<QByteArray>("errors"); // of the part that holds it

    QTest::newRow("three parts") << numberedItems(30) << 3 << QByteArray() << QByteArray();
    QTest::newRow("a fault in the middle part")
        << numberedItems(30, 15, "<a>15</c>") << 3 << QByteArray("<a>15</c>")
        << QByteArray("document.xml:16:9: error: Opening and ending tag mismatch.\n");
    QTest::newRow("an item that does not convert in the middle part, then a fault in the last")
        << numberedItems(40, 20,
               "<a>" + QByteArray("<d>").repeated(1100) + QByteArray("</d>").repeated(1100)
                   + "</a>")
               .replace("<a>38</a>", "<a>38</c>")
        << 3 << QByteArray("<a><d>")
        << QByteArray("document.xml:39:9: error: Opening and ending tag mismatch.\n");
    QTest::newRow("an item that does not convert in the middle part, alone")
        << numberedItems(40, 20,
               "<a>" + QByteArray("<d>").repeated(1100) + QByteArray("</d>").repeated(1100)
                   + "</a>")
        << 3 << QByteArray("<a><d>")
        << QByteArray("document.xml:21:0: error: cannot convert: nested deeper than a value tree "
                      "can hold\n");
    // Two items cannot fill six parts, so some hold none; they must still run, with status 0 and
    // no lines.
    QTest::newRow("more parts than items")
        << QByteArray("<r>\n<a>1</a>\n<a>2</a>\n</r>\n") << 6 << QByteArray() << QByteArray();
}

void ConvertCommandTest::partsOfADocument()
{
    QFETCH(QByteArray, document);
    QFETCH(int, parts);
    QFETCH(QByteArray, failingItem);
    QFETCH(QByteArray, errors);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    writeFile(directory.filePath(QStringLiteral("document.xml")), document);
    const Result plan
        = runCommand({ "--plan", QString::number(parts), "--item-depth", "2", "document.xml" },
            QByteArray(), directory.path());
    QCOMPARE(plan.exitCode, 0);
    QCOMPARE(plan.errors, QByteArray());
    const QJsonArray planned
        = QJsonDocument::fromJson(plan.output).object().value(QStringLiteral("parts")).toArray();
    QCOMPARE(planned.size(), parts);
    writeFile(directory.filePath(QStringLiteral("plan.json")), plan.output);

    // The offset of the failing item decides below which part is due to fail; -1 lies in no part's
    // bytes.
    const qsizetype failureAt = failingItem.isEmpty() ? -1 : document.indexOf(failingItem);
    QByteArray lines;
    int failed = 0;
    int emptyParts = 0;
    // Stops after the part that failed: the lines up to there are the document's answer, and later
    // parts would add lines that the whole run does not have.
    for (int part = 1; part <= parts && failed == 0; ++part) {
        const QJsonArray bytes
            = planned[part - 1].toObject().value(QStringLiteral("bytes")).toArray();
        const qsizetype begin = bytes[0].toInteger();
        const qsizetype end = bytes[1].toInteger();
        // A part's bytes run from begin up to but not including end, so an item that begins
        // exactly at a boundary belongs to the later part, and to one part alone.
        const bool failing = failureAt >= begin && failureAt < end;
        const QByteArray own = document.sliced(begin, (failing ? failureAt : end) - begin);
        const Result result
            = runCommand({ "--part", QString::number(part), "--plan", "plan.json", "document.xml" },
                QByteArray(), directory.path());
        QCOMPARE(result.exitCode, failing ? 1 : 0);
        // Each item opens with "<a>" and belongs to the part in which it begins, so counting the
        // start tags in the part's bytes gives its number of lines. In the failing part the count
        // stops at the failing item.
        QCOMPARE(result.output.count('\n'), own.count("<a>"));
        QCOMPARE(result.errors, failing ? errors : QByteArray());
        lines += result.output;
        failed = failing ? part : 0;
        emptyParts += result.output.isEmpty();
    }
    if (failureAt >= 0)
        QVERIFY(failed > 0);
    // The rows cut where some part holds no item.
    QCOMPARE(emptyParts > 0, parts > 3);
    const Result whole
        = runCommand({ "--item-depth", "2", "document.xml" }, QByteArray(), directory.path());
    // The parts' lines one after another must be those of the plain run, and its status and
    // message those of the part that failed.
    QCOMPARE(lines, whole.output);
    QCOMPARE(whole.exitCode, failureAt >= 0 ? 1 : 0);
    QCOMPARE(whole.errors, errors);
}

// The plan made by the command's steps on ranges, as machines of their own make it: each range's
// summary, each part's seal, and the join of them all (and, on another route, the join that
// seals the parts itself) print --plan's bytes, or the join exits 3 and --plan alone makes it.
void ConvertCommandTest::planOnRanges_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("options"); // the selection and lists, as --plan takes them
    QTest::addColumn<int>("ranges");
    QTest::addColumn<QByteArray>("cannotJoin"); // why the join exits 3, empty where it joins

    const QStringList depth2 { "--item-depth", "2" };
    const QByteArray items = numberedItems(300);
    QTest::newRow("items in one range") << items << depth2 << 1 << QByteArray();
    QTest::newRow("items in seven ranges") << items << depth2 << 7 << QByteArray();
    // 40 ranges over three items: most hold no start tag of an item, or begin inside one, and must
    // still give a summary that joins.
    QTest::newRow("more ranges than items") << numberedItems(3) << depth2 << 40 << QByteArray();
    QTest::newRow("a declaration, a DOCTYPE and a byte order mark")
        << "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"t\">]>\n" + items
        << depth2 << 5 << QByteArray();
    QTest::newRow("items by name at any depth, with lists")
        << QByteArray("<r>\n") + QByteArray("<g><a>1</a><b/></g>\n<a><a>2</a></a>\n").repeated(60)
            + "</r>\n"
        << QStringList { "--item-path", "//a", "--list", "a", "--list", "b" } << 4 << QByteArray();
    // The wrong end tag is not seen while the plan is made, neither by --plan nor on ranges, so
    // both give the same plan. A part that reads it is where it comes out.
    QTest::newRow("a fault the markup scanner does not see")
        << numberedItems(300, 150, "<a>150</c>") << depth2 << 3 << QByteArray();
    // Item 200 of 300 lies in the second of three ranges, which is the one the message names.
    QTest::newRow("a DOCTYPE inside the root")
        << numberedItems(300, 200, "<!DOCTYPE r>") << depth2 << 3
        << QByteArray("range 2 declined: markup that the markup scanner declines");
    // Ten bytes, the mark and "<r/>" in UTF-16, with the length given because of the NUL bytes
    // among them.
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE<\0r\0/\0>\0", 10) << depth2 << 2
                            << QByteArray("range 1 declined: not in UTF-8");
    QTest::newRow("items at the root's depth")
        << items << QStringList { "--item-depth", "1" } << 2 << QByteArray("a plan of one part");
}

void ConvertCommandTest::planOnRanges()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, options);
    QFETCH(int, ranges);
    QFETCH(QByteArray, cannotJoin);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    writeFile(directory.filePath(QStringLiteral("document.xml")), document);
    const QString parts = QStringLiteral("3");
    const QStringList plan = QStringList { "--plan", parts } + options;
    // What --plan alone prints is the expected output of the joins, so no plan is written down
    // here.
    const Result expected = runCommand(plan + QStringList { "document.xml" }, {}, directory.path());
    QCOMPARE(expected.exitCode, 0);
    QByteArray lines;
    // Ranges count from 1. Each run stands for one machine and sees only the document; it gives
    // one line, and the lines are gathered in order into the file that the join reads.
    for (int k = 1; k <= ranges; ++k) {
        const Result range = runCommand(plan
                + QStringList { "--plan-range", QStringLiteral("%1/%2").arg(k).arg(ranges),
                    "document.xml" },
            {}, directory.path());
        QCOMPARE(range.exitCode, 0);
        QCOMPARE(range.errors, QByteArray());
        QCOMPARE(range.output.count('\n'), 1);
        lines += range.output;
    }
    writeFile(directory.filePath(QStringLiteral("ranges.jsonl")), lines);
    const QStringList join = plan + QStringList { "--plan-ranges", "ranges.jsonl" };
    const QByteArray notJoined = "tavren-convert: --plan-ranges: the ranges of document.xml do not "
                                 "join into its plan ("
        + cannotJoin + "); --plan alone makes it.\n";
    // The join from the ranges alone, with no seals in the file, so it has to make them itself;
    // the seal after it is for part 1. Where the ranges do not join, both have to say so.
    const Result selfSealed
        = runCommand(join + QStringList { "document.xml" }, {}, directory.path());
    const Result seal = runCommand(
        join + QStringList { "--plan-seal", "1", "document.xml" }, {}, directory.path());
    // Status 3 is kept for this case: the call and the document are in order, but the plan has to
    // be made by --plan alone. Nothing is printed that could be taken for a plan.
    if (!cannotJoin.isEmpty()) {
        for (const Result& result : { selfSealed, seal }) {
            QCOMPARE(result.errors, notJoined);
            QCOMPARE(result.output, QByteArray());
            QCOMPARE(result.exitCode, 3);
        }
        return;
    }
    QCOMPARE(selfSealed.errors, QByteArray());
    QCOMPARE(selfSealed.exitCode, 0);
    QCOMPARE(selfSealed.output, expected.output);
    QByteArray sealed = lines;
    // Each seal is made from the ranges and is a run of its own. The file is not written again
    // until the three are gathered, so that each of them reads the same range lines.
    for (int k = 1; k <= 3; ++k) {
        const Result seal
            = runCommand(join + QStringList { "--plan-seal", QString::number(k), "document.xml" },
                {}, directory.path());
        QCOMPARE(seal.exitCode, 0);
        QCOMPARE(seal.errors, QByteArray());
        sealed += seal.output;
    }
    writeFile(directory.filePath(QStringLiteral("ranges.jsonl")), sealed);
    const Result joined = runCommand(join + QStringList { "document.xml" }, {}, directory.path());
    QCOMPARE(joined.errors, QByteArray());
    QCOMPARE(joined.exitCode, 0);
    QCOMPARE(joined.output, expected.output);
    // A line cut short is refused, with status 2.
    writeFile(directory.filePath(QStringLiteral("ranges.jsonl")), sealed.chopped(2) + "\n");
    const Result refused = runCommand(join + QStringList { "document.xml" }, {}, directory.path());
    QCOMPARE(refused.exitCode, 2);
    QCOMPARE(refused.output, QByteArray());
    QVERIFY2(refused.errors.startsWith("tavren-convert: --plan-ranges: line "),
        refused.errors.constData());
}

void ConvertCommandTest::listedMembers_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("items"); // the option that chooses them
    QTest::addColumn<QStringList>("listed"); // each given to --list
    QTest::addColumn<QByteArray>("lines"); // the items' lines
    QTest::addColumn<QByteArray>("whole"); // the whole document, compact

    const QStringList depth2 { "--item-depth", "2" };
    // In order: a string, an object, a list, null and absent. The first table row shows them as
    // they come without --list, where the type of "t" changes from item to item.
    const QByteArray shapes
        = "<x><r><t>a</t></r><r><t l=\"en\">b</t></r><r><t>c</t><t>d</t></r><r><t/></r><r/></x>";
    QTest::newRow("five shapes of one name, none listed")
        << shapes << depth2 << QStringList()
        << QByteArray("{\"r\":{\"t\":\"a\"}}\n{\"r\":{\"t\":{\"#text\":\"b\",\"@l\":\"en\"}}}\n"
                      "{\"r\":{\"t\":[\"c\",\"d\"]}}\n{\"r\":{\"t\":null}}\n{\"r\":null}\n")
        << QByteArray("{\"x\":{\"r\":[{\"t\":\"a\"},{\"t\":{\"#text\":\"b\",\"@l\":\"en\"}},"
                      "{\"t\":[\"c\",\"d\"]},{\"t\":null},null]}}\n");
    // With --list the four that have the member all show a list: a single value is wrapped, the
    // repeated one is left as it was, and an empty element gives an empty list. The item without
    // the element gains no member.
    const QByteArray shapesListed
        = "{\"r\":{\"t\":[\"a\"]}}\n{\"r\":{\"t\":[{\"#text\":\"b\",\"@l\":\"en\"}]}}\n"
          "{\"r\":{\"t\":[\"c\",\"d\"]}}\n{\"r\":{\"t\":[]}}\n{\"r\":null}\n";
    const QByteArray shapesListedWhole
        = "{\"x\":{\"r\":[{\"t\":[\"a\"]},{\"t\":[{\"#text\":\"b\",\"@l\":"
          "\"en\"}]},{\"t\":[\"c\",\"d\"]},{\"t\":[]},null]}}\n";
    QTest::newRow("five shapes of one name: a string, an object, a list, null, absent")
        << shapes << depth2 << QStringList { "t" } << shapesListed << shapesListedWhole;
    QTest::newRow("a name given twice")
        << shapes << depth2 << QStringList { "t", "t" } << shapesListed << shapesListedWhole;
    QTest::newRow("a name that no element has")
        << shapes << depth2 << QStringList { "t", "z" } << shapesListed << shapesListedWhole;
    // An empty element alone gives [], but beside another of its name it is a null within their
    // list, as the two inside the first item show. The rule holds again at each level below.
    QTest::newRow("the same name nested, a list inside a list's element")
        << QByteArray("<x><r><t><t>a</t><t/></t></r><r><t><t><t>b</t></t></t></r></x>") << depth2
        << QStringList { "t" }
        << QByteArray("{\"r\":{\"t\":[{\"t\":[\"a\",null]}]}}\n"
                      "{\"r\":{\"t\":[{\"t\":[{\"t\":[\"b\"]}]}]}}\n")
        << QByteArray("{\"x\":{\"r\":[{\"t\":[{\"t\":[\"a\",null]}]},"
                      "{\"t\":[{\"t\":[{\"t\":[\"b\"]}]}]}]}}\n");
    // --list shapes members inside an item, and the item's own line names it without a list. In
    // the whole document x holds two of them, which is a list in any case.
    QTest::newRow("the items' own name, listed inside them only")
        << QByteArray("<x><t>a</t><t><t>b</t></t></x>") << QStringList { "--item-path", "//t" }
        << QStringList { "t" } << QByteArray("{\"t\":\"a\"}\n{\"t\":{\"t\":[\"b\"]}}\n")
        << QByteArray("{\"x\":{\"t\":[\"a\",{\"t\":[\"b\"]}]}}\n");
    QTest::newRow("the root's own name, listed inside it only")
        << QByteArray("<x><y><x>i</x></y></x>") << depth2 << QStringList { "x" }
        << QByteArray("{\"y\":{\"x\":[\"i\"]}}\n")
        << QByteArray("{\"x\":{\"y\":{\"x\":[\"i\"]}}}\n");
    // The attribute's member is "@t", another name than "t", so it stays a string beside the list;
    // the second item has the attribute alone and gets no empty list.
    QTest::newRow("an attribute of the listed name stays")
        << QByteArray("<x><r t=\"1\"><t>a</t></r><r t=\"2\"/></x>") << depth2 << QStringList { "t" }
        << QByteArray("{\"r\":{\"@t\":\"1\",\"t\":[\"a\"]}}\n{\"r\":{\"@t\":\"2\"}}\n")
        << QByteArray("{\"x\":{\"r\":[{\"@t\":\"1\",\"t\":[\"a\"]},{\"@t\":\"2\"}]}}\n");
    QTest::newRow("text beside a listed element stays")
        << QByteArray("<x><r>t1<t>a</t></r></x>") << depth2 << QStringList { "t" }
        << QByteArray("{\"r\":{\"#text\":\"t1\",\"t\":[\"a\"]}}\n")
        << QByteArray("{\"x\":{\"r\":{\"#text\":\"t1\",\"t\":[\"a\"]}}}\n");
    // Two elements with the same local name, one of them with a prefix. The two rows list one
    // each, and the other must stay a plain string.
    const QByteArray prefixed = "<x xmlns:p=\"urn:p\"><r><p:t>a</p:t><t>b</t></r></x>";
    QTest::newRow("a prefixed name, which the name alone does not list")
        << prefixed << depth2 << QStringList { "p:t" }
        << QByteArray("{\"r\":{\"p:t\":[\"a\"],\"t\":\"b\"}}\n")
        << QByteArray("{\"x\":{\"@xmlns:p\":\"urn:p\",\"r\":{\"p:t\":[\"a\"],\"t\":\"b\"}}}\n");
    QTest::newRow("a name without its prefix, which the prefixed one does not take")
        << prefixed << depth2 << QStringList { "t" }
        << QByteArray("{\"r\":{\"p:t\":\"a\",\"t\":[\"b\"]}}\n")
        << QByteArray("{\"x\":{\"@xmlns:p\":\"urn:p\",\"r\":{\"p:t\":\"a\",\"t\":[\"b\"]}}}\n");
    QTest::newRow("the root's children, single, empty and repeated")
        << QByteArray("<x><a>1</a><b/><c>2</c><c>3</c><d>4</d></x>")
        << QStringList { "--item-depth", "1" } << QStringList { "a", "b", "c" }
        << QByteArray("{\"x\":{\"a\":[\"1\"],\"b\":[],\"c\":[\"2\",\"3\"],\"d\":\"4\"}}\n")
        << QByteArray("{\"x\":{\"a\":[\"1\"],\"b\":[],\"c\":[\"2\",\"3\"],\"d\":\"4\"}}\n");
}

// Every route writes the listed members alike: items from a file and from a pipe, on threads
// and on one, from several files, and through a plan's parts; the whole document likewise.
void ConvertCommandTest::listedMembers()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, items);
    QFETCH(QStringList, listed);
    QFETCH(QByteArray, lines);
    QFETCH(QByteArray, whole);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    writeFile(directory.filePath(QStringLiteral("document.xml")), document);
    QStringList lists;
    for (const QString& name : listed)
        lists << QStringLiteral("--list") << name;
    // Runs one route and notes a failure without leaving the test, so one run shows which routes
    // differ. The last two texts go in by a single arg call, so a "%" with a number in the
    // messages is not taken for a place to fill.
    const auto check = [&](const char* route, const QStringList& arguments, const QByteArray& input,
                           const QByteArray& expected) {
        const Result result = runCommand(lists + arguments, input, directory.path());
        if (result.exitCode != 0 || !result.errors.isEmpty() || result.output != expected)
            QTest::qFail(qPrintable(QStringLiteral("%1: exit %2, errors \"%3\", output:\n%4")
                                        .arg(QLatin1String(route))
                                        .arg(result.exitCode)
                                        .arg(QString::fromUtf8(result.errors),
                                            QString::fromUtf8(result.output))),
                __FILE__, __LINE__);
    };
    const QStringList file { "document.xml" };
    const QStringList stdinput { "-" };
    check("items from a file on threads", items + QStringList { "-j", "4" } + file, {}, lines);
    check("items from a file on one thread", items + QStringList { "-j", "1" } + file, {}, lines);
    check("items from a pipe on threads", items + QStringList { "-j", "4" } + stdinput, document,
        lines);
    check("items from a pipe on one thread", items + QStringList { "-j", "1" } + stdinput, document,
        lines);
    check("items of two files", items + file + file, {}, lines + lines);
    check(
        "the whole document on threads", QStringList { "--compact", "-j", "4" } + file, {}, whole);
    check("the whole document on one thread", QStringList { "--compact", "-j", "1" } + file, {},
        whole);
    check(
        "the whole document from a pipe", QStringList { "--compact" } + stdinput, document, whole);
    // Two files are written compact, a line each, without --compact being given, so the expected
    // text is the same compact document twice.
    check("two whole documents, one line each", file + file, {}, whole + whole);
    check("two whole documents on one thread", QStringList { "-j", "1" } + file + file, {},
        whole + whole);
    // qFail only records a failure inside the lambda, so this is where the test ends if a route
    // differed; the plan is not tried then.
    if (QTest::currentTestFailed())
        return;

    // The plan holds the names; each part writes them, given again or not.
    const Result plan = runCommand(
        lists + QStringList { "--plan", "3" } + items + file, QByteArray(), directory.path());
    QCOMPARE(plan.exitCode, 0);
    // The plan keeps the names sorted and each once, so the row's list is brought into that form
    // before it is compared, as with "t" given twice.
    listed.sort();
    listed.removeDuplicates();
    const QJsonObject planned = QJsonDocument::fromJson(plan.output).object();
    QCOMPARE(planned.value(QStringLiteral("list")).toVariant().toStringList(), listed);
    // A document of a few items may have fewer parts than asked for.
    const qsizetype partCount = planned.value(QStringLiteral("parts")).toArray().size();
    QVERIFY(partCount >= 1);
    writeFile(directory.filePath(QStringLiteral("plan.json")), plan.output);
    // With the options given again the part must accept them as the plan's own, and without them
    // it must take the names from the plan; the lines are the same.
    for (const bool again : { true, false }) {
        QByteArray parts;
        for (qsizetype part = 1; part <= partCount; ++part) {
            const QStringList arguments
                = QStringList { "--part", QString::number(part), "--plan", "plan.json" } + file;
            const Result result
                = runCommand(again ? lists + arguments : arguments, QByteArray(), directory.path());
            QCOMPARE(result.errors, QByteArray());
            QCOMPARE(result.exitCode, 0);
            parts += result.output;
        }
        QCOMPARE(parts, lines);
    }
}

// Gives the test a core application without a GUI, so it runs where there is no display.
QTEST_GUILESS_MAIN(ConvertCommandTest)
#include "tst_convert_command.moc"
