// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// The cut reading of items (the markup scanner, batches checked on threads, Qt's reader over
// what lies outside the items) against the serial reading on one thread: the same lines, exit
// status and message, whether it gives the answer itself or gives way to the serial reading.
#include "cut_comparison.h"
#include "every_document.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QStringEncoder>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

// Compares the threaded reading of an XML file with the serial one and checks which route it took,
// Taken or FellBack. The data slots build rows of documents, from directories of files or made in
// memory, and the test slots hand each one as a file path to cutDisagreement or wholeDisagreement,
// which return an empty string on agreement and store the route through a pointer. Agreement is
// verified before the route, so a failure shows the differing answer first. Documents made in
// memory go through one temporary file that the next row overwrites. The route is a table column,
// so its type must be known to Qt's meta-type system.
Q_DECLARE_METATYPE(CutRoute)

namespace {

// Enough records that the items fill several batches and several pieces of the scan.
QByteArray records(int count)
{
    // The CDATA section holds "</r>" and the attribute an escaped ">", so a scan that looked for
    // the next end tag without knowing the markup would end the item too early. Record 2 reads <r
    // n="2"><v>14</v> and so on. A record takes 55 bytes or more, so 3000 of them come to about
    // 183 kB and 40 to about 2.3 kB.
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "<r n=\"" + QByteArray::number(i) + "\"><v>" + QByteArray::number(i * 7)
            + "</v><w a=\"x &gt; y\"/><![CDATA[</r>]]></r>\n";
    return text;
}

// Children whose names come round in an uneven cycle, so that each name's list gathers
// children from every batch, under names that do not sort as they come.
QByteArray interleaved(int count)
{
    // Of each seven children three are zeta, two alpha, one mid and one b. Zeta comes first but
    // sorts last, so sorted output and output in order of arrival differ.
    static const char* const names[] = { "zeta", "alpha", "zeta", "mid", "alpha", "zeta", "b" };
    constexpr int nameCount = int(sizeof names / sizeof *names);
    QByteArray text;
    // The cycles of 7, 3 and 5 have no common factor, so names, attributes and nested elements
    // meet in every combination before the pattern repeats at 105. Child 0 is <zeta
    // k="0"><in>0</in><in/></zeta>, child 1 is plain <alpha>1</alpha>, and child 3 is <mid
    // k="3">3</mid>.
    for (int i = 0; i < count; ++i) {
        const QByteArray name = names[i % nameCount];
        text += "<" + name + (i % 3 == 0 ? " k=\"" + QByteArray::number(i) + "\">" : ">")
            + (i % 5 == 0 ? "<in>" + QByteArray::number(i) + "</in><in/>" : QByteArray::number(i))
            + "</" + name + ">\n";
    }
    return text;
}

// Besides the defaults, small pieces and batches, many of them in flight at once, and a window
// of a pipe that holds no construct longer than a few hundred bytes.
const CuttingLimits smallCuts { 100, 200, 300 };

} // namespace

// Qt Test runs the private slots, and pairs each test with the slot of the same name plus "_data",
// which it calls first to fill the table. The test then runs once per row, so a new test needs
// both names to match.
class CutItemsTest : public QObject {
    Q_OBJECT

private slots:
    void agreesOnEveryDocument_data();
    void agreesOnEveryDocument();
    void agreesInOtherEncodings_data();
    void agreesInOtherEncodings();
    void agreesOnFaults_data();
    void agreesOnFaults();
    void wholeAgreesOnEveryDocument_data();
    void wholeAgreesOnEveryDocument();
    void wholeDocuments_data();
    void wholeDocuments();
    void wholeDocumentsAtTheJsonSizeLimit_data();
    void wholeDocumentsAtTheJsonSizeLimit();

private:
    // The document in a file of the test's own; empty when it cannot be written.
    QString written(const QByteArray& document);

    // Shared by all rows and removed with its contents when the test object goes. It holds
    // document.xml and encoded.xml, which each use overwrites, so a path from an earlier row must
    // not be kept.
    QTemporaryDir directory;
};

// Truncating matters because rows share the file: a short document would otherwise keep the tail
// of a longer one before it. An empty document writes 0 bytes, which equals its size, so it yields
// a path and is not mistaken for a failure. The file closes on return, which flushes it before
// anyone reads it.
QString CutItemsTest::written(const QByteArray& document)
{
    const QString path = directory.filePath(QStringLiteral("document.xml"));
    QFile file(path);
    if (!directory.isValid() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(document) != document.size())
        return QString();
    return path;
}

