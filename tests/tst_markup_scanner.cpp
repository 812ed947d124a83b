// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// The markup scanner: each construct it reads and each text it declines, and its items against
// Qt's reader on every document the project has.
#include "items/markup_scanner.h"
#include "scanner_comparison.h"
#include "stream/document_list.h"

#include <QtCore/QFile>
#include <QtTest/QtTest>

namespace {

// Read one construct a call, a few at a time, and all at once.
const std::vector<std::size_t> steps() { return { 1, 61, std::size_t(-1) }; }

// The largest of the system's XML files read.
constexpr qint64 systemDocumentMaxSize = 8 * 1024 * 1024;

// `lessThan` is the offset of a tag's '<'. The name runs from the next byte to the first
// whitespace, '/' or '>', or to the end of the text: for "<ab x='1'>" at offset 0, `end` stops at
// 3 and the name is the 2 bytes "ab".
QByteArray nameAt(const QByteArray& text, std::size_t lessThan)
{
    qsizetype end = qsizetype(lessThan) + 1;
    while (end < text.size() && !QByteArray(" \t\r\n/>").contains(text[end]))
        ++end;
    return text.mid(qsizetype(lessThan) + 1, end - qsizetype(lessThan) - 1);
}

// "declined", or each item as written after its ancestors' names ("r/s > <a/>"), joined by
// " | ".
QString rendered(const QByteArray& text, const ScanResult& result)
{
    // Items found before the scanner declined are left out, so a declined row expects this one
    // word however far the scan came.
    if (result.status == MarkupScanner::Status::Declined)
        return QStringLiteral("declined");
    QStringList items;
    for (const FoundItem& item : result.items) {
        QByteArrayList ancestors;
        // Ancestors are known by the offsets of their start tags, outermost first, and their names
        // are read back from the text.
        for (std::size_t begin : item.ancestorBegins)
            ancestors << nameAt(text, begin);
        const QByteArray written
            = text.mid(qsizetype(item.begin), qsizetype(item.end - item.begin));
        // The root as an item has no ancestors and is written without the " > " part.
        items << QString::fromUtf8(
            ancestors.isEmpty() ? written : ancestors.join('/') + " > " + written);
    }
    // A finished scan that found nothing gives an empty string, which keeps it apart from
    // "declined".
    return items.join(QStringLiteral(" | "));
}

} // namespace

// The rows for scans and scansByName state the items as text, which rendered() builds from the
// offsets that scanText reports. scans and the test over every document also pass the step sizes
// to scannerDisagreement, so that where a step ends cannot change the outcome unnoticed. The other
// two tests look at the DOCTYPE the scanner keeps and at the wrapping start tag built from
// namespace declarations.
class MarkupScannerTest : public QObject {
    Q_OBJECT

private slots:
    void scans_data();
    void scans();
    void scansByName_data();
    void scansByName();
    void keepsDoctype_data();
    void keepsDoctype();
    void wrapsNamespaces_data();
    void wrapsNamespaces();
    void agreesWithQtOnEveryDocument_data();
    void agreesWithQtOnEveryDocument();
};

