// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "oracle/token_tree.h"
#include "tavren.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QThread>
#include <QtTest/QtTest>

#include <type_traits>

namespace {

// The innermost element is a bare start and end tag pair, so it converts to null: nested(2) is
// `<a><a></a></a>`. A prolog goes in front unchanged and adds no depth.
QString nested(int depth, const QString& prolog = QString())
{
    return prolog + QStringLiteral("<a>").repeated(depth) + QStringLiteral("</a>").repeated(depth);
}

// JSON that does not parse gives an invalid QVariant, the very value that stands for a refused
// document, so a typo in an expected tree reads as "refused".
QVariant tree(const char* json) { return QJsonDocument::fromJson(json).toVariant(); }

// `inner` inside `<a>` elements nested `depth` deep.
QString wrapped(int depth, const QString& inner)
{
    return QStringLiteral("<a>").repeated(depth) + inner + QStringLiteral("</a>").repeated(depth);
}

// The tree of `innerJson` inside `depth` maps of one member "a" each, below the top map.
QVariant wrappedTree(int depth, const QByteArray& innerJson)
{
    // The extra repeat is the top map, which holds the root's name: wrappedTree(1, X) is
    // `{"a":{"a":X}}`, the tree of two nested elements with X as the inner one's value.
    const QByteArray json = QByteArray("{\"a\":").repeated(depth + 1) + innerJson
        + QByteArray("}").repeated(depth + 1);
    return QJsonDocument::fromJson(json).toVariant();
}

QVariant nestedTree(int depth)
{
    // One map for each element, with null in the last: nestedTree(2) matches nested(2) as
    // `{"a":{"a":null}}`. The depth must be at least 1, as Qt's reader takes no bare null for a
    // document.
    const QByteArray json
        = QByteArray("{\"a\":").repeated(depth) + "null" + QByteArray("}").repeated(depth);
    return QJsonDocument::fromJson(json).toVariant();
}

} // namespace

// Qt Test runs each slot once for every row that the `_data` slot of the same name adds, so those
// names must stay paired. Each test makes its own converter and, except for the encoding,
// assignment and small stack tests, also puts the result to the oracle as a second opinion beside
// the expected value.
class ConverterTest : public QObject {
    Q_OBJECT

private slots:
    void wellFormed_data();
    void wellFormed();
    void malformed_data();
    void malformed();
    void declarationReadAsQtReadsIt_data();
    void declarationReadAsQtReadsIt();
    void declaredEncodingNotApplied_data();
    void declaredEncodingNotApplied();
    void doctypeReadAsQtReadsIt_data();
    void doctypeReadAsQtReadsIt();
    void assignmentChangesNothing();
    void depthLimit_data();
    void depthLimit();
    void deepestDocumentOnSmallStack();
};

void ConverterTest::wellFormed_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("rootName");

    QTest::newRow("element") << "<a/>"
                             << "a";
    QTest::newRow("declaration, comments and instructions")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c --><?p x?><a>1</a>\n<!-- d --><?q?>"
        << "a";
    QTest::newRow("doctype with an internal subset") << "<!DOCTYPE r [<!ELEMENT r ANY>]><r/>"
                                                     << "r";
    // The root's key keeps the prefix as written, `x:r` and not `r`.
    QTest::newRow("declared namespace prefix") << R"(<x:r xmlns:x="urn:x"/>)"
                                               << "x:r";
    QTest::newRow("byte order mark") << QChar(0xFEFF) + QStringLiteral("<a/>") << "a";
    QTest::newRow("tab, line ends and the last BMP character")
        << QStringLiteral("<a\tk=\"\r\n\"><b>") + QChar(0xFFFD) + QStringLiteral("</b></a>") << "a";
    // The reference is plain characters in these three places. The malformed rows hold the same
    // reference in text and in attributes, where it must be refused, so a check for it has to know
    // where it stands.
    QTest::newRow("0x reference in a comment, cdata and instruction is none")
        << "<a><!-- &#x0x41; --><![CDATA[&#x0x41;]]><?p &#x0x41;?></a>"
        << "a";
    // The pair 0xDBFF 0xDFFF is U+10FFFF, the last code point there is. It must pass while either
    // half alone is refused among the malformed rows.
    QTest::newRow("character beyond the BMP")
        << QStringLiteral("<a>") + QChar(0xDBFF) + QChar(0xDFFF) + QStringLiteral("</a>") << "a";
}

