// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Documents whose start or encoding once read otherwise on one route than another, run by the
// command on each: items from a file on one thread and on several, from a pipe read as it
// comes and from one whose first read ends early, by name at any depth, in parts, and the
// whole document. Every route gives the same lines, exit status and message; a fault is the
// one the whole document is refused for.
#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStringEncoder>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtTest/QtTest>

namespace {

struct Result {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Runs the command in `directory`. With `input`, its first `firstWrite` bytes (all when
// negative) are written alone, and the rest once the command has had time to read them, so
// that its first read ends there.
Result runCommand(const QString& directory, const QStringList& arguments,
    const QByteArray& input = QByteArray(), qsizetype firstWrite = -1)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(directory);
    process.start(QStringLiteral(TAVREN_CONVERT), arguments);
    if (!process.waitForStarted())
        return {};
    if (firstWrite >= 0 && firstWrite < input.size()) {
        process.write(input.first(firstWrite));
        process.waitForBytesWritten();
        QThread::msleep(200);
        process.write(input.sliced(firstWrite));
    } else {
        process.write(input);
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return { process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError() };
}

// A message with the input's name left out, which is the file's or "<stdin>".
QByteArray withoutSource(QByteArray errors)
{
    const qsizetype colon = errors.indexOf(':');
    return colon < 0 ? errors : errors.sliced(colon);
}

QByteArray utf16(const QString& text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding);
    return encoder(text);
}

QByteArray described(const Result& result)
{
    return "exit " + QByteArray::number(result.exitCode) + ", " + result.output + " / "
        + result.errors;
}

} // namespace

class CommandRoutesTest : public QObject {
    Q_OBJECT

private slots:
    void sameAnswerOnEveryRoute_data();
    void sameAnswerOnEveryRoute();
    void fileAppendedWhileRead_data();
    void fileAppendedWhileRead();
};

void CommandRoutesTest::sameAnswerOnEveryRoute_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<qsizetype>("firstRead"); // of the pipe that is read as it comes
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("lines");

    const QStringList depth2 { QStringLiteral("--item-depth"), QStringLiteral("2") };
    const QStringList depth1 { QStringLiteral("--item-depth"), QStringLiteral("1") };
    const auto byName = [](const char* name) {
        return QStringList { "--item-path", QLatin1String(name) };
    };
    const QByteArray spaces(140000, ' ');