// Depth counts from the root, which is at 1. Expected items are the exact source text, with
// references, quotes and spaces as written, because rendered() cuts them out of the document by
// offset.
void MarkupScannerTest::scans_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("expected");

    // What the scanner reads.
    QTest::newRow("root as the item at depth 1")
        << QByteArray("<r><a/></r>") << 1 << QStringLiteral("<r><a/></r>");
    QTest::newRow("item at depth 2") << QByteArray("<r>t<a>u</a> <b><c/></b></r>") << 2
                                     << QStringLiteral("r > <a>u</a> | r > <b><c/></b>");
    QTest::newRow("item at depth 3 under two parents")
        << QByteArray("<r><s><a>t</a></s><s/><s><b/></s></r>") << 3
        << QStringLiteral("r/s > <a>t</a> | r/s > <b/>");
    QTest::newRow("empty-element items") << QByteArray("<r><a/><b x='1' /></r>") << 2
                                         << QStringLiteral("r > <a/> | r > <b x='1' />");
    // An item ends at the end tag that matches its start, not at the first one of its name: here
    // the first "</a>" closes the inner element and the second closes the item.
    QTest::newRow("item holding elements of its own name")
        << QByteArray("<r><a><a><a/></a></a><a/></r>") << 2
        << QStringLiteral("r > <a><a><a/></a></a> | r > <a/>");
    // The text is well formed but has no third level: the scan finishes with no items and is not
    // declined.
    QTest::newRow("depth beyond the document") << QByteArray("<r><a/></r>") << 3 << QString();
    // Inside quotes neither '>' nor "/>" ends a tag, so the item's start tag goes on to the '>'
    // before "t".
    QTest::newRow("greater-than in attribute values")
        << QByteArray("<r x=\">\"><a x=\">\" y='/>'>t</a></r>") << 2
        << QStringLiteral("r > <a x=\">\" y='/>'>t</a>");
    // The quotes must be followed through the whole tag, past the empty value too, whose closing
    // quote comes right after its opening one.
    QTest::newRow("greater-than in values of a long start tag")
        << QByteArray("<r><abcdefgh ijklmnop=\"q>rstuvwxyz>\" a=\"\" "
                      "bcdefghijk=\">>>>>>>>>\">t</abcdefgh></r>")
        << 2
        << QStringLiteral("r > <abcdefgh ijklmnop=\"q>rstuvwxyz>\" a=\"\" "
                          "bcdefghijk=\">>>>>>>>>\">t</abcdefgh>");
    // Only the quote that opened a value closes it: the double quote in the first value and the
    // single quote in the second are plain characters.
    QTest::newRow("greater-than in single-quoted values of a long start tag")
        << QByteArray(
               "<r><abcdefgh ijklmnop='q>\"rstuvwxyz>' a=\"'>\" bcdefghijk='>>>>>>>>>'/></r>")
        << 2
        << QStringLiteral(
               "r > <abcdefgh ijklmnop='q>\"rstuvwxyz>' a=\"'>\" bcdefghijk='>>>>>>>>>'/>");
    QTest::newRow("each quote inside the other") << QByteArray("<r><a x=\"'>\" y='\">'/></r>") << 2
                                                 << QStringLiteral("r > <a x=\"'>\" y='\">'/>");
    // The '/' belongs to the value, since the closing quote stands between it and '>'. Taking this
    // for an empty-element tag would end the item before "<b/>".
    QTest::newRow("slash at the end of an attribute value") << QByteArray(
        "<r><a x=\"/\"><b/></a></r>") << 2 << QStringLiteral("r > <a x=\"/\"><b/></a>");
    QTest::newRow("greater-than and references in text") << QByteArray(
        "<r>a > b<a>&gt;&#60;&amp;</a></r>") << 2 << QStringLiteral("r > <a>&gt;&#60;&amp;</a>");
    // A processing instruction runs to "?>", so the "<a>" within one opens nothing and the "</a>"
    // within another closes nothing.
    QTest::newRow("XML declaration and processing instructions")
        << QByteArray("<?xml version=\"1.0\"?><?pi x?><r><?pi <a> ?><a><?pi </a>?></a></r>") << 2
        << QStringLiteral("r > <a><?pi </a>?></a>");
    QTest::newRow("comment holding tags")
        << QByteArray("<r><!-- <a> --><b/></r>") << 2 << QStringLiteral("r > <b/>");
    QTest::newRow("comment holding a CDATA end and quotes")
        << QByteArray("<r><a><!-- ]]> ' \" </a> --></a></r>") << 2
        << QStringLiteral("r > <a><!-- ]]> ' \" </a> --></a>");
    // Text and comments are read in steps; a step may end inside a character or "-->".
    QTest::newRow("text and a comment of characters of several bytes")
        << QByteArray("<r>\xC3\xA4\xE2\x82\xAC\xF0\x9D\x84\x9E<!-- \xC3\xA4-\xE2\x82\xAC--"
                      "\xF0\x9D\x84\x9E --><a>\xC3\xA4</a>\xE2\x82\xAC</r>")
        << 2 << QStringLiteral("r > <a>\u00E4</a>");
    // A comment ends at the first "-->". The "--" within it, which XML forbids, does not make the
    // scanner decline, and "<!---->" is a complete, empty comment.
    QTest::newRow("comment ending in dashes") << QByteArray("<r><!-- - -- ---><a/><!----><b/></r>")
                                              << 2 << QStringLiteral("r > <a/> | r > <b/>");
    QTest::newRow("CDATA holding tags")
        << QByteArray("<r><![CDATA[<b/>]]><a><![CDATA[</a><b>]]></a></r>") << 2
        << QStringLiteral("r > <a><![CDATA[</a><b>]]></a>");
    // Quoted literals are passed over whole: the '[' in the first opens no internal subset, and
    // the '>' in either does not end the DOCTYPE.
    QTest::newRow("DOCTYPE with literals holding > and [")
        << QByteArray("<!DOCTYPE r PUBLIC \"-//x>[//EN\" 'a>b[.dtd'><r><a/></r>") << 2
        << QStringLiteral("r > <a/>");
    QTest::newRow("DOCTYPE with ]> in a literal of its internal subset") << QByteArray(
        "<!DOCTYPE r [<!ATTLIST r x CDATA \"]>\">]><r><a/></r>") << 2 << QStringLiteral("r > <a/>");
    // Quotes in a comment or processing instruction open no literal. If they did, the lone
    // apostrophe would swallow the rest of the subset. Space is allowed between the closing ']'
    // and '>'.
    QTest::newRow("DOCTYPE with a comment and a PI holding ]>")
        << QByteArray("<!DOCTYPE r [ <!-- ]> ' --> <?pi ]> \"?>\n<!ELEMENT r ANY> ] ><r><a/></r>")
        << 2 << QStringLiteral("r > <a/>");
    QTest::newRow("DOCTYPE with an entity of plain text")
        << QByteArray("<!DOCTYPE r [<!ENTITY e 'plain > text'>]><r><a>&e;</a></r>") << 2
        << QStringLiteral("r > <a>&e;</a>");
    // Character references are judged by the character they make: &#62; and &#x3e; are both '>',
    // which begins no markup. "&amp;#60;" has its ampersand escaped, so it is no reference to '<'
    // in the declared value.
    QTest::newRow("DOCTYPE with entities of predefined and character references")
        << QByteArray("<!DOCTYPE r [<!ENTITY e 'a &amp;#60; &lt; &#62; &#x3e;'>]><r><a>&e;</a></r>")
        << 2 << QStringLiteral("r > <a>&e;</a>");
    // A parameter entity may be declared and referred to as long as its value is plain text. The
    // rows below decline one that holds a reference or a declaration.
    QTest::newRow("DOCTYPE with a parameter entity reference")
        << QByteArray("<!DOCTYPE r [<!ENTITY % p 'x'> %p; ]><r><a/></r>") << 2
        << QStringLiteral("r > <a/>");
    QTest::newRow("prefixed and non-ASCII names")
        << QByteArray(
               "<r xmlns:p='u'><p:a/><\xC3\xA9t\xC3\xA9>\xE2\x82\xAC</\xC3\xA9t\xC3\xA9></r>")
        << 2
        << QString::fromUtf8(
               "r > <p:a/> | r > <\xC3\xA9t\xC3\xA9>\xE2\x82\xAC</\xC3\xA9t\xC3\xA9>");
    // An item ends after the '>' of its end tag, so whitespace before that '>' is part of it, the
    // line end included.
    QTest::newRow("end tags with spaces")
        << QByteArray("<r ><a ></a\n></r >") << 2 << QStringLiteral("r > <a ></a\n>");
    // Offsets count the mark's three bytes: the item begins at 6, after the mark and the three
    // bytes of "<r>".
    QTest::newRow("byte order mark")
        << QByteArray("\xEF\xBB\xBF<r><a/></r>") << 2 << QStringLiteral("r > <a/>");
    QTest::newRow("comment, PI and space after the root")
        << QByteArray("<r/>\n<!-- <a> --> <?pi?>\n") << 1 << QStringLiteral("<r/>");

    // What the scanner declines.
    QTest::newRow("less-than that begins nothing")
        << QByteArray("<r>< a/></r>") << 2 << QStringLiteral("declined");
    // What lies inside an item is scanned as well: '<' followed by a digit begins no construct
    // there either.
    QTest::newRow("less-than that begins nothing in an item")
        << QByteArray("<r><a><1/></a></r>") << 2 << QStringLiteral("declined");
    QTest::newRow("less-than at the end") << QByteArray("<r/><") << 1 << QStringLiteral("declined");
    QTest::newRow("unknown declaration")
        << QByteArray("<r><!FOO></r>") << 2 << QStringLiteral("declined");
    QTest::newRow("DOCTYPE after the root")
        << QByteArray("<r/><!DOCTYPE r>") << 1 << QStringLiteral("declined");
    QTest::newRow("second DOCTYPE")
        << QByteArray("<!DOCTYPE r><!DOCTYPE r><r/>") << 1 << QStringLiteral("declined");
    QTest::newRow("DOCTYPE inside an item")
        << QByteArray("<r><a><!DOCTYPE a></a></r>") << 2 << QStringLiteral("declined");
    // Expanding such an entity would put an element where the text has only a reference, and items
    // are ranges of the text.
    QTest::newRow("entity holding markup")
        << QByteArray("<!DOCTYPE r [<!ENTITY e \"<a/>\">]><r>&e;</r>") << 2
        << QStringLiteral("declined");
    // A character reference is expanded when the entity is declared. &#60; is '<', so the
    // replacement text is "<a/>", as in the row above.
    QTest::newRow("entity holding a reference that makes markup") << QByteArray(
        "<!DOCTYPE r [<!ENTITY e \"&#60;a/>\">]><r>&e;</r>") << 2 << QStringLiteral("declined");
    // A reference to another declared entity is declined whatever that entity holds: "f" is only
    // the text "x".
    QTest::newRow("entity holding a reference to an entity")
        << QByteArray("<!DOCTYPE r [<!ENTITY f 'x'><!ENTITY e \"&f;\">]><r>&e;</r>") << 1
        << QStringLiteral("declined");
    // &#38; is '&', so the replacement text is "&lt;", a reference that is not visible in the
    // value as written.
    QTest::newRow("entity holding a reference that makes a reference") << QByteArray(
        "<!DOCTYPE r [<!ENTITY e \"&#38;lt;\">]><r>&e;</r>") << 1 << QStringLiteral("declined");
    // The limit is tighter than for general entities: &#62; is accepted in one of those, as above,
    // but not in a parameter entity, even one that is never referred to.
    QTest::newRow("parameter entity holding a reference") << QByteArray(
        "<!DOCTYPE r [<!ENTITY % p \"&#62;\">]><r/>") << 1 << QStringLiteral("declined");
    QTest::newRow("parameter entity holding a declaration")
        << QByteArray("<!DOCTYPE r [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]><r/>") << 1
        << QStringLiteral("declined");
    QTest::newRow("other text in the internal subset")
        << QByteArray("<!DOCTYPE r [ x ]><r/>") << 1 << QStringLiteral("declined");
    QTest::newRow("internal subset not closed by >")
        << QByteArray("<!DOCTYPE r [ ] x><r/>") << 1 << QStringLiteral("declined");
    // The ']' comes before the declaration's own '>', so it cannot be taken for the end of the
    // subset.
    QTest::newRow("bracket outside literals in a declaration")
        << QByteArray("<!DOCTYPE r [<!ELEMENT r ANY]><r/>") << 1 << QStringLiteral("declined");
    QTest::newRow("CDATA before the root")
        << QByteArray("<![CDATA[x]]><r/>") << 1 << QStringLiteral("declined");
    QTest::newRow("second root") << QByteArray("<r/><s/>") << 1 << QStringLiteral("declined");
    // The root is already closed, so nothing is open for this end tag to match.
    QTest::newRow("end tag with no element open")
        << QByteArray("<r/></r>") << 2 << QStringLiteral("declined");
    QTest::newRow("end inside a comment")
        << QByteArray("<r><!-- </r>") << 2 << QStringLiteral("declined");
    QTest::newRow("end inside a comment after the root")
        << QByteArray("<r/><!-- x") << 1 << QStringLiteral("declined");
    // 0x96 and 0x87 lie between 0x80 and 0xBF, the range of UTF-8 continuation bytes, so no
    // character begins anywhere after "<!--". A search back for the start of one must still end,
    // and the scan must decline.
    QTest::newRow("end inside a comment after the root, amid bytes that continue a character")
        << QByteArray("<r/><!--\x96\x87\x96\x96") << 1 << QStringLiteral("declined");
    // The value is never closed, so the end tags that follow are part of it and the text ends
    // inside a tag.
    QTest::newRow("end inside an attribute value")
        << QByteArray("<r><a x=\"></a></r>") << 2 << QStringLiteral("declined");
    QTest::newRow("end inside the DOCTYPE")
        << QByteArray("<!DOCTYPE r [<!ELEMENT r ANY>") << 1 << QStringLiteral("declined");
    QTest::newRow("end with elements open")
        << QByteArray("<r><a/>") << 2 << QStringLiteral("declined");
    QTest::newRow("end inside an item")
        << QByteArray("<r><a><b></b>") << 2 << QStringLiteral("declined");
    // A prolog alone is not a document: the scan needs a root element to finish, and empty text
    // fails in the same way.
    QTest::newRow("no root") << QByteArray("<?xml version=\"1.0\"?><!-- -->") << 1
                             << QStringLiteral("declined");
    QTest::newRow("empty text") << QByteArray() << 1 << QStringLiteral("declined");
}

