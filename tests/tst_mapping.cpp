// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "oracle/token_tree.h"
#include "tavren.h"

#include <QtCore/QJsonDocument>
#include <QtTest/QtTest>

namespace {

// Expected trees are written as JSON and read the way Qt reads any JSON into variants.
QVariant tree(const char* json)
{
    // Malformed JSON makes fromJson return a null document, so a slip in an expected tree stops at
    // the assertion below, in builds that keep assertions, instead of becoming an invalid variant
    // to compare with.
    const QJsonDocument document = QJsonDocument::fromJson(json);
    Q_ASSERT(!document.isNull());
    return document.toVariant();
}

} // namespace

// The rows of valueTree_data run through valueTree, which holds each parse result against a
// hand-written tree and then against the oracle. emptyElementIsNull looks at the variant types
// themselves.
class MappingTest : public QObject {
    Q_OBJECT

private slots:
    void valueTree_data();
    void valueTree();
    void emptyElementIsNull();
};

void MappingTest::valueTree_data()
{
    // QTest stores a plain literal streamed into a row as a QString, so literal rows and rows
    // built from QString share this column. Values must be streamed in the order of the columns.
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QVariant>("expected");

    // Elements, attributes and character data
    QTest::newRow("empty element") << "<a/>" << tree(R"({"a":null})");
    QTest::newRow("start and end tag") << "<a></a>" << tree(R"({"a":null})");
    // Text made only of whitespace is dropped, so this equals the empty element. Beside other
    // characters whitespace is kept, as in the row for " hi ".
    QTest::newRow("whitespace only is no text") << "<a> </a>" << tree(R"({"a":null})");
    QTest::newRow("lone text") << "<a>hi</a>" << tree(R"({"a":"hi"})");
    QTest::newRow("text is not trimmed") << "<a> hi </a>" << tree(R"({"a":" hi "})");
    // CDATA does not collapse to a plain string as lone text does: it keeps the object with
    // "#text", even when the section is empty.
    QTest::newRow("lone cdata") << "<a><![CDATA[hi]]></a>" << tree(R"({"a":{"#text":"hi"}})");
    QTest::newRow("empty cdata") << "<a><![CDATA[]]></a>" << tree(R"({"a":{"#text":""}})");
    QTest::newRow("attribute") << R"(<a id="7"/>)" << tree(R"({"a":{"@id":"7"}})");
    QTest::newRow("empty attribute") << R"(<a id=""/>)" << tree(R"({"a":{"@id":""}})");
    QTest::newRow("attributes and text")
        << R"(<a id="7" k="x">hi</a>)" << tree(R"({"a":{"#text":"hi","@id":"7","@k":"x"}})");
    QTest::newRow("attribute and cdata")
        << R"(<a id="7"><![CDATA[hi]]></a>)" << tree(R"({"a":{"#text":"hi","@id":"7"}})");
    QTest::newRow("attribute and child")
        << R"(<a k="v"><b/></a>)" << tree(R"({"a":{"@k":"v","b":null}})");
    QTest::newRow("one child") << "<a><b>1</b></a>" << tree(R"({"a":{"b":"1"}})");
    QTest::newRow("repeated child")
        << "<a><b>1</b><b>2</b></a>" << tree(R"({"a":{"b":["1","2"]}})");
    QTest::newRow("repeated empty child")
        << "<a><b/><b/></a>" << tree(R"({"a":{"b":[null,null]}})");
    // The values of a name gather in one list in document order, whatever stands between them: 1,
    // 3 and 5 for "a", while "b" and "d" occur once and stay strings.
    QTest::newRow("list in document order") << "<r><a>1</a><b>2</b><a>3</a><d>4</d><a>5</a></r>"
                                            << tree(R"({"r":{"a":["1","3","5"],"b":"2","d":"4"}})");
    QTest::newRow("attribute and list")
        << R"(<a n="1"><i>x</i><i>y</i></a>)" << tree(R"({"a":{"@n":"1","i":["x","y"]}})");
    // The child splits the text into two pieces, which become a list. Where "b" stood between them
    // is not kept in the tree.
    QTest::newRow("mixed content")
        << "<p>Hello <b>world</b>!</p>" << tree(R"({"p":{"#text":["Hello ","!"],"b":"world"}})");
    QTest::newRow("text and child") << "<a>x<b/></a>" << tree(R"({"a":{"#text":"x","b":null}})");
    QTest::newRow("text and cdata")
        << "<a>x<![CDATA[y]]></a>" << tree(R"({"a":{"#text":["x","y"]}})");
    // A comment leaves no member of its own but ends the piece of text before it, so "x" and "y"
    // are two values. With nothing after the comment there is one piece, and the element stays a
    // plain string.
    QTest::newRow("comment splits text")
        << "<a>x<!--n-->y</a>" << tree(R"({"a":{"#text":["x","y"]}})");
    QTest::newRow("comment after text") << "<a>x<!--n--></a>" << tree(R"({"a":"x"})");
    // Whether a name becomes a list is decided within each parent: the first "b" has one "d" and
    // gives a string, the second has two and gives a list.
    QTest::newRow("names count per element") << "<a><b><d>1</d></b><b><d>2</d><d>3</d></b></a>"
                                             << tree(R"({"a":{"b":[{"d":"1"},{"d":["2","3"]}]}})");
    QTest::newRow("same name nested")
        << "<a><b><b>1</b></b></a>" << tree(R"({"a":{"b":{"b":"1"}}})");
    QTest::newRow("indented child") << "<a>\n  <b>1</b>\n</a>" << tree(R"({"a":{"b":"1"}})");
    QTest::newRow("numbers stay text")
        << "<a><n>42</n><t>true</t></a>" << tree(R"({"a":{"n":"42","t":"true"}})");

    // The document around the root element
    QTest::newRow("prolog and epilog leave nothing")
        << "<?xml version=\"1.0\"?>\n<!-- c --><?pi x?><a>x</a><!-- d --><?pi y?>\n"
        << tree(R"({"a":"x"})");
    QTest::newRow("doctype") << "<!DOCTYPE a [<!ELEMENT a (#PCDATA)>]><a>x</a>"
                             << tree(R"({"a":"x"})");
    // A default declared in the DTD adds no "@k", so the element counts as having no attributes
    // and is null.
    QTest::newRow("attribute default stays out")
        << R"(<!DOCTYPE a [<!ATTLIST a k CDATA "d">]><a/>)" << tree(R"({"a":null})");
    QTest::newRow("declared entity stays as written")
        << R"(<!DOCTYPE a [<!ENTITY e "v">]><a>&e;</a>)" << tree(R"({"a":"&e;"})");
    // Predefined and character references are resolved, unlike the declared entity above: &#65; is
    // "A", and &#x20AC; is the euro sign, written here as its UTF-8 bytes E2 82 AC.
    QTest::newRow("references") << "<a b=\"&lt;&#65;\">&amp;&#x20AC;</a>"
                                << tree("{\"a\":{\"#text\":\"&\xE2\x82\xAC\",\"@b\":\"<A\"}}");
    QTest::newRow("beyond ascii") << QString::fromUtf8(
        "<\xC3\xA9>\xE4\xB8\xAD \xF0\x9F\x98\x80</\xC3\xA9>")
                                  << tree("{\"\xC3\xA9\":\"\xE4\xB8\xAD \xF0\x9F\x98\x80\"}");
    // Line ends stay as written: the "\r\n" is not turned into "\n" as XML's line-end handling
    // would do, and tabs and line ends in attribute values do not become spaces.
    QTest::newRow("line ends and tabs in text") << "<a>1\r\n\t2</a>" << tree(R"({"a":"1\r\n\t2"})");
    QTest::newRow("line ends and tabs in attributes")
        << "<a b=\"x\ty\nz\"/>" << tree(R"({"a":{"@b":"x\ty\nz"}})");
    // Prefixes stay part of the names, and a namespace declaration is a member like any other
    // attribute.
    QTest::newRow("prefixed root") << R"(<p:a xmlns:p="urn:x" p:k="1"><p:b/></p:a>)"
                                   << tree(R"({"p:a":{"@p:k":"1","@xmlns:p":"urn:x","p:b":null}})");
    QTest::newRow("quotes and backslashes")
        << R"(<a b='say "hi"'>C:\tmp/x</a>)"
        << tree(R"({"a":{"#text":"C:\\tmp/x","@b":"say \"hi\""}})");

    // U+FEFF where a string begins is content; only before the document is it a byte order mark.
    const QString mark(QChar(0xFEFF));
    QTest::newRow("U+FEFF begins a text") << "<a>" + mark + "x</a>" << tree(R"({"a":"\uFEFFx"})");
    QTest::newRow("U+FEFF alone is text, not whitespace")
        << "<a>" + mark + "</a>" << tree(R"({"a":"\uFEFF"})");
    QTest::newRow("U+FEFF is an attribute value")
        << "<a b=\"" + mark + "\"/>" << tree(R"({"a":{"@b":"\uFEFF"}})");
    QTest::newRow("U+FEFF begins a second piece of text")
        << "<a>x<!--c-->" + mark + "y</a>" << tree(R"({"a":{"#text":["x","\uFEFFy"]}})");
    QTest::newRow("U+FEFF begins cdata")
        << "<a><![CDATA[" + mark + "]]></a>" << tree(R"({"a":{"#text":"\uFEFF"}})");
    // The same character ahead of the root's '<' leaves nothing in the tree.
    QTest::newRow("byte order mark before the document")
        << mark + "<a>x</a>" << tree(R"({"a":"x"})");
}

void MappingTest::valueTree()
{
    QFETCH(QString, xml);
    QFETCH(QVariant, expected);
    Tavren tavren;
    const QVariant result = tavren.parse(xml);
    QCOMPARE(result, expected);
    // The oracle gets the XML and the result, not the expected tree, so a row whose expectation
    // repeats a wrong result can still fail here. An empty string means agreement.
    QCOMPARE(oracle::disagreement(xml, result), QString());
}

void MappingTest::emptyElementIsNull()
{
    Tavren tavren;
    const QVariant result = tavren.parse(QStringLiteral("<a/>"));
    QCOMPARE(result.metaType(), QMetaType::fromType<QVariantMap>());
    const QVariantMap top = result.toMap();
    QCOMPARE(top.keys(), QStringList { QStringLiteral("a") });
    const QVariant value = top.value(QStringLiteral("a"));
    // isNull() is also true of the invalid variant that value() gives for a missing key, so
    // isValid() is what shows that "a" is present.
    QVERIFY(value.isValid());
    QVERIFY(value.isNull());
    QCOMPARE(value.metaType(), QMetaType::fromType<std::nullptr_t>());
}

QTEST_APPLESS_MAIN(MappingTest)
#include "tst_mapping.moc"
