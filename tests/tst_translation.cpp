// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "json_writer.h"
#include "name_sets.h"
#include "qt_json_writer.h"
#include "sip_hash.h"
#include "translation.h"

#include <QtTest/QtTest>
#include <rapidxml/rapidxml.hpp>

#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray translate(QByteArray xml)
{
    return QByteArray::fromStdString(tavren::translateDocument(xml.data()));
}

QByteArray translateWithin(QByteArray xml, std::size_t jsonSizeLimit)
{
    return QByteArray::fromStdString(tavren::translateDocument(xml.data(), jsonSizeLimit));
}

// The fold as plainly stated: find the member by a scan, take its value, remove it so that
// the last member moves into its place, and append the name with the array at the end.
// Children are elements <name>index</name>.
QByteArray foldByScanning(const std::vector<std::string>& names)
{
    std::vector<std::pair<std::string, std::vector<int>>> members;
    std::vector<std::pair<std::string, int>> counts;
    for (int i = 0; i < int(names.size()); ++i) {
        auto count = std::find_if(counts.begin(), counts.end(),
            [&](const auto& entry) { return entry.first == names[i]; });
        if (count == counts.end()) {
            counts.emplace_back(names[i], 1);
            members.push_back({ names[i], { i } });
            continue;
        }
        ++count->second;
        auto member = std::find_if(members.begin(), members.end(),
            [&](const auto& entry) { return entry.first == names[i]; });
        std::vector<int> values = std::move(member->second);
        values.push_back(i);
        if (member != members.end() - 1)
            *member = std::move(members.back());
        members.pop_back();
        members.push_back({ names[i], std::move(values) });
    }

    QByteArray json = "{\"r\":{";
    for (std::size_t m = 0; m < members.size(); ++m) {
        if (m)
            json += ',';
        json += '"' + QByteArray::fromStdString(members[m].first) + "\":";
        const auto& values = members[m].second;
        if (values.size() > 1)
            json += '[';
        for (std::size_t v = 0; v < values.size(); ++v)
            json += (v ? ",\"" : "\"") + QByteArray::number(values[v]) + '"';
        if (values.size() > 1)
            json += ']';
    }
    return json + "}}";
}

QByteArray elementsNamed(const std::vector<std::string>& names)
{
    QByteArray xml = "<r>";
    for (int i = 0; i < int(names.size()); ++i) {
        const QByteArray name = QByteArray::fromStdString(names[i]);
        xml += '<' + name + '>' + QByteArray::number(i) + "</" + name + '>';
    }
    return xml + "</r>";
}

// The stages of the translation whose rapidjson buffers grow with the text.
enum class GrowingStage { Translating, WritingAsQt };

// A text whose one string takes this much makes its stage allocate about as much at once.
constexpr std::size_t largeStringSize = 64 * 1024 * 1024;
// The address space a child may add to what it holds when it starts: a small part of that.
constexpr rlim_t childRoom = 16 * 1024 * 1024;

// Exit statuses of the child.
constexpr int returned = 0;
constexpr int threwBadAlloc = 3;
constexpr int threwOther = 4;
constexpr int notLimited = 5;

// Runs the stage on `text` in a child process whose address space cannot grow by more than
// childRoom, and gives how the child ended: its exit status, or minus the signal that ended it.
int runWithLittleRoom(GrowingStage stage, std::string& text)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        long pages = 0;
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (!statm || std::fscanf(statm, "%ld", &pages) != 1)
            _exit(notLimited);
        std::fclose(statm);
        const rlim_t size = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
        const rlimit limit { size + childRoom, size + childRoom };
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(notLimited);
        try {
            std::string out;
            if (stage == GrowingStage::Translating)
                tavren::translateDocument(text.data());
            else
                tavren::writeQtJsonDocument(text, tavren::JsonLayout::Compact, out);
            _exit(returned);
        } catch (const std::bad_alloc&) {
            _exit(threwBadAlloc);
        } catch (...) {
            _exit(threwOther);
        }
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

} // namespace

class TranslationTest : public QObject {
    Q_OBJECT

private slots:
    void jsonText_data();
    void jsonText();
    void parserErrors_data();
    void parserErrors();
    void foldKeepsMemberOrder_data();
    void foldKeepsMemberOrder();
    void wideElementsTakeLinearTime();
    void collidingNamesTakeLinearTime();
    void sipHashKnownAnswer();
    void sizeLimit_data();
    void sizeLimit();
    void stringsPastTheLimitAreNotRead_data();
    void stringsPastTheLimitAreNotRead();
    void stringsAreEscapedAsRapidjsonEscapes_data();
    void stringsAreEscapedAsRapidjsonEscapes();
    void memoryRunningOutThrows_data();
    void memoryRunningOutThrows();
};