void MarkupScannerTest::scans()
{
    QFETCH(QByteArray, document);
    QFETCH(int, depth);
    QFETCH(QString, expected);

    // std::size_t(-1) is the largest step there is, so the stated items are checked on a scan in
    // one call. The comparison below is given the smaller steps as well.
    const ScanResult result = scanText(document, depth, std::size_t(-1));
    // A fault is tested before the items, as offsets from a faulty scan would say little when
    // rendered.
    QVERIFY2(result.fault.isEmpty(), qPrintable(result.fault));
    QCOMPARE(rendered(document, result), expected);
    const QString disagreement = scannerDisagreement(document, depth, steps());
    QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
}

// In the first row, from depth 1, "r", "g", "h" and "i" each hold an "a" and become ancestors,
// while "b" holds none and is an item whole. The "a" inside another "a" is not listed on its own,
// since the outermost of the name takes it along.
void MarkupScannerTest::scansByName_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("expected");

    // From the depth down, an element of the name is an item, as is one that holds none; one
    // that holds one is an ancestor.
    QTest::newRow("the outermost of the name at each depth")
        << QByteArray("<r><a/><g><a><a/></a></g><b><c/></b><h><i><a>x</a></i></h></r>") << 1
        << QByteArray("a")
        << QStringLiteral("r > <a/> | r/g > <a><a/></a> | r > <b><c/></b> | r/h/i > <a>x</a>");
    QTest::newRow("the root of the name")
        << QByteArray("<a><a/></a>") << 1 << QByteArray("a") << QStringLiteral("<a><a/></a>");
    QTest::newRow("a root that holds none")
        << QByteArray("<r><b/></r>") << 1 << QByteArray("a") << QStringLiteral("<r><b/></r>");
    // Names are compared whole and with their prefix: "ab", "p:a" and "a:b" are not "a". "ab" is
    // an ancestor only because it holds an "a", and the other two are items because they hold
    // none.
    QTest::newRow("names that begin with the name, or end with it")
        << QByteArray("<r><ab><a/></ab><p:a/><a:b><c/></a:b></r>") << 1 << QByteArray("a")
        << QStringLiteral("r/ab > <a/> | r > <p:a/> | r > <a:b><c/></a:b>");
    // The root has the name but lies above the depth, so it is an ancestor. The search begins with
    // its children.
    QTest::newRow("below the depth only")
        << QByteArray("<a><a><b><a/></b></a><b><a/></b></a>") << 2 << QByteArray("a")
        << QStringLiteral("a > <a><b><a/></b></a> | a/b > <a/>");
    // The name counts only in a real tag. "g" therefore holds no "a" and is an item whole.
    QTest::newRow("a name in a comment, CDATA section or attribute value")
        << QByteArray("<r><g><!--<a/>--><![CDATA[<a/>]]><c x='<a/>'/></g><a/></r>") << 1
        << QByteArray("a")
        << QStringLiteral("r > <g><!--<a/>--><![CDATA[<a/>]]><c x='<a/>'/></g> | r > <a/>");
    // The exception to the rule: "g" holds no "a", but its 70000 bytes of text reach past what the
    // scanner looks through before deciding. It is then treated as an ancestor, and its child "c"
    // becomes the item.
    QTest::newRow("an element longer than the scanner looks ahead, that holds none")
        << "<r><g>" + QByteArray(70000, 'x') + "<c/></g><a/></r>" << 1 << QByteArray("a")
        << QStringLiteral("r/g > <c/> | r > <a/>");
    // The text stops right after "<a", where the name could still go on, and "g" and "r" are never
    // closed.
    QTest::newRow("an element that ends amid the name's text")
        << QByteArray("<r><g><a") << 1 << QByteArray("a") << QStringLiteral("declined");
}

