#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

namespace {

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
    void help();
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
    QTest::newRow("stdin, compact") << QStringList { "--compact" } << shelf << 0 << compact << QByteArray();
    QTest::newRow("dash is stdin") << QStringList { "--compact", "-" } << shelf << 0 << compact << QByteArray();
    QTest::newRow("version") << QStringList { "--version" } << QByteArray() << 0
                             << QByteArray("tavren-convert 1.0.2.0\n") << QByteArray();

    QTest::newRow("not well-formed, stdin")
        << QStringList() << QByteArray("<a><b></a>") << 1 << QByteArray()
        << QByteArray("<stdin>:1:10: error: Opening and ending tag mismatch.\n");
    QTest::newRow("not well-formed, file")
        << QStringList { "duplicate-attribute.xml" } << QByteArray() << 1 << QByteArray()
        << QByteArray("duplicate-attribute.xml:2:18: error: Attribute 'x' redefined.\n");
    QTest::newRow("empty input") << QStringList() << QByteArray() << 1 << QByteArray()
                                 << QByteArray("<stdin>:1:0: error: Premature end of document.\n");
    QTest::newRow("doctype with '>' in a literal")
        << QStringList { "--compact" } << QByteArray(R"(<!DOCTYPE a SYSTEM "x>y"><a/>)") << 0
        << QByteArray("{\"a\":null}\n") << QByteArray();
    QTest::newRow("too deep") << QStringList() << QByteArray("<a>").repeated(1100) + QByteArray("</a>").repeated(1100)
                              << 1 << QByteArray()
                              << QByteArray("<stdin>: error: cannot convert: nested deeper than a value tree can hold\n");

    QTest::newRow("missing file") << QStringList { "no-such.xml" } << QByteArray() << 2 << QByteArray()
                                  << QByteArray("tavren-convert: cannot read no-such.xml: No such file or directory\n");
    QTest::newRow("unknown option") << QStringList { "--bogus" } << QByteArray() << 2 << QByteArray()
                                    << QByteArray("tavren-convert: Unknown option 'bogus'.\n");
    QTest::newRow("two files") << QStringList { "a.xml", "b.xml" } << QByteArray() << 2 << QByteArray()
                               << QByteArray("tavren-convert: expected at most one file, got 2\n");
}

void ConvertCommandTest::run()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);

    QProcess process;
    process.setWorkingDirectory(QStringLiteral(FIXTURES_DIR));
    process.start(QStringLiteral(TAVREN_CONVERT), arguments);
    QVERIFY(process.waitForStarted());
    process.write(input);
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.readAllStandardError(), errors);
    QCOMPARE(process.readAllStandardOutput(), output);
    QCOMPARE(process.exitCode(), exitCode);
}

void ConvertCommandTest::help()
{
    QProcess process;
    process.start(QStringLiteral(TAVREN_CONVERT), { QStringLiteral("--help") });
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray help = process.readAllStandardOutput();
    QVERIFY(help.startsWith("Usage: "));
    QVERIFY(help.contains("--compact"));
    QVERIFY(help.contains("[file]"));
}

QTEST_GUILESS_MAIN(ConvertCommandTest)
#include "tst_convert_command.moc"
