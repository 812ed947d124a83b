// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "tavren.h"

#include <QtTest/QtTest>

namespace {

// One parsed document holds every shape that a tree entry can take.
QVariantMap parsedEntries()
{
    // parse gives a map whose one key is the root's name, so value("r") holds the root's children:
    // n is null, s a string, m a map. A failed parse would make toMap() empty, and each entry read
    // from it an invalid variant.
    Tavren tavren;
    return tavren
        .parse(
            QStringLiteral("<r><n/><s>text</s><m><k>1</k></m>"
                           "<ls><i>1</i><i>2</i></ls><lm><e><x>1</x></e><e><x>2</x></e></lm></r>"))
        .toMap()
        .value(QStringLiteral("r"))
        .toMap();
}

} // namespace

class ContentListTest : public QObject {
    Q_OBJECT

private slots:
    void asList_data();
    void asList();
    void argumentIsUntouched();
};

void ContentListTest::asList_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariantList>("expected");

    // ls and lm each repeat one child name, so their "i" and "e" entries are lists, of strings and
    // of maps; m holds a single map. Those are the shapes that the rows below tell apart.
    const QVariantMap entries = parsedEntries();
    const QVariant map = entries.value(QStringLiteral("m"));
    const QVariant strings = entries.value(QStringLiteral("ls")).toMap().value(QStringLiteral("i"));
    const QVariant maps = entries.value(QStringLiteral("lm")).toMap().value(QStringLiteral("e"));

    QTest::newRow("null entry") << entries.value(QStringLiteral("n")) << QVariantList();
    QTest::newRow("string entry") << entries.value(QStringLiteral("s"))
                                  << QVariantList { QStringLiteral("text") };
    QTest::newRow("map entry is wrapped whole") << map << QVariantList { map };
    QTest::newRow("list of strings")
        << strings << QVariantList { QStringLiteral("1"), QStringLiteral("2") };
    QTest::newRow("list of maps")
        << maps
        << QVariantList { QVariantMap { { QStringLiteral("x"), QStringLiteral("1") } },
               QVariantMap { { QStringLiteral("x"), QStringLiteral("2") } } };
    QTest::newRow("failure result") << Tavren().parse(QStringLiteral("not xml")) << QVariantList();
    QTest::newRow("invalid variant") << QVariant() << QVariantList();
    // An empty list and a null entry differ: null gives no elements, while an empty list gives one
    // element, which is that empty list.
    QTest::newRow("empty list is wrapped")
        << QVariant(QVariantList()) << QVariantList { QVariant(QVariantList()) };
    // A string list converts to a string, so it is wrapped although it has elements.
    const QVariant stringList(QStringList { QStringLiteral("a"), QStringLiteral("b") });
    QTest::newRow("string list is wrapped") << stringList << QVariantList { stringList };
    QTest::newRow("number is wrapped") << QVariant(5) << QVariantList { QVariant(5) };
}

void ContentListTest::asList()
{
    QFETCH(QVariant, value);
    QFETCH(QVariantList, expected);
    // The call is static, so no parser object or earlier parse is involved; the argument alone
    // decides the result.
    const QVariantList result = Tavren::transContentAsList(value);
    QCOMPARE(result, expected);
    // Wrapped values keep their own type: nothing is converted on the way.
    for (qsizetype i = 0; i < result.size(); ++i)
        QCOMPARE(result.at(i).metaType(), expected.at(i).metaType());
}

void ContentListTest::argumentIsUntouched()
{
    const QVariant maps
        = parsedEntries().value(QStringLiteral("lm")).toMap().value(QStringLiteral("e"));
    // The copy is taken before the call and compared after it, so a change made through the
    // argument would show.
    const QVariant copy = maps;
    const QVariantList first = Tavren::transContentAsList(maps);
    QCOMPARE(maps, copy);
    // Pins the premise: the argument is itself a list, so this exercises the case that hands back
    // an existing list.
    QCOMPARE(maps.metaType(), QMetaType::fromType<QVariantList>());
    QCOMPARE(Tavren::transContentAsList(maps), first);
}

QTEST_APPLESS_MAIN(ContentListTest)
#include "tst_content_list.moc"
