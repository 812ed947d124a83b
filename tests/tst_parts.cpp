// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// A document cut into parts by --plan and read a part at a time by --part against the one-machine
// run over the whole: the parts' lines in order up to the first part that fails, that part's exit
// status and message, are the whole run's, wherever the cuts were asked for.
#include "cut_comparison.h"
#include "every_document.h"
#include "parts_comparison.h"
#include "range_comparison.h"

#include "captured_lines.h"
#include "parts/part_plan.h"
#include "parts/part_run.h"
#include "parts/plan_fingerprint.h"
#include "parts/plan_json.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <QtTest/QtTest>

namespace {

// Enough records that the content falls into several of the plan's ranges, which its threads
// scan each on its own.
QByteArray records(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "<r n=\"" + QByteArray::number(i) + "\"><v>" + QByteArray::number(i * 7)
            + "</v><w a=\"x &gt; y\"/></r>\n";
    return text;
}

// Cuts asked for at every byte but the first: each is moved on to the next item's start.
std::vector<qint64> everyByte(qint64 size, int)
{
    std::vector<qint64> cuts;
    for (qint64 at = 1; at < size && qint64(cuts.size()) + 1 < maxPlannedParts; ++at)
        cuts.push_back(at);
    return cuts;
}

// Documents up to this size are also cut once at each byte in turn.
constexpr qsizetype largestCutAtEachByte = 1024;
// A batch for each item and a construct of over 300 bytes too long to hold, so that a part's
// cut reading gives way to Qt's reader after some of its items, and before.
const CuttingLimits itemBatches { 16, 1, 300 };

} // namespace

class PartsTest : public QObject {
    Q_OBJECT

private slots:
    void agreesOnEveryDocument_data();
    void agreesOnEveryDocument();
    void agreesWhereverTheCutsFall_data();
    void agreesWhereverTheCutsFall();
    void agreesAcrossRanges_data();
    void agreesAcrossRanges();
    void cutsMoveToTheNextItem();
    void wholeDocumentPlans_data();
    void wholeDocumentPlans();
    void refusedFrames_data();
    void refusedFrames();
    void joinsRangesOnEveryDocument_data();
    void joinsRangesOnEveryDocument();
    void joinsRangesWhereverTheCutsFall_data();
    void joinsRangesWhereverTheCutsFall();
    void joinsAcrossRanges_data();
    void joinsAcrossRanges();
    void refusedRangeLines_data();
    void refusedRangeLines();
    void rangesBegunInsideAConstructFallBack();
    void rangesCountOnlyUtf8();
    void fingerprintsStayTheSame_data();
    void fingerprintsStayTheSame();

private:
    QString written(const QByteArray& document);

    QTemporaryDir directory;
};

QString PartsTest::written(const QByteArray& document)
{
    const QString path = directory.filePath(QStringLiteral("document.xml"));
    QFile file(path);
    if (!directory.isValid() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(document) != document.size())
        return QString();
    return path;
}

// The qualified name of the document's root, empty where none reads.
QString rootName(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.qualifiedName().toString();
    }
    return QString();
}

void PartsTest::agreesOnEveryDocument_data()
{
    addEveryDocument({ { QStringLiteral("depth 1"), ItemSelection::atDepth(1) },
                         { QStringLiteral("depth 2"), ItemSelection::atDepth(2) },
                         { QStringLiteral("depth 3"), ItemSelection::atDepth(3) } },
        ByName::Yes, true);
}

void PartsTest::agreesOnEveryDocument()
{
    QFETCH(QString, path);
    QFETCH(ItemSelection, selection);
    if (path.isEmpty())
        QSKIP("../shared/bench-data is absent");
    // Items by name at any depth are cut in each part, where the cut reading should take the
    // whole document.
    const bool cut = selection.atAnyDepth() && cutReadingShouldTake(path, selection);
    for (const int parts : { 1, 2, 3, 7, 64 }) {
        int planned = 0;
        int givenWay = 0;
        const QString disagreement
            = partsDisagreement(path, selection, parts, evenCuts, &planned, {}, &givenWay);
        QVERIFY2(disagreement.isEmpty(), qPrintable(QString::number(parts) + ": " + disagreement));
        if (cut)
            QCOMPARE(givenWay, 0);
        // Items by name at any depth are cut below the root as the elements at depth 2 are,
        // where the root is not one of them.
        if (!selection.atAnyDepth() || parts == 1)
            continue;
        const Planned byDepth = planParts(path, ItemSelection::atDepth(2), parts, { 2, evenCuts });
        QVERIFY2(byDepth.error.isEmpty(), qPrintable(byDepth.error));
        if (rootName(path) != QString::fromStdString(selection.soughtName()))
            QCOMPARE(planned, int(byDepth.plan.parts.size()));
    }
}