void TranslationTest::jsonText_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QByteArray>("json");

    // Elements, attributes and character data
    QTest::newRow("empty element") << QByteArray("<a/>") << QByteArray(R"({"a":null})");
    QTest::newRow("start and end tag") << QByteArray("<a></a>") << QByteArray(R"({"a":null})");
    QTest::newRow("whitespace only is no text")
        << QByteArray("<a> </a>") << QByteArray(R"({"a":null})");
    QTest::newRow("lone text") << QByteArray("<a>hi</a>") << QByteArray(R"({"a":"hi"})");
    QTest::newRow("text keeps its spaces")
        << QByteArray("<a> hi </a>") << QByteArray(R"({"a":" hi "})");
    QTest::newRow("lone cdata is an object")
        << QByteArray("<a><![CDATA[hi]]></a>") << QByteArray(R"({"a":{"#text":"hi"}})");
    QTest::newRow("empty cdata") << QByteArray("<a><![CDATA[]]></a>")
                                 << QByteArray(R"({"a":{"#text":""}})");
    QTest::newRow("attribute") << QByteArray(R"(<a id="7"/>)")
                               << QByteArray(R"({"a":{"@id":"7"}})");
    QTest::newRow("empty attribute")
        << QByteArray(R"(<a id=""/>)") << QByteArray(R"({"a":{"@id":""}})");
    QTest::newRow("text before attributes") << QByteArray(
        R"(<a id="7" k="x">hi</a>)") << QByteArray(R"({"a":{"#text":"hi","@id":"7","@k":"x"}})");
    QTest::newRow("attributes before cdata") << QByteArray(R"(<a id="7"><![CDATA[hi]]></a>)")
                                             << QByteArray(R"({"a":{"@id":"7","#text":"hi"}})");
    QTest::newRow("attributes before children")
        << QByteArray(R"(<a k="v"><b/></a>)") << QByteArray(R"({"a":{"@k":"v","b":null}})");
    QTest::newRow("one child") << QByteArray("<a><b>1</b></a>") << QByteArray(R"({"a":{"b":"1"}})");
    QTest::newRow("repeated child")
        << QByteArray("<a><b>1</b><b>2</b></a>") << QByteArray(R"({"a":{"b":["1","2"]}})");
    QTest::newRow("repeated empty child")
        << QByteArray("<a><b/><b/></a>") << QByteArray(R"({"a":{"b":[null,null]}})");
    QTest::newRow("fold moves the name to the end")
        << QByteArray("<r><a>1</a><b>2</b><a>3</a><d>4</d><a>5</a></r>")
        << QByteArray(R"({"r":{"b":"2","d":"4","a":["1","3","5"]}})");
    QTest::newRow("attribute and repeated child") << QByteArray(
        R"(<a n="1"><i>x</i><i>y</i></a>)") << QByteArray(R"({"a":{"@n":"1","i":["x","y"]}})");
    QTest::newRow("mixed content") << QByteArray("<p>Hello <b>world</b>!</p>")
                                   << QByteArray(R"({"p":{"b":"world","#text":["Hello ","!"]}})");
    QTest::newRow("text then child")
        << QByteArray("<a>x<b/></a>") << QByteArray(R"({"a":{"#text":"x","b":null}})");
    QTest::newRow("text and cdata fold together")
        << QByteArray("<a>x<![CDATA[y]]></a>") << QByteArray(R"({"a":{"#text":["x","y"]}})");
    QTest::newRow("comment cuts text")
        << QByteArray("<a>x<!--n-->y</a>") << QByteArray(R"({"a":{"#text":["x","y"]}})");
    QTest::newRow("comment leaves lone text")
        << QByteArray("<a>x<!--n--></a>") << QByteArray(R"({"a":"x"})");
    QTest::newRow("names count per element")
        << QByteArray("<a><b><d>1</d></b><b><d>2</d><d>3</d></b></a>")
        << QByteArray(R"({"a":{"b":[{"d":"1"},{"d":["2","3"]}]}})");
    QTest::newRow("same name one level down")
        << QByteArray("<a><b><b>1</b></b></a>") << QByteArray(R"({"a":{"b":{"b":"1"}}})");
    QTest::newRow("indentation is no text")
        << QByteArray("<a>\n  <b>1</b>\n</a>") << QByteArray(R"({"a":{"b":"1"}})");

    // What the parser makes of the text
    QTest::newRow("xml declaration")
        << QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?><a>x</a>)")
        << QByteArray(R"({"a":"x"})");
    QTest::newRow("comments and instructions")
        << QByteArray("<!-- head --><?app go?><a>x</a><!-- tail -->") << QByteArray(R"({"a":"x"})");
    QTest::newRow("doctype") << QByteArray("<!DOCTYPE a [<!ELEMENT a (#PCDATA)>]><a>x</a>")
                             << QByteArray(R"({"a":"x"})");
    QTest::newRow("declared entity stays")
        << QByteArray(R"(<!DOCTYPE a [<!ENTITY e "v">]><a>&e;</a>)")
        << QByteArray(R"({"a":"&e;"})");
    QTest::newRow("predefined entities")
        << QByteArray("<a>&lt;&gt;&amp;&quot;&apos;</a>") << QByteArray(R"({"a":"<>&\"'"})");
    QTest::newRow("character references") << QByteArray("<a>&#65;&#x42;&#233;&#x20AC;</a>")
                                          << QByteArray("{\"a\":\"AB\xC3\xA9\xE2\x82\xAC\"}");
    QTest::newRow("line ends and tabs")
        << QByteArray("<a>1\r\n\t2</a>") << QByteArray(R"({"a":"1\r\n\t2"})");
    QTest::newRow("attribute value as written") << QByteArray("<a b=\"x\ty\" c=\"&lt;&#65;\"/>")
                                                << QByteArray(R"({"a":{"@b":"x\ty","@c":"<A"}})");
    QTest::newRow("apostrophe quotes")
        << QByteArray(R"(<a b='say "hi"'/>)") << QByteArray(R"({"a":{"@b":"say \"hi\""}})");
    QTest::newRow("backslash escaped, slash not")
        << QByteArray(R"(<a>C:\tmp/x</a>)") << QByteArray(R"({"a":"C:\\tmp/x"})");
    QTest::newRow("cdata as written") << QByteArray("<a><![CDATA[<b>&amp;</b>]]></a>")
                                      << QByteArray(R"({"a":{"#text":"<b>&amp;</b>"}})");
    QTest::newRow("byte order mark")
        << QByteArray("\xEF\xBB\xBF<a>x</a>") << QByteArray(R"({"a":"x"})");
    // Qt's JSON reader drops a raw U+FEFF that begins a string, so that one alone is escaped.
    QTest::newRow("U+FEFF escaped where a text begins") << QByteArray(
        "<a>\xEF\xBB\xBFx\\\xEF\xBB\xBF</a>") << QByteArray("{\"a\":\"\\uFEFFx\\\\\xEF\xBB\xBF\"}");
    QTest::newRow("U+FEFF escaped where a value or name begins")
        << QByteArray("<\xEF\xBB\xBFr "
                      "\xEF\xBB\xBF=\"\xEF\xBB\xBF\"><\xEF\xBB\xBF\x01/>x<!--c-->\xEF\xBB\xBF</"
                      "\xEF\xBB\xBFr>")
        << QByteArray("{\"\\uFEFFr\":{\"@\xEF\xBB\xBF\":\"\\uFEFF\",\"\\uFEFF\\u0001\":null,"
                      "\"#text\":[\"x\",\"\\uFEFF\"]}}");
    QTest::newRow("U+FEFF escaped where a member with one text begins")
        << QByteArray("<r><\xEF\xBB\xBF"
                      "b>x</\xEF\xBB\xBF"
                      "b><c k=\"v\">\xEF\xBB\xBFy</c></r>")
        << QByteArray("{\"r\":{\"\\uFEFFb\":\"x\",\"c\":{\"#text\":\"\\uFEFFy\",\"@k\":\"v\"}}}");
    QTest::newRow("delete and high bytes unescaped") << QByteArray(
        "<a>\x7F\xF0\x9F\x98\x80</a>") << QByteArray("{\"a\":\"\x7F\xF0\x9F\x98\x80\"}");

    // Text that is not well-formed still translates
    QTest::newRow("empty text") << QByteArray("") << QByteArray("{}");
    QTest::newRow("whitespace and comments only")
        << QByteArray(" <!-- x -->\n") << QByteArray("{}");
    QTest::newRow("two roots") << QByteArray("<a/><b>1</b>") << QByteArray(R"({"a":null,"b":"1"})");
    QTest::newRow("top level names are not merged")
        << QByteArray("<a>1</a><a>2</a>") << QByteArray(R"({"a":"1","a":"2"})");
    QTest::newRow("top level cdata")
        << QByteArray("<![CDATA[x]]><a/>") << QByteArray(R"({"":"x","a":null})");
    QTest::newRow("end tags are not matched")
        << QByteArray("<a></b>") << QByteArray(R"({"a":null})");
    QTest::newRow("zero byte ends the text")
        << QByteArray("<a/>\0junk", 9) << QByteArray(R"({"a":null})");
    QTest::newRow("control bytes")
        << QByteArray("<a>\x01\x1F</a>") << QByteArray(R"({"a":"\u0001\u001F"})");
    QTest::newRow("other control escapes")
        << QByteArray("<a>\x08\x0C</a>") << QByteArray(R"({"a":"\b\f"})");
    // "@" and the name make the key; names past a short buffer's length take another path.
    for (const int length : { 127, 128, 300 }) {
        const QByteArray name(length, 'n');
        QTest::addRow("attribute name of %d bytes beside text", length)
            << "<a " + name + "=\"v\">t</a>"
            << R"({"a":{"#text":"t","@)" + name + R"(":"v"}})";
        QTest::addRow("attribute name of %d bytes beside a child", length)
            << "<a " + name + "=\"v\"><b/></a>"
            << R"({"a":{"@)" + name + R"(":"v","b":null}})";
    }
}

void TranslationTest::jsonText()
{
    QFETCH(QByteArray, xml);
    QFETCH(QByteArray, json);
    QCOMPARE(translate(xml), json);
}

void TranslationTest::parserErrors_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("message");

    QTest::newRow("'>' in system identifier")
        << QByteArray(R"(<!DOCTYPE a SYSTEM "x>y"><a/>)") << "expected <";
    QTest::newRow("']' in entity value")
        << QByteArray(R"(<!DOCTYPE a [<!ENTITY e "]">]><a/>)") << "expected <";
    QTest::newRow("'[' in entity value")
        << QByteArray(R"(<!DOCTYPE a [<!ENTITY e "[">]><a/>)") << "unexpected end of data";
    QTest::newRow("text before root") << QByteArray("x<a/>") << "expected <";
    QTest::newRow("unclosed element") << QByteArray("<a>x") << "unexpected end of data";
    QTest::newRow("unclosed comment") << QByteArray("<a><!-- x") << "unexpected end of data";
    QTest::newRow("space before name") << QByteArray("< a/>") << "expected element name";
    QTest::newRow("attribute without value") << QByteArray("<a b/>") << "expected =";
    QTest::newRow("unquoted value") << QByteArray("<a b=1/>") << "expected ' or \"";
    QTest::newRow("unfinished start tag") << QByteArray(R"(<a x="1")") << "expected >";
    QTest::newRow("attribute in end tag") << QByteArray("<a></a x>") << "expected >";
    QTest::newRow("unterminated reference") << QByteArray("<a>&#65</a>") << "expected ;";
    QTest::newRow("code point too large")
        << QByteArray("<a>&#x110000;</a>") << "invalid numeric character entity";
}

void TranslationTest::parserErrors()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, message);
    try {
        translate(xml);
        QFAIL("no parse error");
    } catch (const rapidxml::parse_error& error) {
        QCOMPARE(QString::fromLatin1(error.what()), message);
    }
}

void TranslationTest::foldKeepsMemberOrder_data()
{
    QTest::addColumn<std::vector<std::string>>("names");

    QTest::newRow("one name interleaved with others")
        << std::vector<std::string> { "a", "b", "a", "d", "a", "e", "f", "a", "b", "g", "e", "a" };

    // Enough names that the table hashes them, with folds that move members of every kind:
    // folded ones, single ones and the name being folded itself.
    std::vector<std::string> many;
    unsigned state = 12345;
    for (int i = 0; i < 3000; ++i) {
        state = state * 1103515245u + 12345u;
        const unsigned pick = (state >> 8) % 100;
        many.push_back(pick < 40 ? "r" + std::to_string(pick % 7) : "n" + std::to_string(i));
    }
    QTest::newRow("many names, some repeated") << many;

    // Names that an unkeyed FNV-1a table would put in one chain, found again and folded.
    const std::vector<std::string> colliding = names::fnvCollidingNames(1500);
    std::vector<std::string> collidingRepeated;
    for (std::size_t i = 0; i < 3000; ++i)
        collidingRepeated.push_back(colliding[(i * 7) % colliding.size()]);
    QTest::newRow("names sharing one FNV-1a hash, repeated") << collidingRepeated;
}

void TranslationTest::foldKeepsMemberOrder()
{
    QFETCH(std::vector<std::string>, names);
    QCOMPARE(translate(elementsNamed(names)), foldByScanning(names));
}

void TranslationTest::wideElementsTakeLinearTime()
{
    // One repeated name between many distinct ones: a fold that searched the object would
    // take minutes here.
    std::vector<std::string> names;
    for (int i = 0; i < 200000; ++i)
        names.push_back(i % 2 ? "b" + std::to_string(i) : "a");
    const QByteArray xml = elementsNamed(names);

    QElapsedTimer timer;
    timer.start();
    const QByteArray json = translate(xml);
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed()) + " ms"));
    QVERIFY(json.endsWith(R"("199996","199998"],"b199999":"199999"}})"));
}