// The same items whatever the steps it scans in.
void MarkupScannerTest::scansByName()
{
    QFETCH(QByteArray, document);
    QFETCH(int, depth);
    QFETCH(QByteArray, name);
    QFETCH(QString, expected);

    // Each step size must give the stated items, so a decision between item and ancestor may not
    // depend on where a call to the scanner stopped.
    for (const std::size_t step : steps()) {
        const ScanResult result = scanText(document, depth, step, name.toStdString());
        QVERIFY2(result.fault.isEmpty(), qPrintable(result.fault));
        QCOMPARE(rendered(document, result), expected);
    }
}

void MarkupScannerTest::keepsDoctype_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QByteArray>("doctype");

    // Without a DOCTYPE the scanner keeps an empty text, and QCOMPARE takes a null and an empty
    // QByteArray as equal.
    QTest::newRow("none") << QByteArray("<?xml version='1.0'?><r/>") << QByteArray();
    // What is kept runs from "<!DOCTYPE" to its closing '>', internal subset included, without the
    // line ends around it.
    QTest::newRow("with an internal subset")
        << QByteArray("<?xml version='1.0'?>\n<!DOCTYPE r SYSTEM 'r.dtd' [<!ELEMENT r ANY>]>\n<r/>")
        << QByteArray("<!DOCTYPE r SYSTEM 'r.dtd' [<!ELEMENT r ANY>]>");
}

