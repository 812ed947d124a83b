// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "tavren.h"

#include <QtTest/QtTest>

#include <thread>
#include <vector>

namespace {

// Converts a fixed set of documents on one thread, then again on twelve threads at once, and
// checks that the results agree. Each document passes through verify, parse and the list
// conversion, and the three results are kept together for comparison. The expected outcomes are
// complete before the first thread starts, and the threads only read them. One data row shares a
// single converter between the threads, the other gives each its own.
struct Outcome {
    bool wellFormed = false;
    QVariant tree;
    QVariantList rootAsList;

    bool operator==(const Outcome& other) const
    {
        return wellFormed == other.wellFormed && tree == other.tree
            && rootAsList == other.rootAsList;
    }
};

Outcome convert(Tavren& tavren, const QString& text)
{
    Outcome outcome;
    outcome.wellFormed = tavren.verify(text);
    outcome.tree = tavren.parse(text);
    const QVariantMap top = outcome.tree.toMap();
    // QMap::first() must not be called on an empty map, so a parse that gives no members passes an
    // invalid QVariant instead.
    outcome.rootAsList = Tavren::transContentAsList(top.isEmpty() ? QVariant() : top.first());
    return outcome;
}

QStringList documents()
{
    QStringList texts = {
        QStringLiteral("<r><a>1</a><b>2</b><a>3</a><d>4</d><a>5</a></r>"),
        QStringLiteral("<p>Hello <b>world</b>!</p>"),
        QStringLiteral("<a id=\"7\" k=\"x\">hi</a>"),
        QStringLiteral("<l><i>x</i><i>y</i><i>z</i></l>"),
        QStringLiteral("<a><![CDATA[<b>]]></a>"),
        QStringLiteral("not xml"),
        QStringLiteral("<a><b></a>"),
        QStringLiteral("<!DOCTYPE a [<!ENTITY e \"]\">]><a/>"),
        QStringLiteral("<!DOCTYPE a SYSTEM \"x>y\"><a/>"),
        QStringLiteral("<a>").repeated(1100) + QStringLiteral("</a>").repeated(1100),
    };
    QString wide = QStringLiteral("<w>");
    // The first arg() fills both %1 places: 51 gives <e n="51">51</e><f1/>. So e repeats 2000
    // times and each of the 50 f names 40 times.
    for (int i = 0; i < 2000; ++i)
        wide += QStringLiteral("<e n=\"%1\">%1</e><f%2/>").arg(i).arg(i % 50);
    texts << wide + QStringLiteral("</w>");
    return texts;
}

} // namespace

class ThreadsTest : public QObject {
    Q_OBJECT

private slots:
    void sameResultsOnManyThreads_data();
    void sameResultsOnManyThreads();
};

void ThreadsTest::sameResultsOnManyThreads_data()
{
    QTest::addColumn<bool>("sharedObject");
    QTest::newRow("one shared object") << true;
    QTest::newRow("an object per thread") << false;
}

void ThreadsTest::sameResultsOnManyThreads()
{
    QFETCH(bool, sharedObject);
    const QStringList texts = documents();
    std::vector<Outcome> expected;
    Tavren reference;
    for (const QString& text : texts)
        expected.push_back(convert(reference, text));
    // Guards against a comparison that would hold merely because every list is empty.
    QVERIFY(!expected.front().rootAsList.isEmpty());
    // Doctypes that the converting parser alone would read otherwise.
    QVERIFY(expected[7].tree.isValid());
    QVERIFY(expected[8].tree.isValid());

    constexpr int threadCount = 12;
    constexpr int rounds = 20;
    Tavren shared;
    // Each thread increments only its own element and the vector is never resized, so the counts
    // need no lock.
    std::vector<int> mismatches(threadCount, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            Tavren own;
            Tavren& tavren = sharedObject ? shared : own;
            for (int round = 0; round < rounds; ++round) {
                // Each thread starts at another document, so different ones run at once.
                for (int i = 0; i < texts.size(); ++i) {
                    // With 11 documents, thread 3 starts at index 3 and wraps to 0 when i is 8.
                    const int index = (i + t) % texts.size();
                    if (!(convert(tavren, texts[index]) == expected[std::size_t(index)]))
                        ++mismatches[std::size_t(t)];
                }
            }
        });
    }
    // The counts may be read only after every join.
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(mismatches, std::vector<int>(threadCount, 0));
}

QTEST_APPLESS_MAIN(ThreadsTest)
#include "tst_threads.moc"