// Cuts asked for at every byte, inside each construct that a part cannot begin in, and a single
// cut at each byte in turn.
void PartsTest::agreesWhereverTheCutsFall_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("depth");

    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    QTest::newRow("start tags and attribute values holding '>' and quotes")
        << QByteArray("<a><b x=\"1>2\" y='\"'>t</b><b z='>'/><b>u</b></a>") << 2;
    QTest::newRow("comments, processing instructions and CDATA holding tags")
        << QByteArray("<a><!-- <b>no</b> --><b/><?pi <b>?><b><![CDATA[</b><b>]]></b><b/></a>") << 2;
    QTest::newRow("a DOCTYPE whose subset holds tags in comments and literals") << declaration
            + "<!DOCTYPE a [<!-- ><b> --><!ENTITY e \"x&gt;y\"><!ATTLIST b c CDATA \"<>\">]>"
              "<a><b>&e;</b><b c=\"1\"/></a>" << 2;
    QTest::newRow("character references, multi-byte characters and CR LF") << declaration
            + "<a>\r\n<b>&#233;\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</b>\r\n<b>&#x1F600;"
              "\r</b>\r\r\n<b/>\n</a>\r\n" << 2;
    QTest::newRow("ancestors that declare prefixes, at depth 3") << QByteArray(
        "<a xmlns:p=\"urn:p\"><g xmlns=\"urn:d\" k=\"v\"><p:b/><b/></g><g><p:b>1</p:b></g></a>")
                                                                 << 3;
    QTest::newRow("items under parents that close and open between them")
        << QByteArray("<a><g><b>1</b></g>text<g/><g><b>2</b><!-- c --><b>3</b></g></a>") << 3;
    QTest::newRow("a mismatched end tag in a middle item")
        << QByteArray("<a>\n<b>1</b>\n<b>2</c>\n<b>3</b>\n</a>") << 2;
    QTest::newRow("a duplicate attribute between items")
        << QByteArray("<a><b>1</b><b x=\"1\" x=\"2\"/><b>3</b></a>") << 2;
    QTest::newRow("an undeclared prefix in a middle item")
        << QByteArray("<a><b>1</b><q:b/><b>3</b></a>") << 2;
    QTest::newRow("a character that XML does not allow, then a fault further on")
        << QByteArray("<a><b>1</b><b>\x01</b><b>3</b><b></c></a>") << 2;
    QTest::newRow("a character that XML does not allow, alone")
        << QByteArray("<a><b>1</b><b>\x01</b><b>3</b></a>") << 2;
    QTest::newRow("an item too deep, then a fault of the text in a later part") << "<a><b>1</b><b>"
            + QByteArray("<d>").repeated(1100) + QByteArray("</d>").repeated(1100)
            + "</b><b>3</b><b></c></a>" << 2;
    QTest::newRow("an item too deep, alone") << "<a><b>1</b><b>" + QByteArray("<d>").repeated(1100)
            + QByteArray("</d>").repeated(1100)
            + "</b><b>3</b></a>" << 2;
    QTest::newRow("the root not closed") << QByteArray("<a><b>1</b><b>2</b>") << 2;
    QTest::newRow("text after the root") << QByteArray("<a><b>1</b><b>2</b></a>x") << 2;
    QTest::newRow("a second root") << QByteArray("<a><b>1</b></a><a><b>2</b></a>") << 2;
    QTest::newRow("an end tag too many") << QByteArray("<a><b>1</b></a></a>") << 2;
    QTest::newRow("bytes that are not UTF-8") << QByteArray("<a><b>1</b><b>\xC3(</b></a>") << 2;
    QTest::newRow("an ancestor's name that runs into a quoted value, which no end tag can close")
        << QByteArray("<r=\"x\"><i/><i/></r>") << 2;
    QTest::newRow("a NUL before the root, where Qt's reader stops as its text was fed")
        << QByteArray("\0<!--c-->\r\r<r>\r<i>1</i>\r\n<i>&#x0x41;</i></r>", 44) << 2;
    QTest::newRow("an item at the root's depth") << QByteArray("<a><b>1</b><b>2</b></a>") << 1;
    // Read with //b too, as every row is.
    QTest::newRow("elements of a name at several depths, some inside others")
        << QByteArray("<a><g><b>1</b><h><b>2<b>3</b></b></h></g>\n<b>4</b><c><d/></c><b/></a>")
        << 2;
    QTest::newRow("a root of the name that holds the others")
        << QByteArray("<b><b>1</b><g><b>2</b></g></b>") << 2;
}