void CutItemsTest::agreesOnEveryDocument_data()
{
    QString error;
    addEveryDocument({ { QStringLiteral("depth 1"), ItemSelection::atDepth(1) },
                         { QStringLiteral("depth 2"), ItemSelection::atDepth(2) },
                         { QStringLiteral("depth 3"), ItemSelection::atDepth(3) },
                         { QStringLiteral("path /*/*"),
                             *ItemSelection::fromPath(QStringLiteral("/*/*"), &error) } },
        ByName::Yes, true);
}

void CutItemsTest::agreesOnEveryDocument()
{
    QFETCH(QString, path);
    QFETCH(ItemSelection, selection);
    // An empty path marks a row whose data is not there. It has to be caught before the
    // comparison, which would otherwise be given no file.
    if (path.isEmpty())
        QSKIP("../shared/bench-data is absent");
    CutRoute route {};
    CutRoute pipeRoute {};
    // The empty braces stand for the default limits. The route from the file and the route from
    // the pipe come back separately, since one could give way where the other does not.
    const QString disagreement = cutDisagreement(path, selection, &route, {}, &pipeRoute);
    QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
    // Items at a depth and by name at any depth are cut, from a file and a pipe, wherever the
    // serial reading converts the document and the markup scanner takes it.
    if (cutReadingShouldTake(path, selection)) {
        QCOMPARE(route, CutRoute::Taken);
        QCOMPARE(pipeRoute, CutRoute::Taken);
    }
}

void CutItemsTest::agreesInOtherEncodings_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ItemSelection>("selection");
    // The paths start from the source directory set at build time, so the test finds its documents
    // whatever directory it is run from.
    const QString source = QStringLiteral(TAVREN_SOURCE_DIR);
    const QList<QPair<QString, ItemSelection>> depths
        = { { QStringLiteral("depth 1"), ItemSelection::atDepth(1) },
              { QStringLiteral("depth 2"), ItemSelection::atDepth(2) } };
    addDocuments(source + QStringLiteral("/tests/fixtures"), QStringLiteral("fixtures"), depths, -1,
        ByName::Yes);
    addDocuments(source + QStringLiteral("/fuzz/corpus"), QStringLiteral("fuzz corpus"), depths, -1,
        ByName::Yes);
    addDocuments(source + QStringLiteral("/fuzz/stream-corpus"), QStringLiteral("stream corpus"),
        depths, -1, ByName::Yes);
    addDocuments(
        source + QStringLiteral("/examples"), QStringLiteral("examples"), depths, -1, ByName::Yes);
}

// Decoded to UTF-8 on the way, in small pieces: the same answer as Qt's reader alone over the
// same bytes, with the small limits too.
void CutItemsTest::agreesInOtherEncodings()
{
    QFETCH(QString, path);
    QFETCH(ItemSelection, selection);
    // Each encoding overwrites the same copy, and both sets of limits then read it before the next
    // encoding replaces it.
    for (const char* encoding : { "UTF-16", "UTF-16BE", "ISO-8859-1" }) {
        const QString copy
            = encodedCopy(path, directory.filePath(QStringLiteral("encoded.xml")), encoding);
        // Without a copy there is nothing to compare, so this encoding is passed over and the row
        // goes on with the next.
        if (copy.isEmpty())
            continue;
        for (const CuttingLimits limits : { CuttingLimits(), smallCuts }) {
            CutRoute route {};
            const QString disagreement = cutDisagreement(copy, selection, &route, limits);
            // The parentheses are needed: encoding and ": " are both plain C strings, which cannot
            // be added, so the QString has to join ": " first.
            QVERIFY2(disagreement.isEmpty(), qPrintable(encoding + (": " + disagreement)));
            // Items by name at any depth are cut from the decoded text too.
            if (selection.atAnyDepth() && limits.bytesPerPiece == CuttingLimits().bytesPerPiece
                && cutReadingShouldTake(path, selection))
                QCOMPARE(route, CutRoute::Taken);
        }
    }
}

