// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// A whole document written from its parts, the values of its root's children written apart and
// put in place in the translation of a skeleton that stands an empty element for each child,
// against the whole document's translation written at once.
#include "assembly_comparison.h"
#include "reading/xml_decoding.h"
#include "root_children.h"
#include "stream/document_list.h"

#include <QtCore/QFile>
#include <QtTest/QtTest>

#include <optional>

namespace {

// The deepest element that converts: at the check's limit, its parent's object stands at the
// deepest level that Qt's JSON reader takes.
constexpr int deepestElement = tavren::maxConvertibleDepth;

// Gives the decoded text only where decoding reports no error and the check finds it well-formed
// within the depth limit. The limit is the one that checked() uses, so a text returned here passes
// that check again.
std::optional<QString> wellFormedText(const QByteArray& bytes)
{
    const DecodedXml decoded = decodeXml(bytes);
    if (!decoded.error.isEmpty())
        return std::nullopt;
    const tavren::XmlCheck check = tavren::checkXml(decoded.text, tavren::maxConvertibleDepth);
    if (check.result != tavren::XmlCheck::WellFormed)
        return std::nullopt;
    return decoded.text;
}

// A file that cannot be opened gives the same empty array as an empty one; the callers then leave
// the verdict to wellFormedText.
QByteArray fileBytes(const QString& path, qsizetype skipped)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().mid(skipped) : QByteArray();
}

// A root holding a child "c" in which elements "e" nest so that `innermost`, the last of them,
// stands at `depth`; then `after`, within the root.
QString deepChild(int depth, const QString& innermost, const QString& after = QString())
{
    // For depth 5 the chain is 3: two <e> tags and `innermost`, at depths 3, 4 and 5 below r and
    // c. The depth must be at least 3, since `innermost` cannot stand higher than right below the
    // child.
    const int chain = depth - 2; // below the root and the child
    return QStringLiteral("<r><c>") + QStringLiteral("<e>").repeated(chain - 1) + innermost
        + QStringLiteral("</e>").repeated(chain - 1) + QStringLiteral("</c>") + after
        + QStringLiteral("</r>");
}

// The translation of deepChild(depth, "<e>t</e>").
QByteArray deepChildJson(int depth)
{
    // Here the innermost element is one of the chain, so all of it is repeated: depth 5 gives
    // {"r":{"c":{"e":{"e":{"e":"t"}}}}}.
    const int chain = depth - 2;
    return QByteArray("{\"r\":{\"c\":") + QByteArray("{\"e\":").repeated(chain) + "\"t\""
        + QByteArray("}").repeated(chain) + "}}";
}

tavren::XmlCheck checked(const QString& text)
{
    return tavren::checkXml(text, tavren::maxConvertibleDepth);
}

} // namespace

// Qt Test runs each _data slot before the test of the same name and then the test once for each
// row. The first two tests split real XML into parts; the third hands parts straight to the
// assembler, which allows cases that no split document would give.
class AssemblyTest : public QObject {
    Q_OBJECT

private slots:
    void assembledLikeWhole_data();
    void assembledLikeWhole();
    void everyDocument_data();
    void everyDocument();
    void handMadeParts_data();
    void handMadeParts();
};

