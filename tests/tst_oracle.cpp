// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Holds parse against the tree built from Qt's own tokens on every document file the project
// has: the fixtures, the fuzz seeds and, where present, the benchmark's documents. The tables
// of tst_mapping and tst_converter hold it against the oracle row by row.

#include "oracle/token_tree.h"
#include "stream/document_list.h"
#include "tavren.h"

#include <QtCore/QFile>
#include <QtTest/QtTest>

class OracleTest : public QObject {
    Q_OBJECT

private slots:
    void documents_data();
    void documents();
    void benchmarkDocuments_data();
    void benchmarkDocuments();
    void namedDifferences_data();
    void namedDifferences();
};

namespace {

void addDocuments(DocumentFolders folders)
{
    for (const ProjectDocument& document : projectDocuments({ folders })) {
        if (document.absent())
            QTest::newRow("bench-data absent") << QString();
        else
            QTest::newRow(qPrintable(document.row())) << document.path;
    }
}

void compareOnFile(const QString& path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QString xml = QString::fromUtf8(file.readAll());
    const oracle::Expectation expected = oracle::expectedParse(xml);
    if (expected.outcome == oracle::Expectation::NotCompared)
        QSKIP(qPrintable(expected.reason));
    Tavren tavren;
    QCOMPARE(oracle::disagreement(xml, tavren.parse(xml)), QString());
}

} // namespace

void OracleTest::documents_data()
{
    QTest::addColumn<QString>("path");
    addDocuments(DocumentFolder::Fixtures | DocumentFolder::FuzzCorpus | DocumentFolder::Examples);
}

void OracleTest::documents()
{
    QFETCH(QString, path);
    compareOnFile(path);
}

// Large real documents, kept outside the repository.
void OracleTest::benchmarkDocuments_data()
{
    QTest::addColumn<QString>("path");
    addDocuments(DocumentFolder::BenchData);
}

void OracleTest::benchmarkDocuments()
{
    QFETCH(QString, path);
    if (path.isEmpty())
        QSKIP("no ../shared/bench-data beside the source directory");
    compareOnFile(path);
}

// Where parse and Qt's tokens differ on purpose, the oracle looks past exactly that; a row
// each shows that parse does differ there from what the tokens say.
void OracleTest::namedDifferences_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("tokensSay");

    QTest::newRow("ATTLIST default") << R"(<!DOCTYPE a [<!ATTLIST a k CDATA "d">]><a/>)"
                                     << R"({"a":{"@k":"d"}})";
    QTest::newRow("ATTLIST type other than CDATA")
        << "<!DOCTYPE a [<!ATTLIST a k NMTOKENS #IMPLIED>]><a k=\" x  y \"/>"
        << R"({"a":{"@k":"x y"}})";
    QTest::newRow("CR LF in text") << "<a>1\r\n2\r3</a>"
                                   << R"({"a":"1\n2\n3"})";
    QTest::newRow("CR before a line feed written as a reference") << "<a>x\r&#xA;</a>"
                                                                  << R"({"a":"x\n\n"})";
    QTest::newRow("tab and line end in an attribute") << "<a k=\"1\t2\r\n3\"/>"
                                                      << R"({"a":{"@k":"1 2 3"}})";
}

void OracleTest::namedDifferences()
{
    QFETCH(QString, xml);
    QFETCH(QString, tokensSay);
    QCOMPARE(oracle::expectedParse(xml).outcome, oracle::Expectation::Tree);
    Tavren tavren;
    const QVariant parsed = tavren.parse(xml);
    QVERIFY(parsed != QJsonDocument::fromJson(tokensSay.toUtf8()).toVariant());
    QCOMPARE(oracle::disagreement(xml, parsed), QString());
}

QTEST_APPLESS_MAIN(OracleTest)
#include "tst_oracle.moc"