void CutItemsTest::agreesOnFaults_data()
{
    // Columns must be added before the first row, and each row streams its values in this order
    // and with these types. As + binds tighter than <<, a document joined from several parts is
    // still one value.
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("path");
    QTest::addColumn<CutRoute>("route");

    const QByteArray many = records(3000);
    const QString everyRecord = QStringLiteral("/*/*");
    const auto taken = CutRoute::Taken;
    const auto fellBack = CutRoute::FellBack;
    QTest::newRow("records") << "<root>" + many + "</root>" << everyRecord << taken;
    // A file with no bytes cannot be mapped: it is read as a stream, which finds no root.
    QTest::newRow("an empty file") << QByteArray() << everyRecord << fellBack;
    QTest::newRow("records after a mark and a declaration")
        << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>" + many + "</root>"
        << everyRecord << taken;
    // Only one of the 6001 children is chosen, so nearly all of the text is scanned as lying
    // outside the items.
    QTest::newRow("a path that chooses some")
        << "<root>" + many + "<s/>" + many + "</root>" << QStringLiteral("/root/s") << taken;
    // The r in the comment must not count as an item, or a line would appear that the serial
    // reading does not give.
    QTest::newRow("a comment that holds an element")
        << "<root><!-- <r>no item</r> -->" + many + "</root>" << everyRecord << taken;
    // The "]>" inside the comment must not end the DOCTYPE. The first item needs both the entity
    // and the prefix p, and neither is declared within its own bytes.
    QTest::newRow("entities and namespaces from outside the items")
        << "<!DOCTYPE root [<!ENTITY e \"&#233;t&#233;\"> <!-- ]> -->]>\n"
           "<root xmlns:p=\"urn:p\" p:a=\"1\"><p:r>&e;</p:r>"
            + many + "</root>"
        << everyRecord << taken;
    // About 22 kB of declarations. The item at the end refers to e999, the last of them, so a
    // DOCTYPE cut short would show as an undeclared entity.
    QByteArray declarations;
    for (int i = 0; i < 1000; ++i)
        declarations += "<!ENTITY e" + QByteArray::number(i) + " \"value\">";
    QTest::newRow("a long DOCTYPE, which makes the batches larger")
        << "<!DOCTYPE root [" + declarations + "]><root>" + many + "<r>&e999;</r></root>"
        << everyRecord << taken;
    QTest::newRow("nested ancestors") << "<root><g>" + many + "</g><h>" + many + "</h></root>"
                                      << QStringLiteral("/*/*/*") << taken;
    // Batches span parents: between two items, the ancestors they do not share close and open.
    QByteArray parents;
    QByteArray prefixes;
    QByteArray defaults;
    QByteArray grandparents;
    for (int i = 0; i < 1500; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Two items in each parent, so 3000 in all, with a change of parent after every second
        // one.
        parents += "<g n=\"" + n + "\"><r>" + n + "</r><r/></g>";
        // The URI for p goes round three values, so parent 3 declares urn:0 again after urn:2.
        // Neighbours never agree on p, and a binding left over from the parent before would give a
        // wrong namespace. The h between them binds q anew, over the one on the root.
        prefixes += "<g xmlns:p=\"urn:" + QByteArray::number(i % 3) + "\"><p:r p:a=\"" + n + "\">"
            + n + "</p:r></g><h xmlns:q=\"urn:q\"><q:r/></h>";
        // The second g undoes the default namespace, so its r is in none, neither urn:a from its
        // neighbour nor urn:root from the root.
        defaults += "<g xmlns=\"urn:a\"><r>" + n + "</r></g><g xmlns=\"\"><r/></g>";
        grandparents += "<a xmlns:p=\"urn:" + n + "\"><g><p:r>" + n
            + "</p:r></g><g xmlns:q=\"urn:q\"><q:r/></g></a>";
    }
    // Few enough that the fault lies amid one batch of the default size.
    const QByteArray fewPrefixes = prefixes.first(prefixes.indexOf("<g", 2000));
    const QByteArray fewParents = parents.first(parents.indexOf("<g", 2000));
    const QString underParents = QStringLiteral("/*/*/*");
    QTest::newRow("items under different parents in one batch")
        << "<root>" + parents + "</root>" << underParents << taken;
    QTest::newRow("parents that declare different prefixes")
        << "<root xmlns:q=\"urn:root\">" + prefixes + "</root>" << underParents << taken;
    QTest::newRow("a default namespace redeclared and undeclared per parent")
        << "<root xmlns=\"urn:root\">" + defaults + "</root>" << underParents << taken;
    QTest::newRow("parents that differ below a grandparent that differs too")
        << "<root>" + grandparents + "</root>" << QStringLiteral("/*/*/*/*") << taken;
    // The first g declares p and closes; the second uses p without declaring it. The declaration
    // has to end with its parent even when both items are in one batch, or the fault would be
    // missed.
    QTest::newRow("a prefix that only the parent before declares, amid a batch of parents")
        << "<root>" + fewPrefixes + "<g xmlns:p=\"urn:p\"><p:r/></g><g><p:r/></g>" + fewParents
            + "</root>"
        << underParents << fellBack;
    // The 1100 nested elements are well formed, so the markup alone shows no fault. It is the
    // conversion that refuses them, after good items and with more behind.
    QTest::newRow("an item too deep amid a batch of parents") << "<root>" + parents + "<g><r>"
            + QByteArray("<d>").repeated(1100) + QByteArray("</d>").repeated(1100) + "</r></g>"
            + parents + "</root>" << underParents << fellBack;
    // The added r takes all later records as its children and meets </root> where </r> is due, so
    // the fault shows only at the end of the text.
    QTest::newRow("an item that does not close")
        << "<root>" + many + "<r>" + many + "</root>" << everyRecord << fellBack;
    QTest::newRow("a character XML does not allow in an item")
        << "<root>" + many + "<r>\x01</r>" + many + "</root>" << everyRecord << fellBack;
    QTest::newRow("a character XML does not allow between items")
        << "<root>" + many + "\x01" + many + "</root>" << everyRecord << fellBack;
    QTest::newRow("a noncharacter between items, which Qt's reader refuses")
        << "<root>" + many + "\xEF\xBF\xBF" + many + "</root>" << everyRecord << fellBack;
    // XML allows no second x in a reference, but the measure here is what the serial reading
    // answers. The cut reading therefore has to give way and not report a fault of its own.
    QTest::newRow("a reference with 0x between items, which Qt's reader lets pass")
        << "<root>" + many + "&#x0x41;" + many + "</root>" << everyRecord << fellBack;
    QTest::newRow("a DOCTYPE after the root's start")
        << "<root>" + many + "<!DOCTYPE root>" + many + "</root>" << everyRecord << fellBack;
    // The entity puts a g beside the two h, at the level of the items' parents. The bytes show
    // only &e;, so a scan of the markup cannot see that element.
    QTest::newRow("an element that an entity makes above the items")
        << "<!DOCTYPE root [<!ENTITY e \"<g/>\">]><root><h>" + many + "</h>&e;<h>" + many
            + "</h></root>"
        << QStringLiteral("/*/*/*") << fellBack;
    // A batch reads a DOCTYPE by its name alone where nothing of it refers to the DOCTYPE's
    // entities and the DOCTYPE declares no attribute defaults: these need the whole.
    QTest::newRow("items that refer to the DOCTYPE's entities")
        << "<!DOCTYPE root [<!ENTITY e \"v\">]><root>" + many + "<r>&e;</r>" + many + "</root>"
        << everyRecord << taken;
    // The r elements in the inner g are at depth 4 and are the items. The p:r stands at depth 3,
    // outside them, and its prefix resolves only once the entity has given the URI.
    QTest::newRow("a parent's namespace declaration that refers to the DOCTYPE's entities")
        << "<!DOCTYPE root [<!ENTITY e \"urn:e\">]><root><g xmlns:p=\"&e;\">" + parents
            + "<p:r/></g></root>"
        << QStringLiteral("/*/*/*/*") << taken;
    // No tag in the text declares p. Each r gets the declaration from the DOCTYPE's default, so
    // p:x can be read only with the whole DOCTYPE at hand.
    QTest::newRow("a prefix that the DOCTYPE's attribute defaults declare")
        << "<!DOCTYPE root [<!ATTLIST r xmlns:p CDATA \"urn:p\">]><root>" + many + "<r><p:x/></r>"
            + many + "</root>"
        << everyRecord << taken;
    // Items by name at any depth: the outermost of the name, below elements that hold one and
    // beside elements that hold none.
    const QString byName = QStringLiteral("//r");
    // The g yields one item, the outer r, and the inner r is part of its content. Counting both
    // would give a line too many.
    QTest::newRow("items by name at any depth, some inside others")
        << "<root>" + many + "<g><r><r/></r></g>" + many + "</root>" << byName << taken;
    // The numbered items lie at depths 4, 3 and 5, and the records and the lone r at depth 2, so
    // neighbouring items need different numbers of ancestors closed and opened.
    QTest::newRow("items by name at any depth, each at another depth") << "<root>" + many
            + "<g><h><r>1</r></h><r>2</r><h><i/><h><r>3</r></h></h></g><r/>" + many
            + "</root>" << byName << taken;
    // The root itself is the outermost r, so the whole document is a single item and the records
    // are its content.
    QTest::newRow("items by name at any depth, the root among them")
        << "<r><r>1</r>" + many + "</r>" << byName << taken;
    // The one item is complete and without fault, yet the text after it makes the document wrong.
    // What follows the last item still has to be read before the answer is given.
    QTest::newRow("items by name at any depth, the root among them, then text after it")
        << "<r><r>1</r>" + many + "</r>text" << byName << fellBack;
    QTest::newRow("items by the placeholder's name, the root among them, then a second root")
        << "<_><_>1</_>" + many + "</_><_/>" << QStringLiteral("//_") << fellBack;
    QTest::newRow("items by the placeholder's name, below others")
        << "<root><_>1</_>" + many + "<g><_/></g></root>" << QStringLiteral("//_") << taken;
    // In the second g the r comes after 100000 bytes of text, so nothing near the start tag tells
    // that the element holds an item.
    QTest::newRow("items by name at any depth, past elements larger than the scanner looks ahead")
        << "<root><g>" + many + many + "<h>" + many + "</h></g><g>" + QByteArray(100000, 'x')
            + "<r/></g>" + many + "</root>"
        << byName << taken;
    // The name rr begins with the name sought and p:r ends with it, so the comparison has to cover
    // the whole name and not a part.
    QTest::newRow("items by name at any depth, a prefix of another name") << "<root>"
            + QByteArray("<rr><r>1</r></rr><p:r xmlns:p=\"urn:p\"/>").repeated(2000)
            + "</root>" << byName << taken;
    // Only the g right below the root is on the path. The g inside h has the same name and the
    // same records, but none of them may be chosen.
    QTest::newRow("items by name below a path")
        << "<root><g>" + many + "</g><h><g>" + many + "</g></h></root>"
        << QStringLiteral("/root/g//r") << taken;
    // No items at all is an answer too, and does not make the reading give way.
    QTest::newRow("items by name below a path that the root does not match")
        << "<root><g>" + many + "</g></root>" << QStringLiteral("/other//r") << taken;
    QTest::newRow("items by name at any depth, a fault in one held by another element")
        << "<root>" + many + "<g><h><r>\x01</r></h></g>" + many + "</root>" << byName << fellBack;
    QTest::newRow("items by name at any depth, a fault between them deep down")
        << "<root>" + many + "<g><h>\x01</h><r/></g>" + many + "</root>" << byName << fellBack;
    QTest::newRow("items by name at any depth, an end tag that does not match deep down")
        << "<root>" + many + "<g><h><r/></i></g>" + many + "</root>" << byName << fellBack;
    QTest::newRow("items by name at any depth, one that does not convert amid a batch") << "<root>"
            + many + "<g><r>" + QByteArray("<d>").repeated(1100) + QByteArray("</d>").repeated(1100)
            + "</r></g>" + many + "</root>" << byName << fellBack;
    // 0xC3 opens a sequence of two bytes, but 0x28 is an ordinary "(" and cannot continue it.
    QTest::newRow("bytes that are not UTF-8")
        << "<root>" + many + "<r>\xC3\x28</r>" + many + "</root>" << everyRecord << fellBack;
    QTest::newRow("an undeclared prefix")
        << "<root>" + many + "<q:r/>" + many + "</root>" << everyRecord << fellBack;
    // The item exists only once the entity is expanded: the text between the records and </root>
    // is just "&e;", with no tag to cut at.
    QTest::newRow("an element that an entity makes")
        << "<!DOCTYPE root [<!ENTITY e \"<r/>\">]><root>" + many + "&e;</root>" << everyRecord
        << fellBack;
    QTest::newRow("a second root") << "<root>" + many + "</root><root/>" << everyRecord << fellBack;
    QTest::newRow("the root not closed") << "<root>" + many << everyRecord << fellBack;
    // Qt's reader names the line where the instruction begins, and the column after the last
    // line break in it.
    QTest::newRow("the text ending in a processing instruction across a line break") << "<root>"
            + QByteArray("<r>1</r>").repeated(3000) + "<?p a\r\nbc" << everyRecord << fellBack;
    // The nested elements are left open as well, so the item has two faults, and the message must
    // be the one for the fault that the serial reading meets first.
    QTest::newRow("too deep inside an item")
        << "<root>" + many + "<r>" + QByteArray("<d>").repeated(1100) + "</r></root>" << everyRecord
        << fellBack;
    // The encoder is a temporary, and its call gives a result that still refers to it. Naming the
    // type QByteArray makes the bytes within this statement; with auto the result would outlive
    // the encoder.
    const QByteArray utf16 = QStringEncoder(QStringConverter::Utf16LE,
        QStringConverter::Flag::WriteBom)(QString::fromLatin1("<root>" + many + "</root>"));
    QTest::newRow("UTF-16, decoded on the way") << utf16 << everyRecord << taken;
    // One more byte leaves half of a two-byte unit, the low half of "<", so the text before it is
    // whole and the fault is in the last byte.
    QTest::newRow("UTF-16 with a character cut short at its end")
        << utf16 + "\x3C" << everyRecord << fellBack;
    // From a pipe a reading that gives way resumes amid a long run of text, a comment or white
    // space outside the items, once all before it has read without a fault, so that the run is
    // not held: the lines and the fault, and where it lies, stay those of Qt's reader alone.
    const QByteArray few = records(40);
    // These runs are far longer than the few hundred bytes of the small window, so with smallCuts
    // they cannot be held whole.
    const QByteArray text(2000, 'x');
    const QByteArray comment(1000, 'c');
    const QByteArray lines(2000, '\n');
    QTest::newRow("a long run of the root's text, then an end tag that does not match")
        << "<root>" + few + text + "</x></root>" << everyRecord << fellBack;
    QTest::newRow("a long comment, then an end tag that does not match")
        << "<root>" + few + "<!--" + comment + comment + "-->\n" + few + "</x></root>"
        << everyRecord << fellBack;
    QTest::newRow("a long comment with \"--\" amid it")
        << "<root>" + few + "<!--" + comment + "--x" + comment + "-->" + few + "</root>"
        << everyRecord << fellBack;
    QTest::newRow("a long run of text with \"]]>\" amid it")
        << "<root>" + few + text + "]]>" + text + few + "</root>" << everyRecord << fellBack;
    QTest::newRow("a long run of text with a character XML does not allow amid it")
        << "<root>" + few + text + "\x01" + text + few + "</root>" << everyRecord << fellBack;
    QTest::newRow("a long comment with U+FFFF amid it")
        << "<root>" + few + "<!--" + comment + "\xEF\xBF\xBF" + comment + "-->" + few + "</root>"
        << everyRecord << fellBack;
    // Qt's reader names a fault in a comment before its "--" on the line that the comment
    // begins on.
    const QByteArray commentLines = QByteArray(100, 'c').append('\n').repeated(20);
    QTest::newRow("a long comment over lines with a character XML does not allow amid it")
        << "<root>" + few + "<!--\n" + commentLines + "\x02" + commentLines + "-->" + few
            + "</root>"
        << everyRecord << fellBack;
    const QByteArray crLfLines = QByteArray(400, 'c').append("\r\n").repeated(5);
    QTest::newRow("a long comment over lines ending them in CR LF, U+FFFF amid it")
        << "<root>" + few + "<!--\r\n" + crLfLines + "cc\xEF\xBF\xBF-->" + few + "</root>"
        << everyRecord << fellBack;
    QTest::newRow("a long comment over lines with \"--\" amid it")
        << "<root>" + few + "<!--\n" + commentLines + "--x" + commentLines + "-->" + few + "</root>"
        << everyRecord << fellBack;
    QTest::newRow("a long comment over lines that the text ends in")
        << "<root>" + few + "<!--\n" + commentLines + commentLines << everyRecord << fellBack;
    QTest::newRow("a long comment that the text ends in")
        << "<root>" + few + "<!--" + comment + comment << everyRecord << fellBack;
    QTest::newRow("a long run of text that the text ends in")
        << "<root>" + few + text << everyRecord << fellBack;
    // There is no line break before the x, so the column has to count all 2000 spaces, even where
    // the reading resumes amid them.
    QTest::newRow("long white space on the line before the root, then text")
        << QByteArray(2000, ' ') + "x<root>" + few + "</root>" << everyRecord << fellBack;
    QTest::newRow("long white space before the root and after it, then another element")
        << lines + "<root>" + few + "</root>" + lines + "<x/>" << everyRecord << fellBack;
    QTest::newRow("a long comment after the root with \"--\" amid it")
        << "<root>" + few + "</root><!--" + comment + "--x" + comment + "-->" << everyRecord
        << fellBack;
    QTest::newRow("a refused reference before a long run of text")
        << "<root>" + few + "&#x0x41;" + text + few + "</root>" << everyRecord << fellBack;
    QTest::newRow("a long run of text before a DOCTYPE after the root")
        << "<root>" + few + "</root>" + lines + "<!DOCTYPE root>" << everyRecord << fellBack;
    // The prefix p is declared on the root alone. A reading that resumes in the text between two
    // parents must still know it, and must know which elements are open, to refuse </p:x>.
    QTest::newRow("long runs between parents, then an end tag that does not match")
        << "<root xmlns:p=\"urn:p\"><p:g a=\"1\">" + few + "</p:g>" + text + "<p:g>" + few
            + "</p:g><!--" + comment + comment + "--><p:g>" + few + "</p:x></root>"
        << QStringLiteral("/*/*/*") << fellBack;
    // Long runs alone are no reason to give way: the same kinds of run as in the rows above, but
    // without a fault, and the route is Taken with the small limits too.
    QTest::newRow("long runs of text, comments and white space between the items") << lines
            + "<root>" + few + text + "<!--" + comment + comment + "-->" + few + text + "</root>"
            + lines << everyRecord << taken;
    QTest::newRow("ISO-8859-1 with a byte past ASCII in each item")
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><root>"
            + QByteArray("<r>\xE9t\xE9</r>").repeated(3000) + "</root>"
        << everyRecord << taken;
}