// Each row pairs a document with the compact JSON expected of it as a whole. Members stand in the
// order of their names, with '#' before '@' before letters, and not in document order.
void AssemblyTest::assembledLikeWhole_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QByteArray>("compact"); // what the whole document gives

    // The three a elements share one list in document order although b stands between them, and
    // the repeated x makes a list inside the second. Empty elements become null.
    QTest::newRow("repeated child names make a list")
        << QStringLiteral("<r><a>1</a><b/><a><x>2</x><x/></a><a/></r>")
        << QByteArray(R"({"r":{"a":["1",{"x":["2",null]},null],"b":null}})");
    QTest::newRow("a lone child") << QStringLiteral("<r><a><b>1</b></a></r>")
                                  << QByteArray(R"({"r":{"a":{"b":"1"}}})");
    // Each child splits the root's text, so the three runs make a list, which belongs to the root
    // and not to any child.
    QTest::newRow("text between children")
        << QStringLiteral("<r>one<a>1</a>two<b>2</b>three</r>")
        << QByteArray(R"({"r":{"#text":["one","two","three"],"a":"1","b":"2"}})");
    // A single run of text stays a plain string, unlike the list above.
    QTest::newRow("text beside one child")
        << QStringLiteral("<r>one<a>1</a></r>") << QByteArray(R"({"r":{"#text":"one","a":"1"}})");
    QTest::newRow("CDATA between children")
        << QStringLiteral("<r><![CDATA[x<y]]><a>1</a><![CDATA[z]]></r>")
        << QByteArray(R"({"r":{"#text":["x<y","z"],"a":"1"}})");
    QTest::newRow("attributes on the root")
        << QStringLiteral("<r id=\"1\" z=\"2\"><a k=\"v\">t</a><a/></r>")
        << QByteArray(R"({"r":{"@id":"1","@z":"2","a":[{"#text":"t","@k":"v"},null]}})");
    QTest::newRow("an empty root") << QStringLiteral("<r></r>") << QByteArray(R"({"r":null})");
    QTest::newRow("an empty-element root") << QStringLiteral("<r/>") << QByteArray(R"({"r":null})");
    // With neither attributes nor children, the text becomes the root's value itself and no
    // "#text" member is made.
    QTest::newRow("a root with only text")
        << QStringLiteral("<r>text</r>") << QByteArray(R"({"r":"text"})");
    QTest::newRow("a root with only attributes")
        << QStringLiteral("<r a=\"1\"/>") << QByteArray(R"({"r":{"@a":"1"}})");
    QTest::newRow("a leading U+FEFF in strings")
        << QStringLiteral("<r>\uFEFFtext<a>\uFEFFx</a><a b=\"\uFEFFv\"/></r>")
        << QStringLiteral(
               "{\"r\":{\"#text\":\"\\uFEFFtext\",\"a\":[\"\\uFEFFx\",{\"@b\":\"\\uFEFFv\"}]}}")
               .toUtf8();
    // The declarations become members of the root like attributes, with &amp; resolved. The child
    // b comes before p:a, against document order.
    QTest::newRow("namespaces declared on the root")
        << QStringLiteral(
               "<p:r xmlns:p=\"urn:&amp;p\" xmlns=\"urn:d\"><p:a>1</p:a><b p:x=\"2\"/></p:r>")
        << QByteArray(
               R"({"p:r":{"@xmlns":"urn:d","@xmlns:p":"urn:&p","b":{"@p:x":"2"},"p:a":"1"}})");
    // The reference stays as written in the root's text and in the child's, rather than turning
    // into "v".
    QTest::newRow("an entity declared in the prolog")
        << QStringLiteral(
               "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"v\">]><r><a>&e;</a>&e;<a/></r>")
        << QByteArray(R"({"r":{"#text":"&e;","a":["&e;",null]}})");
    // The comment between t and u splits the text in two, while those outside the root leave no
    // trace.
    QTest::newRow("comments and instructions between children")
        << QStringLiteral("<!--c--><r><!--x--><a/><?p d?><a>1</a>t<!--y-->u</r><!--z-->")
        << QByteArray(R"({"r":{"#text":["t","u"],"a":[null,"1"]}})");
    // The innermost element holds only text and becomes a string, so it adds no object level of
    // its own.
    QTest::newRow("a child at the depth limit")
        << deepChild(deepestElement, QStringLiteral("<e>t</e>")) << deepChildJson(deepestElement);
    // The second c turns the member into a list, and the array adds one level above the whole
    // chain. The XML is no deeper than in the row before and still passes the check; only the JSON
    // is too deep. The expected value is what writtenWhole must give in place of a document.
    QTest::newRow("a child that its list takes past the depth limit") << deepChild(deepestElement,
        QStringLiteral("<e>t</e>"), QStringLiteral("<c/>")) << QByteArray("(too deep)");
    // The attribute makes the innermost value an object, {"@a":"1"}, where text alone gives a
    // string. That is one level more at the same element depth, with no list involved.
    QTest::newRow("a child past the depth limit on its own")
        << deepChild(deepestElement, QStringLiteral("<e a=\"1\"/>")) << QByteArray("(too deep)");
}

void AssemblyTest::assembledLikeWhole()
{
    QFETCH(QString, xml);
    QFETCH(QByteArray, compact);

    const tavren::XmlCheck check = checked(xml);
    QCOMPARE(check.result, tavren::XmlCheck::WellFormed);
    // Holds the whole translation to the written JSON first. The comparison below only shows that
    // two routes agree, and would not notice if both were wrong in the same way.
    QCOMPARE(
        QByteArray::fromStdString(writtenWhole(xml, check, tavren::JsonLayout::Compact)), compact);
    const std::optional<RootChildren> parts = splitRootChildren(xml);
    // A document that cannot be split fails the test here, where everyDocument skips it.
    QVERIFY(parts);
    const QString disagreement = assemblyDisagreement(xml, check, *parts);
    QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement.left(2000)));
}

// Documents that are not well-formed within the depth limit get no row, since there is no whole
// translation to hold the assembly to.
void AssemblyTest::everyDocument_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qsizetype>("skipped");

    // The two bytes of the stream's choices that begin its seeds are skipped.
    for (const ProjectDocument& document :
        projectDocuments({ everyFolder, SystemSample::Strided })) {
        // The empty path makes the test skip, so the absence shows in the results instead of
        // passing in silence.
        if (document.absent())
            QTest::newRow("bench-data") << QString() << qsizetype(0);
        else if (wellFormedText(fileBytes(document.path, document.skipped)))
            QTest::addRow("%s", qPrintable(document.row())) << document.path << document.skipped;
    }
}

void AssemblyTest::everyDocument()
{
    QFETCH(QString, path);
    QFETCH(qsizetype, skipped);
    if (path.isEmpty())
        QSKIP("../shared/bench-data is absent");

    // The table carries only the path and the offset, so the file is read and checked again; the
    // text must still be well-formed as it was when the row was added.
    const std::optional<QString> text = wellFormedText(fileBytes(path, skipped));
    QVERIFY(text);
    const std::optional<RootChildren> parts = splitRootChildren(*text);
    if (!parts)
        QSKIP("an entity's replacement text holds markup");
    const QString disagreement = assemblyDisagreement(*text, checked(*text), *parts);
    QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement.left(2000)));
}

