// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStringEncoder>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <csignal>

namespace {

struct Result {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// The C locale's messages read alike everywhere; its UTF-8 form, since Qt 6.8 warns on standard
// error in any other.
QProcessEnvironment commandEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

// Runs the command in `directory` with `input` on standard input.
Result runCommand(const QStringList& arguments, const QByteArray& input = QByteArray(),
    const QString& directory = QStringLiteral(FIXTURES_DIR))
{
    QProcess process;
    process.setProcessEnvironment(commandEnvironment());
    process.setWorkingDirectory(directory);
    process.start(QStringLiteral(TAVREN_CONVERT), arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return { process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError() };
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The text in UTF-16 or UTF-32, without a byte order mark.
QByteArray encoded(const QString& text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding);
    return encoder(text);
}

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(FIXTURES_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

} // namespace

class ConvertCommandTest : public QObject {
    Q_OBJECT

private slots:
    void run_data();
    void run();
    void decoding_data();
    void decoding();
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
};

void ConvertCommandTest::run_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");

    const QByteArray shelf = fixture("shelf.xml");
    const QByteArray compact = R"({"shelf":{"@owner":"ann","book":[{"#text":"Dune","@id":"1"},)"
                               R"({"@id":"2","note":{"#text":"<first> edition"},"title":"Emma"}],)"
                               R"("empty":null}})"
                               "\n";

    QTest::newRow("file, indented") << QStringList { "shelf.xml" } << QByteArray() << 0
                                    << fixture("shelf.json") << QByteArray();
    QTest::newRow("stdin, compact")
        << QStringList { "--compact" } << shelf << 0 << compact << QByteArray();
    QTest::newRow("dash is stdin")
        << QStringList { "--compact", "-" } << shelf << 0 << compact << QByteArray();
    QTest::newRow("version") << QStringList { "--version" } << QByteArray() << 0
                             << QByteArray("tavren-convert " TAVREN_VERSION "\n") << QByteArray();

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
    QTest::newRow("lists push past the depth")
        << QStringList() << QByteArray("<a><a/>").repeated(700) + QByteArray("</a>").repeated(700)
        << 1 << QByteArray()
        << QByteArray("<stdin>: error: cannot convert: nested deeper than a value tree can hold\n");

    QTest::newRow("missing file")
        << QStringList { "no-such.xml" } << QByteArray() << 2 << QByteArray()
        << QByteArray("tavren-convert: cannot read no-such.xml: No such file or directory\n");
    QTest::newRow("unknown option")
        << QStringList { "--bogus" } << QByteArray() << 2 << QByteArray()
        << QByteArray("tavren-convert: Unknown option 'bogus'.\n"
                      "Try 'tavren-convert --help' for more information.\n");
    QTest::newRow("help-all is not offered")
        << QStringList { "--help-all" } << QByteArray() << 2 << QByteArray()
        << QByteArray("tavren-convert: Unknown option 'help-all'.\n"
                      "Try 'tavren-convert --help' for more information.\n");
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

    const QString cafe = QStringLiteral("<a>caf\u00e9 \U0001F600</a>");
    const QByteArray cafeJson = "{\"a\":\"caf\xC3\xA9 \xF0\x9F\x98\x80\"}\n";
    const QByteArray latin1Declaration = R"(<?xml version="1.0" encoding="ISO-8859-1"?>)";

    QTest::newRow("Latin-1 declared")
        << latin1Declaration + "<a>caf\xE9 \xBD</a>" << 0
        << QByteArray("{\"a\":\"caf\xC3\xA9 \xC2\xBD\"}\n") << QByteArray();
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
    QTest::newRow("UTF-8 byte order mark and a UTF-8 declaration, by either name")
        << QByteArray("\xEF\xBB\xBF<?xml version='1.0' encoding='utf8'?>") + cafe.toUtf8() << 0
        << cafeJson << QByteArray();
    QTest::newRow("UTF-16 LE with a byte order mark and its own byte order declared")
        << QByteArray("\xFF\xFE")
            + encoded(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>") + cafe,
                QStringConverter::Utf16LE)
        << 0 << cafeJson << QByteArray();
    QTest::newRow("no declaration is UTF-8") << cafe.toUtf8() << 0 << cafeJson << QByteArray();
    QTest::newRow("UTF-32 LE with a byte order mark")
        << QByteArray("\xFF\xFE\x00\x00", 4) + encoded(cafe, QStringConverter::Utf32LE) << 0
        << cafeJson << QByteArray();

    QTest::newRow("invalid UTF-8, Latin-1 bytes undeclared")
        << QByteArray("<a>caf\xE9</a>") << 1 << QByteArray()
        << QByteArray("<stdin>: error: not valid UTF-8 at byte offset 6\n");
    QTest::newRow("invalid UTF-8 after a byte order mark, counted from the file's start")
        << QByteArray("\xEF\xBB\xBF<a>\xC3\xA9\xC3</a>") << 1 << QByteArray()
        << QByteArray("<stdin>: error: not valid UTF-8 at byte offset 8\n");
    QTest::newRow("UTF-8 cut short at the end")
        << QByteArray("<a>x</a>\xE2\x82") << 1 << QByteArray()
        << QByteArray("<stdin>: error: not valid UTF-8 at byte offset 8\n");
    QTest::newRow("UTF-8 encoded surrogate")
        << QByteArray("<a>\xED\xA0\x80</a>") << 1 << QByteArray()
        << QByteArray("<stdin>: error: not valid UTF-8 at byte offset 3\n");
    QTest::newRow("UTF-16 lone surrogate")
        << QByteArray("\xFF\xFE") + encoded(QStringLiteral("<a>"), QStringConverter::Utf16LE)
            + QByteArray("\x00\xD8", 2) + encoded(QStringLiteral("</a>"), QStringConverter::Utf16LE)
        << 1 << QByteArray() << QByteArray("<stdin>: error: not valid UTF-16LE at byte offset 8\n");
    QTest::newRow("UTF-16 odd byte at the end")
        << QByteArray("\xFE\xFF") + encoded(QStringLiteral("<a/>"), QStringConverter::Utf16BE)
            + "\n"
        << 1 << QByteArray()
        << QByteArray("<stdin>: error: not valid UTF-16BE at byte offset 10\n");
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

// Standard output is a full device, or a pipe whose reader has gone; the JSON is far larger
// than a pipe holds, so the writer meets the closed pipe.
void ConvertCommandTest::writeErrors_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("errors");

    const QByteArray noSpace = "tavren-convert: cannot write output: No space left on device\n";
    const QByteArray brokenPipe = "tavren-convert: cannot write output: Broken pipe\n";
    QTest::newRow("full device") << QStringLiteral(
        "\"$0\" \"$1\" > /dev/full; echo \"exit $?\" >&2")
                                 << noSpace + "exit 2\n";
    QTest::newRow("closed pipe, signal ignored")
        << QStringLiteral(
               "trap '' PIPE; { \"$0\" \"$1\"; echo \"exit $?\" >&2; } | head -c 1 > /dev/null")
        << brokenPipe + "exit 2\n";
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
    writeFile(large, "<r>" + QByteArray("<item>value</item>").repeated(100000) + "</r>");

    QProcess process;
    process.setProcessEnvironment(commandEnvironment());
    // The shell starts with SIGPIPE at its default, whatever the test runner has; a script that
    // ignores it says so itself, since Qt versions differ in what they reset after this runs.
    process.setChildProcessModifier([] { std::signal(SIGPIPE, SIG_DFL); });
    process.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), script, QStringLiteral(TAVREN_CONVERT), large });
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.readAllStandardError(), errors);
}