void CutItemsTest::agreesOnFaults()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, path);
    QFETCH(CutRoute, route);
    const QString file = written(document);
    QVERIFY(!file.isEmpty());

    QString error;
    // The path is parsed in the test and not in the table, so a mistyped path fails its own row
    // with the parser's message.
    const std::optional<ItemSelection> selection = ItemSelection::fromPath(path, &error);
    QVERIFY2(selection, qPrintable(error));
    // One expected route serves both sets of limits: how finely the text is cut must change
    // neither the answer nor who gives it.
    for (const CuttingLimits limits : { CuttingLimits(), smallCuts }) {
        CutRoute taken {};
        const QString disagreement = cutDisagreement(file, *selection, &taken, limits);
        QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
        QCOMPARE(taken, route);
    }
}

void CutItemsTest::wholeAgreesOnEveryDocument_data()
{
    // The test takes only the listed names from the selection, as the whole document is converted.
    // The depth is there to fill the column and has no effect.
    addEveryDocument({ { QStringLiteral("whole"), ItemSelection::atDepth(2) } }, ByName::No, true);
}

// Where the threads answer, with the bytes of one thread, in both layouts.
void CutItemsTest::wholeAgreesOnEveryDocument()
{
    QFETCH(QString, path);
    if (path.isEmpty())
        QSKIP("../shared/bench-data is absent");
    QFETCH(ItemSelection, selection);
    for (const auto format : { QJsonDocument::Compact, QJsonDocument::Indented }) {
        // A null route means that only agreement is asked for, so a document may go either way.
        const QString disagreement = wholeDisagreement(
            path, format, nullptr, {}, tavren::maxJsonTextSize, selection.listed());
        QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
    }
}