// The first row's names sort differently in the two encodings: U+10400 begins with the UTF-16 unit
// 0xD801, below 0xFF5A, but with the UTF-8 byte 0xF0, above the 0xEF of U+FF5A. In QString order
// the members are thus a, U+10400, U+FF5A.
void AssemblyTest::handMadeParts_data()
{
    QTest::addColumn<QByteArray>("skeleton");
    QTest::addColumn<QStringList>("names");
    // The translation of the whole document, with "K" for the value of child K; empty where
    // the children do not match the skeleton.
    QTest::addColumn<QByteArray>("whole");

    // Qt's reader takes no element name with such characters, so only hand-made parts hold
    // them.
    QTest::newRow("names whose QString order is not their UTF-8 order")
        << QStringLiteral("{\"r\":{\"\uFF5A\":null,\"\U00010400\":[null,null],\"a\":null}}")
               .toUtf8()
        << QStringList { QStringLiteral("\uFF5A"), QStringLiteral("\U00010400"),
               QStringLiteral("a"), QStringLiteral("\U00010400") }
        << QStringLiteral("{\"r\":{\"\uFF5A\":\"0\",\"\U00010400\":[\"1\",\"3\"],\"a\":\"2\"}}")
               .toUtf8();
    // Not a list of the children alone: each null takes the next child of its name in turn.
    QTest::newRow("a list that holds a string between the children")
        << QByteArray(R"({"r":{"a":[null,"x",null],"b":null}})")
        << QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a") }
        << QByteArray(R"({"r":{"a":["0","x","2"],"b":"1"}})");
    // The null of b is left without a child to fill it.
    QTest::newRow("a child too few") << QByteArray(R"({"r":{"a":null,"b":null}})")
                                     << QStringList { QStringLiteral("a") } << QByteArray();
    QTest::newRow("a child too many")
        << QByteArray(R"({"r":{"a":null}})")
        << QStringList { QStringLiteral("a"), QStringLiteral("b") } << QByteArray();
    // The numbers of nulls and children are equal here, so only a comparison of names can find the
    // mismatch.
    QTest::newRow("a name the skeleton does not hold")
        << QByteArray(R"({"r":{"a":null}})") << QStringList { QStringLiteral("b") } << QByteArray();
    QTest::newRow("a list the children do not fill")
        << QByteArray(R"({"r":{"a":[null,null]}})") << QStringList { QStringLiteral("a") }
        << QByteArray();
    // Three nulls meet three children, but a has one too many and b none, so the match must hold
    // name by name and not in total.
    QTest::newRow("a list the children overfill")
        << QByteArray(R"({"r":{"a":[null,null],"b":null}})")
        << QStringList { QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("a") }
        << QByteArray();
}

void AssemblyTest::handMadeParts()
{
    QFETCH(QByteArray, skeleton);
    QFETCH(QStringList, names);
    QFETCH(QByteArray, whole);

    for (const auto layout : { tavren::JsonLayout::Compact, tavren::JsonLayout::Indented }) {
        std::vector<tavren::WrittenChild> children;
        for (qsizetype i = 0; i < names.size(); ++i)
            children.push_back({ names.at(i).toStdString(), '"' + std::to_string(i) + '"', 0 });
        std::string assembled;
        const tavren::QtJsonWriting result
            = tavren::assembleQtJsonDocument(skeleton.toStdString(), children, layout, assembled);
        // An empty `whole` stands for parts that do not fit. The assembler must then answer
        // Unsure, and what it left in `assembled` is not looked at.
        if (whole.isEmpty()) {
            QCOMPARE(result, tavren::QtJsonWriting::Unsure);
            continue;
        }
        std::string written;
        // The expected text goes through the writer for whole documents, so the row need not give
        // its members in Qt's order nor be laid out twice by hand.
        QCOMPARE(tavren::writeQtJsonDocument(whole.toStdString(), layout, written),
            tavren::QtJsonWriting::Written);
        QCOMPARE(result, tavren::QtJsonWriting::Written);
        QCOMPARE(QByteArray::fromStdString(assembled), QByteArray::fromStdString(written));
    }
}

QTEST_GUILESS_MAIN(AssemblyTest)
#include "tst_assembly.moc"