void PartsTest::agreesWhereverTheCutsFall()
{
    QFETCH(QByteArray, document);
    QFETCH(int, depth);
    const QString path = written(document);
    QVERIFY(!path.isEmpty());
    QString error;
    for (const ItemSelection& selection : { ItemSelection::atDepth(depth),
             *ItemSelection::fromPath(QStringLiteral("//b"), &error) }) {
        for (const CuttingLimits limits : { CuttingLimits(), itemBatches }) {
            const QString disagreement
                = partsDisagreement(path, selection, maxPlannedParts, everyByte, nullptr, limits);
            QVERIFY2(
                disagreement.isEmpty(), qPrintable(QStringLiteral("every byte: ") + disagreement));
            if (document.size() > largestCutAtEachByte)
                continue;
            for (qint64 at = 0; at <= document.size(); ++at) {
                const QString oneCut = partsDisagreement(
                    path, selection, 2, [at](qint64, int) { return std::vector<qint64> { at }; },
                    nullptr, limits);
                QVERIFY2(
                    oneCut.isEmpty(), qPrintable(QStringLiteral("at %1: %2").arg(at).arg(oneCut)));
            }
        }
    }
}

void PartsTest::agreesAcrossRanges_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("cut"); // whether the plan cuts it

    const QByteArray many = records(20000);
    QByteArray tagsInComments;
    QByteArray tagsInCdata;
    QByteArray tagsInInstructions;
    for (int i = 0; i < 4000; ++i) {
        tagsInComments += "<r><!-- ></r><r> --></r>\n<!-- > <r> <x> </x> -->\n";
        tagsInCdata += "<r><![CDATA[ ></r>\n<r> ]]></r>\n";
        tagsInInstructions += "<?pi ></r>\n<r> ?><r/>\n";
    }
    QTest::newRow("records") << "<root>" + many + "</root>" << true;
    QTest::newRow("tags in comments") << "<root>" + tagsInComments + many + "</root>" << true;
    QTest::newRow("tags in CDATA sections") << "<root>" + tagsInCdata + many + "</root>" << true;
    QTest::newRow("tags in processing instructions")
        << "<root>" + tagsInInstructions + many + "</root>" << true;
    QTest::newRow("one comment over several ranges") << "<root>" + many + "<!--"
            + QByteArray(">\n<r>").repeated(60000) + "-->" + many
            + "</root>" << true;
    QTest::newRow("one item over several ranges")
        << "<root><r>" + many + "</r>" + many + "</root>" << true;
    QTest::newRow("a fault in the last range")
        << "<root>" + many + many + "<r></s>" + many + "</root>" << true;
    QTest::newRow("a second root in a later range") << "<root>" + many + "</root><root/>" << false;
}

void PartsTest::agreesAcrossRanges()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, cut);
    const QString path = written(document);
    QVERIFY(!path.isEmpty());
    for (const int depth : { 2, 3 }) {
        for (const int parts : { 2, 7, 64 }) {
            int planned = 0;
            const QString disagreement
                = partsDisagreement(path, ItemSelection::atDepth(depth), parts, evenCuts, &planned);
            QVERIFY2(disagreement.isEmpty(),
                qPrintable(QStringLiteral("depth %1, %2 parts: %3")
                               .arg(depth)
                               .arg(parts)
                               .arg(disagreement)));
            QCOMPARE(planned, cut ? parts : 1);
        }
    }
}

// A cut asked for inside an item's start tag, in its content or before the root's first child
// moves to the next item's '<', and the part begins where Qt's reader counts that place.
void PartsTest::cutsMoveToTheNextItem()
{
    const QByteArray document = "<?xml version=\"1.0\"?>\n<a n=\"1\">\n  <b x=\"a>b\">1</b>\n"
                                "  <b>\xC3\xA9</b><b/>\n</a>\n";
    const QString path = written(document);
    QVERIFY(!path.isEmpty());
    const qint64 second = document.indexOf("<b>");
    const qint64 third = document.indexOf("<b/>");
    Planned planned = planParts(path, ItemSelection::atDepth(2), 4,
        { 2, [&](qint64, int) {
             return std::vector<qint64> { 3, document.indexOf("a>b"), second + 1 };
         } });
    QVERIFY2(planned.error.isEmpty(), qPrintable(planned.error));
    PartPlan& plan = planned.plan;
    QVERIFY(plan.cut);
    QCOMPARE(plan.parts.size(), std::size_t(4));
    QCOMPARE(plan.parts[1].begin, document.indexOf("<b x"));
    QCOMPARE(plan.parts[2].begin, second);
    QCOMPARE(plan.parts[3].begin, third);
    QCOMPARE(plan.parts[3].end, document.size());
    QCOMPARE(plan.parts[2].start.line, 4);
    QCOMPARE(plan.parts[2].start.column, 2);
    QCOMPARE(plan.parts[3].start.line, 4);
    QCOMPARE(plan.parts[3].start.column, 10); // the UTF-16 units of "  <b>é</b>"
    QCOMPARE(plan.parts[3].ancestors.size(), std::size_t(1));
    QCOMPARE(plan.parts[3].ancestors[0].begin, document.indexOf("<a"));
    QCOMPARE(plan.parts[2].openAtEnd, QStringList { QStringLiteral("a") });
    QVERIFY(plan.parts[3].openAtEnd.isEmpty());
}