void MarkupScannerTest::keepsDoctype()
{
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, doctype);

    MarkupScanner scanner({ document.constData(), std::size_t(document.size()) }, 1);
    // The sink drops what the scan reports, since the DOCTYPE is asked of the scanner itself
    // afterwards.
    struct : ScanSink {
        void outside(std::size_t, std::size_t) override { }
        void item(std::size_t, std::size_t, std::string_view) override { }
    } ignored;
    // The scan comes first: the DOCTYPE is read only once the whole document is done, here in a
    // single call.
    QCOMPARE(scanner.scan(std::size_t(-1), ignored), MarkupScanner::Status::Done);
    QCOMPARE(QByteArray(scanner.doctype().data(), qsizetype(scanner.doctype().size())), doctype);
}

// The wrapping tag keeps the element's name and its namespace declarations and leaves out the
// other attributes.
void MarkupScannerTest::wrapsNamespaces_data()
{
    QTest::addColumn<QByteArray>("startTag");
    QTest::addColumn<QByteArray>("wrapping");

    QTest::newRow("no attributes") << QByteArray("<r>") << QByteArray("<r>");
    // "xmlnsx" only begins like a declaration and is left out. The prefix of the name stays
    // although nothing here declares it.
    QTest::newRow("no declarations")
        << QByteArray("<p:r a='1' xmlnsx=\"2\">") << QByteArray("<p:r>");
    // Each declaration is copied as written, with the spaces around its '=', but the whitespace
    // between attributes becomes one space. The "xmlns:q" inside the value of "b" is no
    // declaration, and the '>' in the value of "a" does not end the tag.
    QTest::newRow("declarations as written among others")
        << QByteArray("<r\n a='>' xmlns = \"u\"\tb=\"xmlns:q='v'\" xmlns:p='w'>")
        << QByteArray("<r xmlns = \"u\" xmlns:p='w'>");
    // The result is an opening tag even when the source tag is an empty element, so that content
    // can follow it.
    QTest::newRow("empty-element tag")
        << QByteArray("<r xmlns:p='w'/>") << QByteArray("<r xmlns:p='w'>");
}