void ConverterTest::wellFormed()
{
    QFETCH(QString, xml);
    QFETCH(QString, rootName);
    Tavren tavren;
    QVERIFY(tavren.verify(xml));
    const QVariant result = tavren.parse(xml);
    // The exact type is checked first, because toMap() on a variant of another kind may just give
    // an empty map.
    QCOMPARE(result.metaType(), QMetaType::fromType<QVariantMap>());
    // Comparing the whole key list also proves that nothing but the root stands at the top.
    QCOMPARE(result.toMap().keys(), QStringList { rootName });
    // Agreement is an empty string; comparing with one, rather than testing for emptiness, prints
    // the oracle's text when the test fails.
    QCOMPARE(oracle::disagreement(xml, result), QString());
}

void ConverterTest::malformed_data()
{
    QTest::addColumn<QString>("xml");

    QTest::newRow("empty") << QStringLiteral("");
    // A null QString compares equal to an empty one but is a separate state, so both are tried.
    QTest::newRow("null string") << QString();
    QTest::newRow("whitespace") << " \n\t ";
    QTest::newRow("plain words") << "hello world";
    QTest::newRow("two roots") << "<a/><b/>";
    QTest::newRow("cut short") << "<a><b>1</b>";
    QTest::newRow("mismatched end tag") << "<a></b>";
    QTest::newRow("undeclared entity") << "<a>&nope;</a>";
    QTest::newRow("unbound element prefix") << "<x:a/>";
    QTest::newRow("unbound attribute prefix") << "<a x:k=\"1\"/>";
    // Joining the parts keeps the NUL inside the text; a plain C string given to the row would end
    // there and leave only `<a>`.
    QTest::newRow("NUL character") << QStringLiteral("<a>") + QChar(0) + QStringLiteral("</a>");
    QTest::newRow("control character") << "<a>\x01</a>";
    QTest::newRow("duplicate attribute") << "<a k=\"1\" k=\"2\"/>";
    QTest::newRow("text before root") << "x<a/>";
    QTest::newRow("top-level cdata") << "<![CDATA[x]]><a/>";
    // Qt before 6.5.3 lets these pass.
    QTest::newRow("doctype after the root") << "<a/><!DOCTYPE a>";
    QTest::newRow("doctype inside the root") << "<a><!DOCTYPE a></a>";
    QTest::newRow("second doctype") << "<!DOCTYPE a><!DOCTYPE a><a/>";
    // `&#60;` is expanded when the entity is declared, so the entity's text is `<!DOCTYPE b>`, and
    // the reference inside the root brings in a declaration that the document never shows
    // literally.
    QTest::newRow("doctype from an entity in the root")
        << R"(<!DOCTYPE a [<!ENTITY e "&#60;!DOCTYPE b>">]><a>&e;</a>)";
    // A lone surrogate is no character; Qt 6.4 lets it pass and toUtf8() makes it a '?'.
    QTest::newRow("lone high surrogate")
        << QStringLiteral("<a>x") + QChar(0xD800) + QStringLiteral("y</a>");
    QTest::newRow("lone low surrogate")
        << QStringLiteral("<a>x") + QChar(0xDC00) + QStringLiteral("y</a>");
    // The high surrogate is the last unit of the text, so a check that looks for its partner must
    // stop at the end of the string.
    QTest::newRow("high surrogate at the end") << QStringLiteral("<a/>") + QChar(0xDBFF);
    QTest::newRow("lone surrogate in an attribute")
        << QStringLiteral("<a k=\"") + QChar(0xD800) + QStringLiteral("\"/>");
    // Qt's reader checks no characters of attribute names; a NUL would end the parser's text.
    QTest::newRow("NUL in an attribute name")
        << QStringLiteral("<a i") + QChar(0) + QStringLiteral("=\"1\"/>");
    QTest::newRow("control character in an attribute name") << "<a i\x01=\"1\"/>";
    QTest::newRow("U+FFFF in an attribute name")
        << QStringLiteral("<a i") + QChar(0xFFFF) + QStringLiteral("=\"1\"/>");
    // Only hexadecimal digits may follow `&#x`. A base 16 number parser that accepts a 0x prefix
    // would take this for 0x41, the letter A.
    QTest::newRow("hexadecimal reference with a 0x prefix") << "<a>&#x0x41;</a>";
    QTest::newRow("hexadecimal reference with a 0X prefix in an attribute")
        << "<a b=\"&#x0X41;\"/>";
    // The mark takes index 0, so the `&` is at index 4 of the string, but at 3 for a count that
    // leaves the mark out.
    QTest::newRow("0x reference after a byte order mark")
        << QChar(0xFEFF) + QStringLiteral("<a>&#x0x41;</a>");
    QTest::newRow("0x reference in an attribute after a byte order mark and a doctype")
        << QChar(0xFEFF) + QStringLiteral("<!DOCTYPE a><a b=\"&#x0x41;\"/>");
    // The first value past U+FFFD, which the well-formed rows accept.
    QTest::newRow("U+FFFE in text")
        << QStringLiteral("<a>") + QChar(0xFFFE) + QStringLiteral("</a>");
}