// Where the plan cannot cut, one part is the whole document, read as the one-machine run reads it.
void PartsTest::wholeDocumentPlans_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("depth");

    const QByteArray many = records(100);
    QTest::newRow("UTF-16") << "\xFF\xFE"
            + QByteArray(reinterpret_cast<const char*>(
                             QString::fromLatin1("<root>" + many + "</root>").utf16()),
                (many.size() + 13) * 2)
                            << 2;
    QTest::newRow("bytes that are not UTF-8 after the first part")
        << "<root>" + many + "<r>\xED\xA0\x80</r></root>" << 2;
    QTest::newRow("a NUL between items") << "<root>" + many + QByteArray(1, '\0') + "</root>" << 2;
    QTest::newRow("an entity whose text holds markup")
        << "<!DOCTYPE root [<!ENTITY e \"<r/>\">]><root>" + many + "&e;</root>" << 2;
    QTest::newRow("a DOCTYPE inside the root") << "<root>" + many + "<!DOCTYPE root></root>" << 2;
    QTest::newRow("a CDATA section after the root")
        << "<root>" + many + "</root><![CDATA[x]]>" << 2;
    QTest::newRow("items at the root's depth") << "<root>" + many + "</root>" << 1;
    QTest::newRow("an empty file") << QByteArray() << 2;
    QTest::newRow("items deeper than a plan cuts")
        << "<root>" + many + "</root>" << deepestPlannedItemDepth + 1;
}

void PartsTest::wholeDocumentPlans()
{
    QFETCH(QByteArray, document);
    QFETCH(int, depth);
    const QString path = written(document);
    QVERIFY(!path.isEmpty());
    const Planned planned = planParts(path, ItemSelection::atDepth(depth), 7, { 2, evenCuts });
    QVERIFY2(planned.error.isEmpty(), qPrintable(planned.error));
    const PartPlan& plan = planned.plan;
    QVERIFY(!plan.cut);
    QCOMPARE(plan.parts.size(), std::size_t(1));
    QCOMPARE(plan.parts[0].end, document.size());
    const QString disagreement = partsDisagreement(path, ItemSelection::atDepth(depth), 7);
    QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
}

// A plan edited by hand, with the fingerprints of the bytes it now points at, is refused where a
// span does not hold what --plan points at: the part's text is framed with context alone, and
// never with markup that would read it as something else (a comment, a CDATA section, an end
// tag). The plan is that of three parts at depth 3; part 2 is asked for.
void PartsTest::refusedFrames_data()
{
    QTest::addColumn<QString>("field"); // "declaration", "doctype", "ancestor" or "part"
    QTest::addColumn<QByteArray>("at"); // what the span is put on, its first occurrence
    QTest::addColumn<QString>("errors");

    const QString pointsAt = QStringLiteral("tavren-convert: the plan points at bytes of %1 that "
                                            "hold ");
    const QString noAncestor = pointsAt + "no start tag of an element open where the part begins";
    QTest::newRow("the declaration cut short")
        << "declaration" << QByteArray("<?xml") << pointsAt + "no XML declaration";
    QTest::newRow("the DOCTYPE on a comment")
        << "doctype" << QByteArray("<!-- c -->") << pointsAt + "no DOCTYPE";
    QTest::newRow("an ancestor on a comment")
        << "ancestor" << QByteArray("<!-- <b>x</b> -->") << noAncestor;
    QTest::newRow("an ancestor on a CDATA section")
        << "ancestor" << QByteArray("<![CDATA[<b>y</b>]]>") << noAncestor;
    QTest::newRow("an ancestor on a processing instruction")
        << "ancestor" << QByteArray("<?pi <b>?>") << noAncestor;
    QTest::newRow("an ancestor on an end tag") << "ancestor" << QByteArray("</g>") << noAncestor;
    QTest::newRow("an ancestor on an empty element")
        << "ancestor" << QByteArray("<e/>") << noAncestor;
    QTest::newRow("the part's start inside a comment")
        << "part" << QByteArray(" <b>x</b> -->") << pointsAt + "no start tag where the part begins";
}