void TranslationTest::collidingNamesTakeLinearTime()
{
    // Every name shares one 32-bit FNV-1a hash: a table keyed by that hash alone would probe past
    // every name before it on each lookup, about a minute for these.
    const std::vector<std::string> colliding = names::fnvCollidingNames(names::collidingCount);
    QByteArray expected = "{\"r\":{";
    for (const std::string& name : colliding)
        expected += '"' + QByteArray::fromStdString(name) + "\":null,";
    expected.back() = '}';
    expected += '}';
    const QByteArray xml = QByteArray::fromStdString(names::childrenNamed(colliding));

    QElapsedTimer timer;
    timer.start();
    const QByteArray json = translate(xml);
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed()) + " ms"));
    QCOMPARE(json, expected);
}

void TranslationTest::sipHashKnownAnswer()
{
    // SipHash-2-4 of bytes 0 to 14 under the key of bytes 0 to 15, from the authors' paper;
    // the tables use the same code with fewer rounds.
    const tavren::SipKey key { 0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull };
    const char message[] = "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e";
    const std::uint64_t hash = tavren::sipHash<2, 4>(key, message, 15);
    QCOMPARE(hash, 0xa129ca6149be45e5ull);
}

void TranslationTest::sizeLimit_data()
{
    QTest::addColumn<QByteArray>("xml");

    QTest::newRow("text") << QByteArray("<a>hello</a>");
    // Escapes make the text longer than the bytes it comes from.
    QTest::newRow("quotes, backslashes and line ends") << QByteArray("<a>\"x\\y\r\n\t\"</a>");
    QTest::newRow("control bytes") << QByteArray("<a>\x01\x1F\x02</a>");
    QTest::newRow("text that begins with U+FEFF") << QByteArray("<a>\xEF\xBB\xBF\"x</a>");
    QTest::newRow("attribute name and value") << QByteArray(R"(<a key="va&quot;lue"/>)");
    QTest::newRow("long attribute name") << "<a " + QByteArray(300, 'n') + "=\"v\"><b/></a>";
    QTest::newRow("long element name") << "<a><" + QByteArray(300, 'n') + "/></a>";
    // Only the writer's own tokens, no string after the first key.
    QTest::newRow("a list of nulls") << "<a>" + QByteArray("<b/>").repeated(60) + "</a>";
    QTest::newRow("nested maps") << QByteArray("<a>").repeated(40)
            + QByteArray("</a>").repeated(40);
    QTest::newRow("mixed content")
        << QByteArray(R"(<p n="1">Hello <b>"world"</b>!<![CDATA[x]]><b/><i k=""/></p>)");
}