// Arguments in fixtures/; several files give one compact line each, in argument order, and
// the worst exit status.
void ConvertCommandTest::severalFiles_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");

    const QByteArray shelf = R"({"shelf":{"@owner":"ann","book":[{"#text":"Dune","@id":"1"},)"
                             R"({"@id":"2","note":{"#text":"<first> edition"},"title":"Emma"}],)"
                             R"("empty":null}})"
                             "\n";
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
    QTest::newRow("one not well-formed among them: its line is null, the others go on, exit 1")
        << QStringList { "shelf.xml", "duplicate-attribute.xml", "shelf.xml" } << 1
        << shelf + "null\n" + shelf << notWellFormed;
    QTest::newRow("an unreadable file is worse: exit 2")
        << QStringList { "-j", "3", "no-such.xml", "shelf.xml", "duplicate-attribute.xml" } << 2
        << "null\n" + shelf + "null\n"
        << missing + notWellFormed;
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
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("doc%1.xml").arg(i);
        QByteArray text = "<doc n=\"" + QByteArray::number(i) + "\">"
            + QByteArray("<item>x</item>").repeated((i * 7919) % 3000) + "</doc>";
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
    QCOMPARE(oneThread.output.count("null\n"), 6 + 4);
    QVERIFY(oneThread.errors.contains("doc5.xml:1:"));
    QVERIFY(oneThread.errors.contains("doc7.xml: error: not valid UTF-8"));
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
    QVERIFY(help.contains("[file...]"));
    QVERIFY(help.contains("--jobs"));
    QVERIFY(help.contains("--item-depth <N>"));
}