void PartsTest::refusedFrames()
{
    QFETCH(QString, field);
    QFETCH(QByteArray, at);
    QFETCH(QString, errors);
    const QByteArray document = "<?xml version=\"1.0\"?>\n<!-- c -->\n<!DOCTYPE r>\n<r><g><b>1</b>"
                                "<e/><!-- <b>x</b> --><![CDATA[<b>y</b>]]><?pi <b>?></g>"
                                "<g><b>2</b><b>3</b></g><g><b>4</b></g></r>\n";
    const QString path = written(document);
    QVERIFY(!path.isEmpty());
    const ItemSelection selection = ItemSelection::atDepth(3);
    WrittenPlan made { PartPlan(), QStringLiteral("item-depth"), QStringLiteral("3"), {},
        selection };
    QString error;
    const qint64 second = document.indexOf("<b>2");
    Planned planned = planParts(
        path, selection, 3, { 2, [&](qint64, int) {
                                 return std::vector<qint64> { second, document.indexOf("<b>4") };
                             } });
    QVERIFY2(planned.error.isEmpty(), qPrintable(planned.error));
    made.plan = std::move(planned.plan);
    PartPlan& plan = made.plan;
    QVERIFY(plan.cut);
    QCOMPARE(plan.parts.size(), std::size_t(3));
    QCOMPARE(plan.parts[1].begin, second);
    QCOMPARE(plan.parts[1].ancestors.size(), std::size_t(2));
    QCOMPARE(plan.doctype.begin, document.indexOf("<!DOCTYPE"));

    // Each span moved in the order that a plan's spans keep, so that only what it holds is amiss.
    const qint64 begin = document.indexOf(at);
    const ByteSpan onto { begin, begin + at.size() };
    if (field == QLatin1String("declaration")) {
        plan.declaration = onto;
    } else if (field == QLatin1String("doctype")) {
        plan.doctype = onto;
    } else if (field == QLatin1String("ancestor")) {
        plan.parts[1].ancestors[1] = onto;
    } else {
        plan.parts[0].end = plan.parts[1].begin = begin;
        plan.parts[1].ancestors[1] = { document.indexOf("<g>"), document.indexOf("<g>") + 3 };
        plan.parts[1].start = { 4, 0 };
    }
    const std::string_view bytes(document.constData(), std::size_t(document.size()));
    for (PlannedPart& part : plan.parts)
        part.fingerprint = partFingerprint(bytes, plan, part);
    const std::optional<WrittenPlan> read = readPlanJson(planJson(made), error);
    QVERIFY2(read, qPrintable(error));
    const CapturedRun run = withCapturedLines([&](LineOutput& output) {
        RunOptions options;
        options.threads = 2;
        return runPart({ path, read->plan, 2 }, selection, output, options);
    });
    QCOMPARE(run.outcome.error, errors.arg(path));
    QCOMPARE(run.outcome.status, CannotRun);
    QCOMPARE(run.lines, QByteArray());
}

void PartsTest::joinsRangesOnEveryDocument_data() { agreesOnEveryDocument_data(); }

void PartsTest::joinsRangesOnEveryDocument()
{
    QFETCH(QString, path);
    QFETCH(ItemSelection, selection);
    if (path.isEmpty())
        QSKIP("../shared/bench-data is absent");
    for (const int parts : { 1, 2, 7, 64 }) {
        for (const int ranges : { 1, 37 }) {
            // The parts sealed each alone where they are few: a seal is a join of its own.
            const RangeComparison comparison
                = rangePlanComparison(path, selection, parts, ranges, evenCuts, parts <= 7);
            const QString fault = rangeRouteFault(comparison, ranges);
            QVERIFY2(fault.isEmpty(),
                qPrintable(
                    QStringLiteral("%1 parts, %2 ranges: %3").arg(parts).arg(ranges).arg(fault)));
        }
    }
}

void PartsTest::joinsRangesWhereverTheCutsFall_data() { agreesWhereverTheCutsFall_data(); }