void TranslationTest::sizeLimit()
{
    // Under any limit the text converts whole exactly when it fits, and is refused otherwise.
    QFETCH(QByteArray, xml);
    const QByteArray json = translate(xml);
    for (std::size_t limit = 0; limit <= std::size_t(json.size()) + 2; ++limit) {
        const QByteArray expected = limit >= std::size_t(json.size()) ? json : QByteArray();
        QCOMPARE(translateWithin(xml, limit), expected);
    }
}

void TranslationTest::stringsPastTheLimitAreNotRead_data()
{
    QTest::addColumn<std::size_t>("size");

    QTest::newRow("past the limit by its quotes") << tavren::maxJsonTextSize - 1;
    QTest::newRow("4 GiB and one byte, 1 byte in 32 bits") << (std::size_t(1) << 32) + 1;
    QTest::newRow("8 GiB and two bytes") << (std::size_t(2) << 32) + 2;
}

void TranslationTest::stringsPastTheLimitAreNotRead()
{
    // A string whose size alone passes the limit is refused before a byte of it is read or
    // written, so the size may be far beyond the bytes that lie there: nothing is cut to
    // 32 bits, and nothing has to be allocated.
    QFETCH(std::size_t, size);
    const char bytes[] = "x";
    tavren::JsonBuffer buffer;
    tavren::JsonWriter writer(buffer, tavren::maxJsonTextSize);
    writer.StartArray();
    QVERIFY_THROWS_EXCEPTION(tavren::JsonTextTooLong, writer.String(bytes, size));
    QVERIFY_THROWS_EXCEPTION(tavren::JsonTextTooLong, writer.Key(bytes, size));
    QVERIFY_THROWS_EXCEPTION(tavren::JsonTextTooLong, writer.expectString(size));
    QCOMPARE(QByteArray(buffer.GetString(), qsizetype(buffer.GetSize())), QByteArray("["));
}