    // A declaration that names UTF-16 in a UTF-16 text without a mark is made to name UTF-8
    // for Qt's reader only once all of it has arrived.
    const QByteArray standalone
        = utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\" standalone=\"yes\"?>"
                               "<!DOCTYPE r SYSTEM \"x.dtd\"><r><i>&e;</i></r>"),
            QStringConverter::Utf16LE);
    QTest::newRow("UTF-16 without a mark, the first read ending in the declaration")
        << standalone << depth2 << qsizetype(10) << 1 << QByteArray();
    QTest::newRow("the same, by name")
        << standalone << byName("//i") << qsizetype(10) << 1 << QByteArray();
    const QByteArray utf32 = utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-32LE\"?>"
                                                  "<r><i>\u00e9</i><i/></r>"),
        QStringConverter::Utf32LE);
    QTest::newRow("UTF-32 without a mark, the first read ending in the declaration")
        << utf32 << depth2 << qsizetype(9) << 0
        << QByteArray("{\"i\":\"\xC3\xA9\"}\n{\"i\":null}\n");
    const QByteArray longDeclaration = "\xFF\xFE"
        + utf16(QStringLiteral("<?xml version=\"1.0\"") + QString::fromLatin1(spaces)
                + QStringLiteral("encoding=\"UTF-16\"?><r><s><a>x</a></s></r>"),
            QStringConverter::Utf16LE);
    QTest::newRow("a declaration longer than a piece of the input, by name")
        << longDeclaration << byName("//a") << qsizetype(-1) << 0 << QByteArray("{\"a\":\"x\"}\n");
    QTest::newRow("a declaration longer than a piece of the input, at a depth")
        << longDeclaration << depth2 << qsizetype(-1) << 0 << QByteArray("{\"s\":{\"a\":\"x\"}}\n");
    QTest::newRow("a declaration longer than a megabyte")
        << "\xFF\xFE"
            + utf16(QStringLiteral("<?xml version=\"1.0\"") + QString(1048676, u' ')
                    + QStringLiteral("encoding=\"UTF-16LE\"?><r><s><a>x</a></s></r>"),
                QStringConverter::Utf16LE)
        << depth2 << qsizetype(-1) << 0 << QByteArray("{\"s\":{\"a\":\"x\"}}\n");
    // Qt's reader makes a decoder of each encoding it reads from bytes, and none of one it
    // reads from a string: an encoding it cannot make stays unsaid where a later pseudo-attribute
    // is refused, or the versions of Qt that refuse it take the same words for both readings.
    QTest::newRow("an encoding Qt cannot make, then a pseudo-attribute XML does not name")
        << QByteArray(R"(<?xml version="1.0" encoding="UTF-" SYSTEMng="UTF-8"?><r><a>x</a></r>)")
        << depth2 << qsizetype(-1) << 1 << QByteArray();
    QTest::newRow("the same, the first read ending in the encoding's name")
        << QByteArray(R"(<?xml version="1.0" encoding="UTF-" SYSTEMng="UTF-8"?><r><a>x</a></r>)")
        << depth2 << qsizetype(32) << 1 << QByteArray();
    QTest::newRow("an encoding named in three letters, then a pseudo-attribute XML does not name")
        << QByteArray(R"(<?xml version="1.0" encoding="UTF" SYSTEMng="UTF-8"?><r><a>x</a></r>)")
        << depth2 << qsizetype(-1) << 1 << QByteArray();
    QTest::newRow("an encoding named in three letters after the standalone")
        << QByteArray(R"(<?xml version="1.0" standalone="yes" encoding="UTF"?><r><a>x</a></r>)")
        << depth2 << qsizetype(-1) << 1 << QByteArray();
    QTest::newRow("an encoding declared once it has arrived, by name")
        << QByteArray(R"(<?xml version="1.0" encoding="ISO-8859-1"?><r><a>caf)") + "\xE9</a></r>"
        << byName("//a") << qsizetype(25) << 0 << QByteArray("{\"a\":\"caf\xC3\xA9\"}\n");
    // Qt's reader takes bytes that begin with a NUL byte for UTF-16.
    QTest::newRow("a NUL byte before the root")
        << QByteArray("\0<doc/>", 7) << depth1 << qsizetype(-1) << 1 << QByteArray();
    QTest::newRow("a NUL byte before the root, by name")
        << QByteArray("\0<doc/>", 7) << byName("//doc") << qsizetype(-1) << 1 << QByteArray();
    // The encoding as Qt names it, however the declaration writes it.
    QByteArray badPastAPiece = "<?xml version=\"1.0\" encoding=\"utf8\"?><r>";
    for (int i = 0; i < 3000; ++i)
        badPastAPiece += "<a>" + QByteArray::number(i) + "</a>";
    QByteArray converted;
    for (int i = 0; i < 3000; ++i)
        converted += "{\"a\":\"" + QByteArray::number(i) + "\"}\n";
    badPastAPiece += QByteArray(70000, ' ') + "<a>\xC3\x28</a></r>";
    QTest::newRow("bytes that are not UTF-8 past 64 KiB, UTF-8 declared as utf8")
        << badPastAPiece << depth2 << qsizetype(-1) << 1 << converted;
    // A pipe's reading that gives way resumes amid a long run outside the items, with the run's
    // context as its frame; past the pieces that one scan reads, so that the run is let go of
    // as it is read.
    QByteArray items;
    QByteArray itemLines;
    for (int i = 0; i < 200; ++i) {
        items += "<p:a>" + QByteArray::number(i) + "</p:a>";
        itemLines += "{\"p:a\":\"" + QByteArray::number(i) + "\"}\n";
    }
    const QByteArray root = "<?xml version=\"1.0\"?>\n<!DOCTYPE r>\n<r xmlns:p=\"urn:p\">";
    const QByteArray longText(3 * 1024 * 1024, 'x');
    QTest::newRow("3 MB of the root's text, then an end tag that does not match")
        << root + items + longText + "\n" + items + "</p:b></r>" << depth2 << qsizetype(-1) << 1
        << itemLines + itemLines;
    QTest::newRow("a 3 MB comment with \"--\" amid it, by name")
        << root + items + "<!--" + longText + "--x" + longText + "-->" + items + "</r>"
        << byName("//p:a") << qsizetype(-1) << 1 << itemLines;
    QTest::newRow("3 MB of white space after the root, then another element")
        << root + items + "</r>" + QByteArray(3 * 1024 * 1024, '\n') + "<x/>" << depth2
        << qsizetype(-1) << 1 << itemLines;
}