void PartsTest::joinsRangesWhereverTheCutsFall()
{
    QFETCH(QByteArray, document);
    QFETCH(int, depth);
    const QString path = written(document);
    QVERIFY(!path.isEmpty());
    QString error;
    for (const ItemSelection& selection : { ItemSelection::atDepth(depth),
             *ItemSelection::fromPath(QStringLiteral("//b"), &error) }) {
        for (const int ranges : { 1, 2, 5, 40 }) {
            const RangeComparison comparison
                = rangePlanComparison(path, selection, maxPlannedParts, ranges, everyByte);
            const QString fault = rangeRouteFault(comparison, ranges);
            QVERIFY2(fault.isEmpty(),
                qPrintable(QStringLiteral("every byte, %1 ranges: %2").arg(ranges).arg(fault)));
        }
        for (qint64 at = 0; at <= document.size() && document.size() <= largestCutAtEachByte;
             ++at) {
            const RangeComparison comparison = rangePlanComparison(
                path, selection, 2, 3, [at](qint64, int) { return std::vector<qint64> { at }; });
            const QString fault = rangeRouteFault(comparison, 3);
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("at %1: %2").arg(at).arg(fault)));
        }
    }
}

void PartsTest::joinsAcrossRanges_data() { agreesAcrossRanges_data(); }

void PartsTest::joinsAcrossRanges()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, cut);
    const QString path = written(document);
    QVERIFY(!path.isEmpty());
    // Records alone: every range is guessed to begin in content, so each joins.
    const bool guessesHold = QByteArray(QTest::currentDataTag()) == "records";
    for (const int depth : { 2, 3 }) {
        for (const int parts : { 2, 7, 64 }) {
            for (const int ranges : { 1, 5, 64, 1000 }) {
                const RangeComparison comparison
                    = rangePlanComparison(path, ItemSelection::atDepth(depth), parts, ranges);
                const QString where = QStringLiteral("depth %1, %2 parts, %3 ranges: ")
                                          .arg(depth)
                                          .arg(parts)
                                          .arg(ranges);
                const QString fault = rangeRouteFault(comparison, ranges);
                QVERIFY2(fault.isEmpty(), qPrintable(where + fault));
                QCOMPARE(comparison.cut, cut);
                if (guessesHold)
                    QVERIFY2(
                        comparison.route == PlanRoute::Ranges, qPrintable(where + comparison.why));
            }
        }
    }
}

// A range's summary or a part's seal edited is refused, or (where the edit only makes the
// ranges disagree with each other) left to --plan, and never joined into another plan.
void PartsTest::refusedRangeLines_data()
{
    QTest::addColumn<int>("line"); // from 1; the seals follow the three ranges
    QTest::addColumn<QString>("edit"); // what is replaced in it
    QTest::addColumn<QString>("by");
    QTest::addColumn<int>("outcome"); // RangeStepResult::Outcome
    QTest::addColumn<QString>("why"); // the beginning of the reason

    const int refused = int(RangeStepResult::Outcome::Refused);
    const QString notALine = QStringLiteral(
        "line %1 is not a line that --plan-range or --plan-seal wrote for this plan (");
    QTest::newRow("not JSON") << 2 << "{"
                              << "[" << refused << notALine.arg(2) + "not a JSON object";
    QTest::newRow("another format")
        << 1 << "\"format\":1"
        << "\"format\":2" << refused << notALine.arg(1) + "not of format 1";
    QTest::newRow("another file") << 2 << "\"size\":"
                                  << "\"size\":1" << int(RangeStepResult::Outcome::CannotRead)
                                  << "line 2 is of another file";
    QTest::newRow("another plan's parts")
        << 3 << "\"plan\":3"
        << "\"plan\":4" << refused << notALine.arg(3) + "of another plan";
    QTest::newRow("another selection")
        << 1 << "\"item-depth\":\"2\""
        << "\"item-depth\":\"3\"" << refused << notALine.arg(1) + "of another plan";
    QTest::newRow("a range out of order")
        << 2 << "\"range\":[2,"
        << "\"range\":[3," << refused << notALine.arg(2) + "not the next range";
    QTest::newRow("a stop past the file's end")
        << 3 << "\"stop\":"
        << "\"stop\":9999" << refused << notALine.arg(3) + "its stop is no offset";
    QTest::newRow("an element left open that it does not open")
        << 2 << "\"left_open\":[]"
        << "\"left_open\":[[1,9]]" << refused
        << notALine.arg(2) + "the elements it leaves open are not start tags";
    QTest::newRow("a position that its bytes cannot hold")
        << 1 << "\"end\":["
        << "\"end\":[99999" << refused << notALine.arg(1) + "a line and column";
    QTest::newRow("places that are not the plan's")
        << 1 << "\"places\":[25,483]"
        << "\"places\":[25,484]" << refused << "a range was scanned for other places";
    QTest::newRow("a seal of another part")
        << 4 << "\"seal\":1"
        << "\"seal\":2" << refused << notALine.arg(4) + "not the next part's seal";
    QTest::newRow("a fingerprint that is not one")
        << 5 << "\"fingerprint\":\""
        << "\"fingerprint\":\"x" << refused << notALine.arg(5) + "not the next part's seal";
    QTest::newRow("a seal missing")
        << 6 << "\"seal\":3"
        << "\"seal\":3,\"gone\":1" << refused << "it holds 2 seals for a plan of 3 parts";
    QTest::newRow("a start moved onto a comment")
        << 2 << "[[-1,510,"
        << "[[-1,520," << refused << "the seal of part 1 was made for another part";
    QTest::newRow("a start below the lowest depth that its range reaches")
        << 1 << "[[0,26,0,"
        << "[[-5,26,-5," << refused << notALine.arg(1) + "a start outside the range or its depths";
    QTest::newRow("a range begun elsewhere")
        << 2 << "\"begin\":505"
        << "\"begin\":506" << refused << "a range was scanned for other places";
    QTest::newRow("ranges out of order")
        << 3 << "\"begin\":978"
        << "\"begin\":25" << refused << "its ranges do not begin in order";
}