void ConverterTest::malformed()
{
    QFETCH(QString, xml);
    Tavren tavren;
    QVERIFY(!tavren.verify(xml));
    // Declared outside the try block so that the checks after it can read it.
    QVariant result;
    try {
        result = tavren.parse(xml);
    } catch (...) {
        QFAIL("parse raised");
    }
    // Validity is the test, not isNull(): a variant holding a null pointer is null as well, yet
    // valid.
    QVERIFY(!result.isValid());
    QCOMPARE(result, QVariant());
    QCOMPARE(oracle::disagreement(xml, result), QString());
}

void ConverterTest::doctypeReadAsQtReadsIt_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QVariant>("expected");

    // RapidXML on its own counts brackets in a DOCTYPE without regard to quotes or comments,
    // ends it at a '>' inside a quoted literal, and would then refuse these or read markup
    // that Qt's reader took for a comment.
    QTest::newRow("']' in an entity value")
        << R"(<!DOCTYPE a [<!ENTITY e "]">]><a/>)" << tree(R"({"a":null})");
    // Counting brackets alone finds two opened and one closed, so the count never returns to zero
    // and the declaration seems to run on through the root.
    QTest::newRow("'[' in an entity value")
        << R"(<!DOCTYPE a [<!ENTITY e "[">]><a/>)" << tree(R"({"a":null})");
    // Ending at the first `>` would leave `y"><a/>` behind, which is text before the root.
    QTest::newRow("'>' in the system identifier")
        << R"(<!DOCTYPE a SYSTEM "x>y"><a/>)" << tree(R"({"a":null})");
    QTest::newRow("'>' in the system identifier after a declaration")
        << R"(<?xml version="1.0"?> <!DOCTYPE a SYSTEM "x>y"> <a>t</a>)" << tree(R"({"a":"t"})");
    // A plain bracket count opens two, closes one at the real end and the other inside the
    // comment, so the declaration would seem to end at `] >`. What is left, `<b>1</b><c/>` and an
    // instruction running to the last `?>`, swallows `</a>` and could pass as markup, giving a
    // wrong tree instead of an error.
    QTest::newRow("markup inside a comment stays a comment")
        << R"(<!DOCTYPE a [<!ENTITY e "[">]><a><!-- ] > <b>1</b><c/><?p --></a><?q ?>)"
        << tree(R"({"a":null})");
    QTest::newRow("declared entity stays as written")
        << R"(<!DOCTYPE a [<!ENTITY e "<b/>">]><a>&e;</a>)" << tree(R"({"a":"&e;"})");
    // The blank covers the declaration's UTF-8 bytes, which outnumber its UTF-16 units here.
    QTest::newRow("characters beyond ASCII and the BMP in the doctype") << QString::fromUtf8(
        "\xEF\xBB\xBF<!-- \xC3\xA9 --><!DOCTYPE a [<!ENTITY e "
        "\"\xE2\x82\xAC[\xF0\x9F\x98\x80\">]><a>\xC3\xA9</a>") << tree("{\"a\":\"\xC3\xA9\"}");
    // Qt's reader counts no offset for a leading U+FEFF; the blank still covers the whole
    // declaration.
    const QString mark(QChar(0xFEFF));
    // The declaration fills indexes 1 to 12 of the string, but 0 to 11 without the mark counted. A
    // blank over the second range would leave the closing `>` as text before the root.
    QTest::newRow("byte order mark before a doctype")
        << mark + "<!DOCTYPE a><a/>" << tree(R"({"a":null})");
    QTest::newRow("byte order mark before a doctype with an internal subset")
        << mark + "<!DOCTYPE a [<!ELEMENT a ANY>]><a>x</a>" << tree(R"({"a":"x"})");
    QTest::newRow("byte order mark before a misleading doctype")
        << mark + R"(<!DOCTYPE a [<!ENTITY e "]">]><a k="&e;"/>)" << tree(R"({"a":{"@k":"&e;"}})");
    QTest::newRow("byte order mark, declaration and comment before a doctype")
        << mark + "<?xml version=\"1.0\"?><!--c--><!DOCTYPE a><a>x</a>" << tree(R"({"a":"x"})");
    QTest::newRow("prolog after the doctype")
        << "<!DOCTYPE a><!-- c --><?p x?>\n<a><b>1</b></a><!-- d -->" << tree(R"({"a":{"b":"1"}})");
}