void MarkupScannerTest::wrapsNamespaces()
{
    QFETCH(QByteArray, startTag);
    QFETCH(QByteArray, wrapping);

    QCOMPARE(QByteArray::fromStdString(
                 namespaceWrapping({ startTag.constData(), std::size_t(startTag.size()) })),
        wrapping);
}

void MarkupScannerTest::agreesWithQtOnEveryDocument_data()
{
    QTest::addColumn<QString>("path");
    // Bytes at the start that are no part of the document.
    QTest::addColumn<qsizetype>("skipped");

    // The stream corpus's seeds begin with two bytes that steer the stream's fuzz target.
    DocumentChoice choice;
    // Files of the system above 8 MiB, 8388608 bytes, are left out of the choice.
    choice.systemMaxSize = systemDocumentMaxSize;
    for (const ProjectDocument& document : projectDocuments(choice)) {
        // An absent entry still gets a row, with an empty path, so the run reports it as skipped.
        // The other rows are named through "%s" because addRow reads its first argument as a
        // format, and a '%' in a name would be taken for a conversion.
        if (document.absent())
            QTest::newRow("bench-data") << QString() << qsizetype(0);
        else
            QTest::addRow("%s", qPrintable(document.row())) << document.path << document.skipped;
    }
}

void MarkupScannerTest::agreesWithQtOnEveryDocument()
{
    QFETCH(QString, path);
    QFETCH(qsizetype, skipped);
    if (path.isEmpty())
        QSKIP("../shared/bench-data is absent");

    QFile file(path);
    // A file that cannot be opened is skipped, not failed, as the list may name system files that
    // this user may not read.
    if (!file.open(QIODevice::ReadOnly))
        QSKIP("unreadable");
    // The leading bytes are cut off before scanning, so offsets in a reported disagreement count
    // from after them, not from the start of the file.
    const QByteArray bytes = file.readAll().mid(skipped);
    // Depth 1 takes the root as the only item, and 2 and 3 take its children and grandchildren, so
    // the same bytes are split in three ways.
    for (int depth = 1; depth <= 3; ++depth) {
        const QString disagreement = scannerDisagreement(bytes, depth, steps());
        // The disagreement is filled in last, so a "%1" or "%2" in document text quoted by it is
        // not replaced in turn.
        QVERIFY2(disagreement.isEmpty(),
            qPrintable(QStringLiteral("depth %1: %2").arg(depth).arg(disagreement)));
    }
}

QTEST_GUILESS_MAIN(MarkupScannerTest)
#include "tst_markup_scanner.moc"