void CutItemsTest::wholeDocuments_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<CutRoute>("route");

    const QByteArray many = records(3000);
    const auto taken = CutRoute::Taken;
    const auto fellBack = CutRoute::FellBack;
    QTest::newRow("records") << "<root>" + many + "</root>" << taken;
    QTest::newRow("the root's attributes, text and comments between the children")
        << "<?xml version=\"1.0\"?>\n<!-- before -->\n<root a=\"1\" b=\"&amp;\">text " + many
            + " more <!-- c --> text<?pi x?><![CDATA[<cdata>]]></root>\n<!-- after -->"
        << taken;
    // The first p:s and the last have the same name as written but bind p to different URIs, and
    // far enough apart to fall into different batches.
    QTest::newRow("a child that declares its own prefix")
        << "<root><p:s xmlns:p=\"urn:p\"><p:t/></p:s>" + many + "<p:s xmlns:p=\"urn:q\"/></root>"
        << taken;
    QTest::newRow("a DOCTYPE whose entity the children use")
        << "<!DOCTYPE root [<!ENTITY e \"entity text\">]><root>" + many + "<r>&e;</r></root>"
        << taken;
    // With no children there is nothing to share out among the threads, but the reading still has
    // to give the answer itself.
    QTest::newRow("an empty root") << QByteArray("<root/>") << taken;
    QTest::newRow("a root of text alone") << QByteArray("<root>only text</root>") << taken;
    // Each child is 1023 elements deep, an r and 1022 nested d. Two children of one name go into a
    // list, and that list is the further level that takes them past the limit.
    QByteArray deep = "<r>";
    for (int level = 0; level < 1022; ++level)
        deep += "<d>";
    for (int level = 0; level < 1022; ++level)
        deep += "</d>";
    deep += "</r>";
    QTest::newRow("a child whose list level takes it past the depth limit")
        << "<root>" + deep + deep + "</root>" << fellBack;
    QTest::newRow("a character XML does not allow between children")
        << "<root>" + many + "\x01</root>" << fellBack;
    QTest::newRow("children of a few names, interleaved, each name's list across batches")
        << "<root>" + interleaved(3000) + "</root>" << taken;
    // The root's text comes in pieces before, between and after two runs of children. The second
    // run starts its cycle again, so the same names and numbers return.
    QTest::newRow("mixed content: text and CDATA among children of repeated names") << "<root>lead "
            + interleaved(500) + " middle <![CDATA[<c>]]>" + interleaved(500)
            + " tail</root>" << taken;
    QTest::newRow("one child of each name among many of another")
        << "<root><first/>" + interleaved(2000) + "<last>z</last></root>" << taken;
}