void CommandRoutesTest::sameAnswerOnEveryRoute()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, selection);
    QFETCH(qsizetype, firstRead);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, lines);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString file = QStringLiteral("document.xml");
    {
        QFile written(directory.filePath(file));
        QVERIFY(written.open(QIODevice::WriteOnly));
        QCOMPARE(written.write(document), document.size());
    }
    const QString at = directory.path();

    // The whole document says what every route's fault is.
    const Result whole = runCommand(at, { QStringLiteral("--compact"), file });
    QCOMPARE(whole.exitCode == 0, exitCode == 0);
    const QByteArray fault = exitCode == 0 ? QByteArray() : withoutSource(whole.errors);
    if (exitCode != 0)
        QVERIFY2(!fault.isEmpty(), whole.errors.constData());

    const auto agrees = [&](const char* route, const Result& result) {
        const QByteArray said = route + (": " + described(result));
        QVERIFY2(result.exitCode == exitCode, said.constData());
        QVERIFY2(result.output == lines, said.constData());
        QVERIFY2(withoutSource(result.errors) == fault, said.constData());
    };
    const QStringList one = QStringList { "-j", "1" } + selection;
    const QStringList several = QStringList { "-j", "4" } + selection;
    agrees("a file, one thread", runCommand(at, one + QStringList { file }));
    agrees("a file, several threads", runCommand(at, several + QStringList { file }));
    agrees("a pipe", runCommand(at, several + QStringList { "-" }, document));
    agrees("a pipe, one thread", runCommand(at, one + QStringList { "-" }, document));
    if (firstRead >= 0)
        agrees("a pipe whose first read ends early",
            runCommand(at, several + QStringList { "-" }, document, firstRead));

    // The parts in order, up to the first that fails, are the one run.
    const Result plan
        = runCommand(at, QStringList { "--plan", "3" } + selection + QStringList { file });
    QCOMPARE(plan.exitCode, 0);
    const qsizetype parts = QJsonDocument::fromJson(plan.output)
                                .object()
                                .value(QStringLiteral("parts"))
                                .toArray()
                                .size();
    QVERIFY(parts > 0);
    {
        QFile written(directory.filePath(QStringLiteral("plan.json")));
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(plan.output);
    }
    Result joined { 0, QByteArray(), QByteArray() };
    for (qsizetype part = 1; part <= parts && joined.exitCode == 0; ++part) {
        const Result result
            = runCommand(at, { "--part", QString::number(part), "--plan", "plan.json", file });
        joined.exitCode = result.exitCode;
        joined.output += result.output;
        joined.errors += result.errors;
    }
    agrees("parts", joined);
}

void CommandRoutesTest::fileAppendedWhileRead_data()
{
    QTest::addColumn<QStringList>("arguments");
    for (const char* jobs : { "1", "4" }) {
        QTest::addRow("by name, -j %s", jobs)
            << QStringList { "-j", jobs, "--item-path", "//i", "document.xml" };
        QTest::addRow("at a depth, -j %s", jobs)
            << QStringList { "-j", jobs, "--item-depth", "2", "document.xml" };
    }
}

// A file is read as it was when the command opened it: what another process appends meanwhile,
// here content after the root that would be refused, is not read on any route.
void CommandRoutesTest::fileAppendedWhileRead()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const int items = 2000000;
    QFile file(directory.filePath(QStringLiteral("document.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<r>" + QByteArray("<i>1</i>").repeated(items) + "</r>");
    file.flush();

    QProcess process;
    process.setWorkingDirectory(directory.path());
    process.start(QStringLiteral(TAVREN_CONVERT), arguments);
    // Once lines come, the file is open; the command then waits on the pipe, which is not read
    // until the file has grown.
    QVERIFY(process.waitForReadyRead(60000));
    file.write("<i>appended</i>");
    file.close();
    QVERIFY(process.waitForFinished(120000));
    const QByteArray errors = process.readAllStandardError();
    QVERIFY2(process.exitCode() == 0, errors.constData());
    QCOMPARE(process.readAllStandardOutput().count('\n'), qsizetype(items));
}

QTEST_GUILESS_MAIN(CommandRoutesTest)
#include "tst_command_routes.moc"
