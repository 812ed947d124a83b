// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Items translated in Qt's order in one pass, the command's route, against the translation in
// document order written in Qt's order after it: the same line for every item, and the one
// pass taken wherever Qt's reader checked the item.
#include "every_document.h"
#include "item_translation_comparison.h"
#include "reading/xml_decoding.h"

#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>
#include <QtTest/QtTest>

#include <vector>

namespace {

struct FoundElement {
    qsizetype begin;
    qsizetype end;
    int depth;
};

// The root and the elements at depths 2 and 3 of `text`, from their '<' to after their end tag,
// as far as Qt's reader reads it.
std::vector<FoundElement> elementsOf(const QString& text)
{
    std::vector<FoundElement> found;
    std::vector<qsizetype> begins;
    QXmlStreamReader reader(text);
    qsizetype before = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            begins.push_back(before);
        } else if (token == QXmlStreamReader::EndElement && !begins.empty()) {
            const int depth = int(begins.size());
            if (depth <= 3)
                found.push_back({ begins.back(), qsizetype(reader.characterOffset()), depth });
            begins.pop_back();
        }
        before = qsizetype(reader.characterOffset());
    }
    return found;
}

} // namespace

class ItemTranslationTest : public QObject {
    Q_OBJECT

private slots:
    void agreesOnEdgeCases_data();
    void agreesOnEdgeCases();
    void agreesOnEveryItem_data();
    void agreesOnEveryItem();
};

void ItemTranslationTest::agreesOnEdgeCases_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<int>("ancestors");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("written");

    // Qt orders member names by UTF-16 code units: "#text" and "@name" among element names
    // that sort before and after '@', and U+E000 to U+FFFF after the characters beyond U+FFFF.
    QTest::newRow("attributes among children")
        << QByteArray("<i z=\"1\" a=\"2\"><Z>x</Z><b/><_u/><b>y</b>t<A k=\"v\"/></i>") << 1
        << QStringList() << true;
    // Writing a list's values grows the stacks that its member was found on.
    QTest::newRow("lists in lists") << QByteArray("<a><b><d>1</d></b><b><d>2</d><d>3</d></b></a>")
                                    << 0 << QStringList() << true;
    QTest::newRow("text and attributes")
        << QByteArray("<i b=\"1\" a=\"2\">t</i>") << 0 << QStringList() << true;
    QTest::newRow("names beyond ASCII") << QByteArray(
        "<i \xc3\xa9=\"1\"><\xe4\xb8\x80/><\xc3\xa9/><\xc4\x80 a=\"\xc3\xa9\"/><a/></i>")
                                        << 1 << QStringList() << true;
    QTest::newRow("escapes, U+FEFF and CDATA")
        << QByteArray("<i a=\"q&quot;\\&#9;\"><t>\xef\xbb\xbfx\r\n</t><![CDATA[\\\"]]></i>") << 1
        << QStringList() << true;
    // Listed members: a string, an object, null and a list as lists; the item's own name and
    // "#text" never.
    QTest::newRow("listed members")
        << QByteArray("<i><s>x</s><o a=\"1\"/><n/><l/><l>y</l><i>z</i>w<m>w</m></i>") << 1
        << QStringList { QStringLiteral("s"), QStringLiteral("o"), QStringLiteral("n"),
               QStringLiteral("l"), QStringLiteral("i") }
        << true;
    // Qt's reader reads 1024 levels of arrays and objects: the item's object at the last one,
    // then a level beyond it, with a list that only the listing adds.
    QTest::newRow("at the deepest level")
        << QByteArray("<i><c a=\"1\"/></i>") << 1021 << QStringList() << true;
    QTest::newRow("a level too deep")
        << QByteArray("<i><c a=\"1\"/></i>") << 1022 << QStringList() << false;
    QTest::newRow("a list a level too deep")
        << QByteArray("<i><c/></i>") << 1022 << QStringList { QStringLiteral("c") } << false;
    QTest::newRow("a string below the deepest level")
        << QByteArray("<i>x</i>") << 1023 << QStringList() << true;
}

void ItemTranslationTest::agreesOnEdgeCases()
{
    QFETCH(QByteArray, item);
    QFETCH(int, ancestors);
    QFETCH(QStringList, listed);
    QFETCH(bool, written);

    const tavren::ListedNames names = listedNames(listed);
    const ItemTranslations result = compareItemTranslations(
        std::string_view(item.constData(), std::size_t(item.size())), ancestors, &names);
    QVERIFY(result.checked);
    QVERIFY2(result.disagreement.empty(), result.disagreement.c_str());
    QCOMPARE(result.written, written);
}

void ItemTranslationTest::agreesOnEveryItem_data()
{
    addEveryDocument(
        { { QStringLiteral("depths 2 and 3"), ItemSelection::atDepth(2) } }, ByName::No, true);
}

void ItemTranslationTest::agreesOnEveryItem()
{
    QFETCH(QString, path);
    QFETCH(ItemSelection, selection);
    if (path.isEmpty())
        QSKIP("no measuring data beside the sources");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const DecodedXml decoded = decodeXml(file.readAll());
    if (!decoded.error.isEmpty())
        return; // bytes that do not decode hold no item

    bool anyChecked = false;
    bool anyWritten = false;
    for (const FoundElement& element : elementsOf(decoded.text)) {
        const QByteArray item
            = decoded.text.mid(element.begin, element.end - element.begin).toUtf8();
        const std::string_view text(item.constData(), std::size_t(item.size()));
        std::vector<ItemTranslations> results
            = { compareItemTranslations(text, element.depth - 1, &selection.listed()) };
        // The root as a whole document, in both layouts.
        if (element.depth == 1) {
            for (const auto layout : { tavren::JsonLayout::Compact, tavren::JsonLayout::Indented })
                results.push_back(compareDocumentTranslations(text, layout, &selection.listed()));
        }
        for (const ItemTranslations& result : results) {
            const QByteArray where = "the element at " + QByteArray::number(element.begin) + ": "
                + QByteArray::fromStdString(result.disagreement);
            // Where the two steps write a text, so must the one pass.
            QVERIFY2(result.disagreement.empty(), where.constData());
            // An item that refers to the DOCTYPE's entities is not checked alone.
            anyChecked = anyChecked || result.checked;
            anyWritten = anyWritten || result.written;
        }
    }
    QCOMPARE(anyWritten, anyChecked);
}

QTEST_GUILESS_MAIN(ItemTranslationTest)
#include "tst_item_translation.moc"