void PartsTest::refusedRangeLines()
{
    QFETCH(int, line);
    QFETCH(QString, edit);
    QFETCH(QString, by);
    QFETCH(int, outcome);
    QFETCH(QString, why);
    // The offsets that the rows edit are those of this document's ranges.
    QByteArray document = "<?xml version=\"1.0\"?>\n<r>\n";
    for (int i = 0; i < 40; ++i)
        document += "<i n=\"" + QByteArray::number(i) + "\"><!-- <i> --><v>" + QByteArray::number(i)
            + "</v></i>\n";
    document += "</r>\n";
    const QString path = written(document);
    QVERIFY(!path.isEmpty());
    const RangePlanRequest request { path, 3, QStringLiteral("item-depth"), QStringLiteral("2"), {},
        evenCuts };
    QString error;
    QByteArray lines = rangeLines(request, 3, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QByteArray seals;
    for (int part = 1; part <= 3; ++part) {
        const RangeStepResult seal = joinPlanRanges(request, lines, 1, part);
        QCOMPARE(int(seal.outcome), int(RangeStepResult::Outcome::Done));
        seals += seal.output;
    }
    QList<QByteArray> given = (lines + seals).split('\n');
    given.removeLast();
    QCOMPARE(given.size(), 6);
    // As given, the lines join into --plan's plan.
    const RangeStepResult joined = joinPlanRanges(request, lines + seals, 1);
    QCOMPARE(int(joined.outcome), int(RangeStepResult::Outcome::Done));
    QByteArray& edited = given[line - 1];
    const qsizetype at = edited.indexOf(edit.toUtf8());
    QVERIFY2(at >= 0, edited.constData());
    if (by.endsWith(QLatin1String("\"gone\":1")))
        given.removeAt(line - 1);
    else
        edited.replace(at, edit.size(), by.toUtf8());
    const RangeStepResult result = joinPlanRanges(request, given.join('\n') + '\n', 1);
    QCOMPARE(int(result.outcome), outcome);
    QVERIFY2(result.why.startsWith(why), qPrintable(result.why));
    QCOMPARE(result.output, QByteArray());
    if (QByteArray(QTest::currentDataTag()) != "a start moved onto a comment")
        return;
    // The ranges alone, sealed here or part by part: the part that begins elsewhere than at a
    // start tag is refused where its bytes are read.
    const QByteArray ranges = given.mid(0, 3).join('\n') + '\n';
    const QString noStartTag = QStringLiteral("part 2 would begin at bytes that hold no start tag");
    const RangeStepResult selfSealed = joinPlanRanges(request, ranges, 1);
    QCOMPARE(selfSealed.outcome, RangeStepResult::Outcome::Refused);
    QCOMPARE(selfSealed.why, noStartTag);
    const RangeStepResult seal = joinPlanRanges(request, ranges, 1, 2);
    QCOMPARE(seal.outcome, RangeStepResult::Outcome::Refused);
    QCOMPARE(seal.why, noStartTag);
    QCOMPARE(joinPlanRanges(request, ranges, 1, 1).outcome, RangeStepResult::Outcome::Done);
}

// A range guessed to begin at a tag inside a comment that the range before it holds: --plan
// scans it again from where that range ends, which the join cannot without reading it, so the
// plan is left to --plan.
void PartsTest::rangesBegunInsideAConstructFallBack()
{
    const QByteArray before = "<root>" + records(2000) + "<!--";
    const QByteArray document
        = before + QByteArray(">\n<r>").repeated(20000) + "-->" + records(2000) + "</root>";
    const QString path = written(document);
    QVERIFY(!path.isEmpty());
    const RangePlanRequest request { path, 4, QStringLiteral("item-depth"), QStringLiteral("2"), {},
        evenCuts };
    QString error;
    const QByteArray lines = rangeLines(request, 2, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const RangeStepResult joined = joinPlanRanges(request, lines, 1);
    QCOMPARE(int(joined.outcome), int(RangeStepResult::Outcome::CannotJoin));
    const QString prefix
        = QStringLiteral("a range begins inside what the range before it holds, at byte ");
    QVERIFY2(joined.why.startsWith(prefix), qPrintable(joined.why));
    const qint64 at = joined.why.mid(prefix.size()).toLongLong();
    QVERIFY2(at > before.size() && at < document.lastIndexOf("-->"), qPrintable(joined.why));
    QCOMPARE(document.mid(at, 3), QByteArray("<r>"));
    const RangeComparison comparison = rangePlanComparison(path, ItemSelection::atDepth(2), 4, 2);
    QVERIFY2(comparison.disagreement.isEmpty(), qPrintable(comparison.disagreement));
    QVERIFY(comparison.cut);
    QVERIFY(comparison.route == PlanRoute::Fallback);
}

// A range whose last construct runs on past its limit, over bytes that are not UTF-8, which the
// next range checks: its positions there would be counted over them, so it declines them itself.
void PartsTest::rangesCountOnlyUtf8()
{
    const QByteArray document("<selowestCTa SYSTE\"x>\x1C<b>><b><M \"x>\x1C<b>><b><><b><c"
                              "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF>\"><a/>\0\0",
        66);
    const QString path = written(document);
    QVERIFY(!path.isEmpty());
    QString error;
    const ItemSelection selection
        = *ItemSelection::fromPath(QStringLiteral("//selowestCTa"), &error);
    const RangeComparison comparison = rangePlanComparison(path, selection, 21, 4);
    QVERIFY2(comparison.disagreement.isEmpty(), qPrintable(comparison.disagreement));
    QVERIFY(!comparison.cut);
    QCOMPARE(
        comparison.why, QStringLiteral("range 1 declined: bytes that are not UTF-8 without a NUL"));
}

// Pinned digests of fixed bytes, whole words and tails, at and off a word's bounds, with every
// kind of span: a plan made by one build (or on a machine of the other byte order) must be read
// by every other, so the digest may be made faster but never different.
void PartsTest::fingerprintsStayTheSame_data()
{
    // The declaration's, the DOCTYPE's and the part's spans, then the ancestors', begin and end.
    QTest::addColumn<QList<qint64>>("spans");
    QTest::addColumn<quint64>("fingerprint");
    QTest::newRow("nothing") << QList<qint64> { 0, 0, 0, 0, 0, 0 } << 0x0ea2f48c7ecce326ull;
    QTest::newRow("two whole words")
        << QList<qint64> { 0, 0, 0, 0, 0, 16 } << 0x70892be572f70388ull;
    QTest::newRow("a word and a tail")
        << QList<qint64> { 0, 0, 0, 0, 0, 13 } << 0x96c3cf742f56f12full;
    QTest::newRow("less than a word")
        << QList<qint64> { 0, 0, 0, 0, 0, 5 } << 0xf5c6104a71323c61ull;
    QTest::newRow("off a word's bounds")
        << QList<qint64> { 0, 0, 0, 0, 3, 32 } << 0x850bc2b05a71adddull;
    QTest::newRow("every span") << QList<qint64> { 0, 21, 22, 34, 59, 100, 35, 38, 38, 41 }
                                << 0x1025500b47618d17ull;
}

void PartsTest::fingerprintsStayTheSame()
{
    QFETCH(QList<qint64>, spans);
    QFETCH(quint64, fingerprint);
    const QByteArray document = "<?xml version=\"1.0\"?>\n<!DOCTYPE r>\n<r><g><b n=\"1\">\xC3\xA9t"
                                "\xC3\xA9</b><b n=\"2\">x &amp; y</b><b n=\"3\"/></g></r>\n";
    PartPlan plan;
    plan.declaration = { spans[0], spans[1] };
    plan.doctype = { spans[2], spans[3] };
    PlannedPart part;
    part.begin = spans[4];
    part.end = spans[5];
    for (qsizetype at = 6; at + 1 < spans.size(); at += 2)
        part.ancestors.push_back({ spans[at], spans[at + 1] });
    const std::string_view bytes(document.constData(), std::size_t(document.size()));
    QCOMPARE(
        QString::number(partFingerprint(bytes, plan, part), 16), QString::number(fingerprint, 16));
}

QTEST_GUILESS_MAIN(PartsTest)
#include "tst_parts.moc"