void CutItemsTest::wholeDocuments()
{
    QFETCH(QByteArray, document);
    QFETCH(CutRoute, route);
    const QString file = written(document);
    QVERIFY(!file.isEmpty());

    // Without lists, and with every name of the rows written as lists: repeated children of
    // the root, single ones, empty ones, and names inside them.
    const tavren::ListedNames noLists;
    // A row that brings a new element name needs it added here, or the pass with lists will not
    // cover it.
    const tavren::ListedNames lists = listedNames({ QStringLiteral("r"), QStringLiteral("v"),
        QStringLiteral("w"), QStringLiteral("zeta"), QStringLiteral("alpha"), QStringLiteral("mid"),
        QStringLiteral("b"), QStringLiteral("in"), QStringLiteral("first"), QStringLiteral("last"),
        QStringLiteral("p:s"), QStringLiteral("p:t"), QStringLiteral("d") });
    for (const auto format : { QJsonDocument::Compact, QJsonDocument::Indented }) {
        for (const CuttingLimits limits : { CuttingLimits(), smallCuts }) {
            // Two layouts, two sets of limits and two sets of names make eight comparisons for a
            // row, and the expected route must hold in all of them.
            for (const tavren::ListedNames* listed : { &noLists, &lists }) {
                CutRoute taken {};
                const QString disagreement = wholeDisagreement(
                    file, format, &taken, limits, tavren::maxJsonTextSize, *listed);
                QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
                QCOMPARE(taken, route);
            }
        }
    }
}