void ConverterTest::doctypeReadAsQtReadsIt()
{
    QFETCH(QString, xml);
    QFETCH(QVariant, expected);
    Tavren tavren;
    QVERIFY(tavren.verify(xml));
    const QVariant result = tavren.parse(xml);
    // The tree is written out by hand, so this check depends on neither the oracle nor the
    // converter.
    QCOMPARE(result, expected);
    QCOMPARE(oracle::disagreement(xml, result), QString());
}

void ConverterTest::declarationReadAsQtReadsIt_data()
{
    QTest::addColumn<QString>("xml");

    // RapidXML on its own ends an XML declaration at the first "?>", a quoted one included, and
    // would then refuse the rest; Qt 6.8's reader takes some such declarations.
    QTest::newRow("'?>' in the version") << R"(<?xml version="1.0?>"?><a/>)";
    QTest::newRow("'?>' in a pseudo-attribute of a namespace's form")
        << R"(<?xml version="1.0" xmlns:oding="x?>y" encoding="UTF-8"?><!-- c --><a></a>)";
    // Cutting at the quoted `?>` would leave `" encoding="UTF-8"?>` as text before the root.
    QTest::newRow("'?>' in a pseudo-attribute before the encoding")
        << R"(<?xml version="1.0" x="?>" encoding="UTF-8"?><a>t</a>)";
}

// Whatever Qt's reader makes of the declaration, parse gives a tree exactly when verify
// passes the text, and raises nothing.
void ConverterTest::declarationReadAsQtReadsIt()
{
    QFETCH(QString, xml);
    Tavren tavren;
    // Parsing comes before verifying, so the result cannot depend on an earlier verify call.
    const QVariant result = tavren.parse(xml);
    QCOMPARE(result.isValid(), tavren.verify(xml));
    if (result.isValid())
        QCOMPARE(oracle::disagreement(xml, result), QString());
}

// The text holds é, € and Ж. ISO-8859-1 has only the first, windows-1252 the first two and KOI8-R
// only the last, so applying any of these would lose or change a character; UTF-16 could hold them
// all, but in other bytes than UTF-8.
void ConverterTest::declaredEncodingNotApplied_data()
{
    QTest::addColumn<QString>("encoding");

    QTest::newRow("ISO-8859-1, which has no euro sign or Cyrillic") << "ISO-8859-1";
    QTest::newRow("windows-1252") << "windows-1252";
    QTest::newRow("KOI8-R, which has no accented Latin") << "KOI8-R";
    QTest::newRow("UTF-16") << "UTF-16";
}

// The text handed to parse is already decoded: whatever encoding its declaration names, the
// characters reach the tree as the string holds them, neither decoded again nor refused as
// ones the encoding cannot hold.
void ConverterTest::declaredEncodingNotApplied()
{
    QFETCH(QString, encoding);
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?><a>caf\u00e9 \u20ac "
                                       "\u0416</a>")
                            .arg(encoding);
    Tavren tavren;
    QVERIFY(tavren.verify(xml));
    QCOMPARE(tavren.parse(xml),
        QVariant(
            QVariantMap { { QStringLiteral("a"), QStringLiteral("caf\u00e9 \u20ac \u0416") } }));
}

void ConverterTest::assignmentChangesNothing()
{
    // With no members and trivial construction and destruction, a converter carries nothing from
    // one call to the next. Assignment is not among the asserted traits; the checks below exercise
    // it.
    static_assert(
        std::is_empty_v<
            Tavren> && std::is_trivially_copy_constructible_v<Tavren> && std::is_trivially_move_constructible_v<Tavren> && std::is_trivially_destructible_v<Tavren>);
    Tavren a;
    Tavren b;
    QCOMPARE(&(a = b), &a);
    QCOMPARE(&(a = std::move(b)), &a);
    // Using `b` after the move is sound because the class is empty and has nothing to give away.
    QCOMPARE(a.parse(QStringLiteral("<a>1</a>")), b.parse(QStringLiteral("<a>1</a>")));
}

