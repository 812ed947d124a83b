// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// The shortening of long runs outside the items: however the text is cut into pieces, the same
// shortened text, which Qt's reader refuses exactly where it refuses the whole, with the same
// message and the same tokens, and which shortens only text, comments and white space.
#include "shortened_runs.h"

#include <QtTest/QtTest>

class OutsideRunsTest : public QObject {
    Q_OBJECT

private slots:
    void keepsQtsVerdict_data();
    void keepsQtsVerdict();
};

void OutsideRunsTest::keepsQtsVerdict_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("shortens");

    const QByteArray run(20000, 'x');
    const QByteArray spaces(20000, ' ');
    const QByteArray lines(20000, '\n');
    QTest::newRow("the root's text") << "<r><_/>" + run + "<_/></r>" << true;
    QTest::newRow("the root's text of words and lines")
        << "<r>" + QByteArray("a b\tc\nd ").repeated(5000) + "</r>" << true;
    QTest::newRow("white space before and after the root") << lines + "<r/>" + spaces << true;
    QTest::newRow("a comment before the root") << "<!--" + run + "--><r/>" << true;
    QTest::newRow("a comment in the root with tags and quotes")
        << "<r><!--" + QByteArray("<a b='\"'>]]>&; ").repeated(2000) + "--></r>" << true;
    QTest::newRow("text after a comment, an instruction and CDATA")
        << "<?xml version=\"1.0\"?><r><?p " + run + "?><![CDATA[" + run + "]]><!-- - -->" + run
            + "</r>"
        << true;
    QTest::newRow("text after a DOCTYPE with a comment, literals and an instruction")
        << "<!DOCTYPE r [<!-- ]> --><!ENTITY e \"]>\"><?p ]> ?>]>" + spaces + "<r>&e;" + run
            + "</r>"
        << true;
    QTest::newRow("text under ancestors after an empty element")
        << "<r a=\"/>\"><s><e/>" + run + "</s>" + run + "</r>" << true;
    QTest::newRow("text of characters of several bytes")
        << "<r>" + QByteArray("\xC3\xA4\xE2\x82\xAC").repeated(4000) + run + "\xE2\x82\xAC</r>"
        << true;
    QTest::newRow("lines ending in CR LF")
        << "<r>" + QByteArray("ab\r\n").repeated(5000) + "</r>" << false;

    // Faults in a run, or that a shortening could hide or make.
    QTest::newRow("a control character amid the root's text")
        << "<r>" + run + '\x01' + run + "</r>" << true;
    QTest::newRow("\"]]>\" amid the root's text") << "<r>" + run + "]]>" + run + "</r>" << true;
    QTest::newRow("an undeclared entity amid the root's text")
        << "<r>" + run + "&u;" + run + "</r>" << true;
    QTest::newRow("a long entity name") << "<r>&" + run + ";</r>" << false;
    QTest::newRow("a long character reference") << "<r>&#" + run + ";</r>" << false;
    QTest::newRow("\"--\" amid a comment") << "<r><!--" + run + "--" + run + "--></r>" << true;
    QTest::newRow("a comment that ends in \"--->\"") << "<r><!--" + run + "---></r>" << true;
    QTest::newRow("text amid white space before the root")
        << spaces + 'x' + spaces + "<r/>" << true;
    QTest::newRow("text at the end of white space after the root") << "<r/>" + spaces + 'x' << true;
    QTest::newRow("a noncharacter amid a comment")
        << "<r><!--" + run + "\xEF\xBF\xBF" + run + "--></r>" << true;
    QTest::newRow("a long attribute value") << "<r a=\"" + run + "\">" + run + "</r>" << true;
    QTest::newRow("an unclosed comment") << "<r><!--" + run << true;
    // What follows a comment's end is read as what it is, however long.
    QTest::newRow("a malformed end tag far past a comment's end")
        << "<!-- c --><r>" + run + "</ x" + run + "</r>" << true;
    QTest::newRow("an element far past a comment's end")
        << "<r><!-- c -->" + run + "<s>&u;</s>" + run + "</r>" << true;
    QTest::newRow("no markup but text") << run << false;
}

void OutsideRunsTest::keepsQtsVerdict()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, shortens);

    const QByteArray whole = shortenedRuns(text, text.size() + 1);
    for (const qsizetype pieceSize : { 1, 7, 4096 })
        QVERIFY2(shortenedRuns(text, pieceSize) == whole, qPrintable(QString::number(pieceSize)));
    QCOMPARE(whole.size() < text.size(), shortens);
    QCOMPARE(readerVerdict(whole).said(), readerVerdict(text).said());
}

QTEST_GUILESS_MAIN(OutsideRunsTest)
#include "tst_outside_runs.moc"