void CutItemsTest::wholeDocumentsAtTheJsonSizeLimit_data()
{
    // There is no route column, because each row is expected to go both ways: taken at the limit
    // and given up one byte below it.
    QTest::addColumn<QByteArray>("document");

    QTest::newRow("children in lists") << "<root>" + interleaved(1000) + "</root>";
    QTest::newRow("the root's attributes and text beside its children")
        << "<root a=\"1\">text " + interleaved(300) + " more</root>";
    QTest::newRow("a lone child") << QByteArray("<root><only>1</only></root>");
    // The translation writes these as escapes, which its size counts.
    QTest::newRow("values that the translation escapes")
        << QByteArray("<root><a>\"q\" \\ &#9;&#10;&#13;</a><b c=\"\xEF\xBB\xBF&#9;\">"
                      "\xEF\xBB\xBFx</b><a/><b/></root>");
}

void CutItemsTest::wholeDocumentsAtTheJsonSizeLimit()
{
    QFETCH(QByteArray, document);
    const QString file = written(document);
    QVERIFY(!file.isEmpty());
    // The translation gets a copy of its own that ends in a null character, so the document stays
    // as it was written to the file.
    std::string text = document.toStdString();
    const std::size_t translatedSize = tavren::translateDocument(text.data()).size();
    // The size is unsigned, so for an empty translation the size less one below would wrap round
    // to the largest value and the limit would no longer bind.
    QVERIFY(translatedSize > 0);

    for (const auto format : { QJsonDocument::Compact, QJsonDocument::Indented }) {
        for (const CuttingLimits limits : { CuttingLimits(), smallCuts }) {
            CutRoute taken {};
            // The limit is exact: for a translation of 500 bytes, 500 is accepted and 499 is not.
            // It is the same for both layouts, so it measures the translation and not the text
            // written out, which is longer when indented.
            QString disagreement = wholeDisagreement(file, format, &taken, limits, translatedSize);
            QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
            QCOMPARE(taken, CutRoute::Taken);
            disagreement = wholeDisagreement(file, format, &taken, limits, translatedSize - 1);
            QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
            QCOMPARE(taken, CutRoute::FellBack);
        }
    }
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included after it because
// a class with Q_OBJECT that is defined in a source file needs its generated code in the same
// unit.
QTEST_GUILESS_MAIN(CutItemsTest)
#include "tst_cut_items.moc"