void TranslationTest::stringsAreEscapedAsRapidjsonEscapes_data()
{
    QTest::addColumn<char>("special");

    QTest::newRow("quotation mark") << '"';
    QTest::newRow("backslash") << '\\';
    QTest::newRow("line feed, a short escape") << '\n';
    QTest::newRow("other control, escaped as \\u00XX") << '\x1F';
    QTest::newRow("no escape: DEL") << '\x7F';
}

void TranslationTest::stringsAreEscapedAsRapidjsonEscapes()
{
    // The writer copies runs without escapes by pieces of 16, 8 and 4 bytes: every length up to
    // past two pieces, with the byte at every place and twice, against rapidjson's own writer.
    // What follows each string in memory needs escapes, so a piece read past its end shows.
    QFETCH(char, special);
    constexpr std::size_t longest = 40;
    for (std::size_t size = 0; size <= longest; ++size) {
        for (std::size_t place = 0; place <= size; ++place) {
            std::string text(size, 'a');
            for (std::size_t i = 0; i < size; i += 3)
                text[i] = '\xC3'; // bytes past ASCII go as they are
            if (place < size)
                text[place] = special;
            if (size > 0)
                text[size - 1] = place % 2 ? special : text[size - 1];
            const std::string stored = text + std::string(longest, '"');

            tavren::JsonBuffer written;
            tavren::JsonWriter writer(written, tavren::maxJsonTextSize);
            writer.StartArray();
            writer.String(stored.data(), size);
            writer.Key(stored.data(), size);
            writer.EndArray();

            rapidjson::StringBuffer expected;
            rapidjson::Writer<rapidjson::StringBuffer> reference(expected);
            reference.StartArray();
            reference.String(text.data(), rapidjson::SizeType(size));
            reference.String(text.data(), rapidjson::SizeType(size));
            reference.EndArray();

            QCOMPARE(QByteArray(written.GetString(), qsizetype(written.GetSize())),
                QByteArray(expected.GetString(), qsizetype(expected.GetSize())));
        }
    }
}

void TranslationTest::memoryRunningOutThrows_data()
{
    QTest::addColumn<GrowingStage>("stage");
    QTest::addColumn<std::string>("text");

    const std::string large(largeStringSize, 'x');
    QTest::newRow("the JSON text's buffer") << GrowingStage::Translating << "<a>" + large + "</a>";
    QTest::newRow("the reader's stack, writing as Qt does")
        << GrowingStage::WritingAsQt << R"({"a":")" + large + R"("})";
}

// rapidjson's own allocator gives a null pointer when memory runs out, which rapidjson then
// writes through; the translation's throws std::bad_alloc, which reaches the caller.
void TranslationTest::memoryRunningOutThrows()
{
#ifdef TAVREN_SANITIZED
    QSKIP("the sanitizers' shadow memory does not fit under an address space limit");
#endif
    QFETCH(GrowingStage, stage);
    QFETCH(std::string, text);
    QCOMPARE(runWithLittleRoom(stage, text), threwBadAlloc);
}

QTEST_APPLESS_MAIN(TranslationTest)
#include "tst_translation.moc"