namespace {

// The root's elements as the whole document's tree holds them: a name met once maps to its
// value, a repeated one to the list of its values.
QJsonObject rootElements(const QByteArray& wholeJson)
{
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
    QJsonObject gathered;
    QHash<QString, QJsonArray> values;
    for (const QByteArray& line : lines.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject item = QJsonDocument::fromJson(line).object();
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
    const qsizetype contentStart = text.indexOf(QLatin1String("region=\"north\">")) + 15;
    const qsizetype contentEnd = text.lastIndexOf(QLatin1String("</catalog>"));
    text.insert(contentEnd, text.mid(contentStart, contentEnd - contentStart).repeated(3000));

    const QByteArray utf8 = text.toUtf8();
    QString latin1Text = text;
    latin1Text.replace(
        QLatin1String("encoding=\"UTF-8\""), QLatin1String("encoding=\"ISO-8859-1\""));
    latin1Text.replace(QStringLiteral("\U0001F600 \U0001D11E"), QStringLiteral("\u00e9"));
    latin1Text.replace(
        QStringLiteral("\u00fcn\u00efc\u00f6d\u00e9"), QStringLiteral("\u00e0 \u00ff"));
    QStringEncoder toLatin1(QStringConverter::Latin1);
    const QByteArray latin1 = toLatin1(latin1Text);
    QString utf16Text = text;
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
    QCOMPARE(items.output.count('\n'), 6 * 3001);
    const QJsonObject expected = rootElements(whole.output);
    QCOMPARE(expected.size(), 4);
    QVERIFY(gatheredItems(items.output) == expected);
    // What the root itself holds shows in no item.
    QVERIFY(!items.output.contains("urn:parts"));
    QVERIFY(!items.output.contains("urn:quality"));
    QVERIFY(!items.output.contains("north"));
    QVERIFY(!items.output.contains("the root's own text"));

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
    QTest::newRow("an item that cannot convert, at its start tag")
        << "<r>\n" + items + "  " + QByteArray("<b>").repeated(1100)
            + QByteArray("</b>").repeated(1100) + "\n</r>"
        << lines
        << QByteArray("<stdin>:50002:2: error: cannot convert: nested deeper than a value tree "
                      "can hold\n");
    QTest::newRow("bytes that do not decode") << "<r>\n" + items + "  <b>\xFF</b>\n</r>" << lines
                                              << "<stdin>: error: not valid UTF-8 at byte offset "
            + QByteArray::number(4 + items.size() + 5) + "\n";
}

void ConvertCommandTest::itemsBeforeAnError()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);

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
    QTest::newRow("deeper than the document: no lines")
        << QStringList { "--item-depth", "9" } << document << 0 << QByteArray() << QByteArray();
    QTest::newRow("an element from an entity's text at item depth, which the tree does not hold")
        << QStringList { "--item-depth", "2" }
        << QByteArray("<!DOCTYPE r [<!ENTITY e \"<x>1</x>\">]><r><a>1</a>&e;</r>") << 1
        << QByteArray("{\"a\":\"1\"}\n")
        << QByteArray("<stdin>:1:51: error: cannot stream: an element that no start tag of the "
                      "document's own text begins\n");
    QTest::newRow("a comment inside the document type declaration")
        << QStringList { "--item-depth", "2" }
        << QByteArray("<?xml version=\"1.0\"?>\n<!-- before -->\n<!DOCTYPE r [\n<!ELEMENT r (a)*>\n"
                      "<!-- inside --><!ELEMENT a (#PCDATA)>\n<?pi inside?>\n]>\n<r><a>1</a></r>\n")
        << 0 << QByteArray("{\"a\":\"1\"}\n") << QByteArray();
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

QTEST_GUILESS_MAIN(ConvertCommandTest)
#include "tst_convert_command.moc"