// An invalid expected value means the document must be refused. The limit is tried with no
// doctype, a plain one and one with an unbalanced quoted bracket, since each must lead to the same
// count.
void ConverterTest::depthLimit_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QVariant>("expected");

    const QString doctype = QStringLiteral("<!DOCTYPE a [<!ELEMENT a ANY>]>");
    // 1,024 elements make 1,024 maps, and the innermost null adds no level.
    QTest::newRow("deepest that converts") << nested(1024) << nestedTree(1024);
    QTest::newRow("one level too deep") << nested(1025) << QVariant();
    QTest::newRow("very deep") << nested(200000) << QVariant();
    QTest::newRow("deepest after a doctype") << nested(1024, doctype) << nestedTree(1024);
    QTest::newRow("too deep after a doctype") << nested(1025, doctype) << QVariant();
    QTest::newRow("very deep after a doctype") << nested(200000, doctype) << QVariant();
    const QString misleading = QStringLiteral("<!DOCTYPE a [<!ENTITY e \"[\">]>");
    QTest::newRow("deepest after a misleading doctype")
        << nested(1024, misleading) << nestedTree(1024);
    QTest::newRow("too deep after a misleading doctype") << nested(1025, misleading) << QVariant();
    // The real depth is one element. A scan that counted start tags without skipping comments
    // would find 200,001 and refuse the document.
    QTest::newRow("deep tags inside a comment after a misleading doctype") << misleading
            + QStringLiteral("<a><!-- ] > ") + QStringLiteral("<b>").repeated(200000)
            + QStringLiteral(" --></a>") << tree(R"({"a":null})");
    QTest::newRow("deep tags inside an entity value")
        << QStringLiteral("<!DOCTYPE a [<!ENTITY e \"") + QStringLiteral("<b>").repeated(200000)
            + QStringLiteral("\">]><a/>")
        << tree(R"({"a":null})");
    // Arrays add levels of their own; such a document fails in Qt's JSON reader.
    QTest::newRow("lists push past the limit")
        << QStringLiteral("<a><a/>").repeated(700) + QStringLiteral("</a>").repeated(700)
        << QVariant();
    // Every map and list of the tree is a level, the top map included, and 1,024 the most; a
    // string or null adds none.
    QTest::newRow("text at the deepest element")
        << wrapped(1023, "<a>x</a>") << wrappedTree(1023, R"("x")");
    QTest::newRow("a map at the deepest element") << wrapped(1023, "<a k=\"1\"/>") << QVariant();
    // 1,023 elements make 1,023 maps, and the one holding `@k` is the 1,024th.
    QTest::newRow("a map one element less deep")
        << wrapped(1022, "<a k=\"1\"/>") << wrappedTree(1022, R"({"@k":"1"})");
    QTest::newRow("a list in the deepest map") << wrapped(1023, "<b/><b/>") << QVariant();
    // The 1,022 maps keyed "a", the map keyed "b" and its list make exactly 1,024 levels; one more
    // element around them would make 1,025.
    QTest::newRow("a list one element less deep")
        << wrapped(1022, "<b/><b/>") << wrappedTree(1021, R"({"b":[null,null]})");
    QTest::newRow("a list of text in the deepest map") << wrapped(1023, "x<!--c-->y") << QVariant();
    // The comment splits the text in two, so `#text` becomes a list, which costs a level as the
    // list of elements does.
    QTest::newRow("a list of text one element less deep")
        << wrapped(1022, "x<!--c-->y") << wrappedTree(1021, R"({"#text":["x","y"]})");
}

void ConverterTest::depthLimit()
{
    QFETCH(QString, xml);
    QFETCH(QVariant, expected);
    Tavren tavren;
    const QVariant result = tavren.parse(xml);
    QCOMPARE(result, expected);
    // Documents that are too deep reach the oracle with an invalid result, so it has to allow for
    // the depth limit and not only for well-formedness.
    QCOMPARE(oracle::disagreement(xml, result), QString());
}

void ConverterTest::deepestDocumentOnSmallStack()
{
    const QString xml = nested(1024);
    QVariant result;
    // The thread is created unstarted and belongs to the caller, which leaves room to set the
    // stack size before start(). Only the parsing runs on the small stack; the comparison is made
    // on the test's own thread.
    QThread* thread = QThread::create([&] {
        Tavren tavren;
        result = tavren.parse(xml);
    });
#ifdef TAVREN_SANITIZED
    // Sanitizer builds put red zones around every frame; the plain build checks 512 KiB.
    thread->setStackSize(4 * 1024 * 1024);
#else
    // Over 1,024 levels this leaves at most 512 bytes of stack a level, so deeper recursion or
    // larger frames in the converter show up here first.
    thread->setStackSize(512 * 1024);
#endif
    thread->start();
    // `result` is written by the other thread without a lock; only a successful wait makes it
    // sound to read below.
    QVERIFY(thread->wait(60000));
    delete thread;
    QCOMPARE(result, nestedTree(1024));
}

QTEST_APPLESS_MAIN(ConverterTest)
#include "tst_converter.moc"
