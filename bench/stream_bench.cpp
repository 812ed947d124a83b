// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Helpers for measuring tavren-convert --item-depth (scripts/bench runs them):
//   stream_bench generate BYTES   writes a document of about BYTES bytes to standard output:
//                                 one root holding records of about 500 bytes, and every
//                                 2,000th record one of about 0.9 MB
//   stream_bench map BYTES        writes a map dump of about BYTES bytes to standard output,
//                                 shaped like OpenStreetMap's: many tiny items, nodes with
//                                 coordinates (every 50th with tags) and after each nine a
//                                 way of node references and tags; the same bytes for the
//                                 same BYTES
//   stream_bench read FILE        Qt's reader alone over FILE: a QXmlStreamReader on a QFile
//                                 reading every token and nothing else; prints the tokens
#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int bigRecordEvery = 2000;
constexpr int bigRecordValues = 32000; // about 0.9 MB

QByteArray record(long long n)
{
    const QByteArray id = QByteArray::number(n);
    QByteArray text = "  <record id=\"" + id + "\" kind=\"sample\">\n    <name>Record " + id
        + "</name>\n    <note>Some text with &amp; an entity, "
          "caf\xC3\xA9 and \xE2\x82\xAC, repeated to give the record a usual size.</note>\n"
          "    <tags><tag>alpha</tag><tag>beta</tag><tag>gamma</tag></tags>\n"
          "    <values>";
    const int values = n % bigRecordEvery == 0 ? bigRecordValues : 8;
    for (int i = 0; i < values; ++i)
        text += "<v n=\"" + QByteArray::number(i) + "\">" + QByteArray::number(n * 31 + i)
            + " units</v>";
    text += "</values>\n    <![CDATA[raw <data> ]]>\n  </record>\n";
    return text;
}

// Writes what `out` holds to standard output and empties it; false when it cannot be written.
bool writeOut(QByteArray& out, long long& written)
{
    if (std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout) != std::size_t(out.size()))
        return false;
    written += out.size();
    out.clear();
    return true;
}

// What the generators gather before they write.
constexpr qsizetype writeSize = 1 << 20;

int generate(long long bytes)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<records>\n";
    long long written = 0;
    for (long long n = 1; written < bytes; ++n) {
        out += record(n);
        if (out.size() >= writeSize && !writeOut(out, written))
            return 1;
    }
    out += "</records>\n";
    return writeOut(out, written) ? 0 : 1;
}

// A linear congruential generator, so that a map is the same on every run and machine.
class Numbers {
public:
    unsigned next(unsigned below)
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return unsigned((state >> 33) % below);
    }

private:
    unsigned long long state = 20260101;
};

constexpr int mapNodesPerWay = 9;
constexpr int mapTaggedNodeEvery = 50;
const char* const mapTags[][2] = { { "highway", "residential" },
    { "name",
        "Rue de l&apos;\xC3\x89"
        "glise" },
    { "building", "yes" }, { "surface", "asphalt" }, { "oneway", "yes" }, { "maxspeed", "30" },
    { "amenity", "bench" }, { "source", "survey" } };
constexpr unsigned mapTagCount = sizeof mapTags / sizeof mapTags[0];

QByteArray coordinate(Numbers& numbers, unsigned degrees)
{
    const unsigned fraction = numbers.next(10000000);
    QByteArray text = QByteArray::number(numbers.next(degrees)) + '.';
    text += QByteArray::number(fraction).rightJustified(7, '0');
    return numbers.next(2) ? text : '-' + text;
}

void appendTags(QByteArray& out, Numbers& numbers, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        const auto& tag = mapTags[numbers.next(mapTagCount)];
        out += QByteArray("    <tag k=\"") + tag[0] + "\" v=\"" + tag[1] + "\"/>\n";
    }
}

// Nodes and ways interleave a way after each few nodes, so that any prefix of the dump, cut
// by size, has both.
int generateMap(long long bytes)
{
    Numbers numbers;
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<osm version=\"0.6\" generator=\"stream_bench\">\n"
                     "  <bounds minlat=\"-90\" minlon=\"-180\" maxlat=\"90\" maxlon=\"180\"/>\n";
    long long written = 0;
    long long nodes = 0;
    long long ways = 0;
    while (written + out.size() < bytes) {
        for (int i = 0; i < mapNodesPerWay; ++i) {
            const QByteArray id = QByteArray::number(++nodes);
            out += "  <node id=\"" + id + "\" lat=\"" + coordinate(numbers, 90) + "\" lon=\""
                + coordinate(numbers, 180) + '"';
            if (nodes % mapTaggedNodeEvery == 0) {
                out += ">\n";
                appendTags(out, numbers, 1 + numbers.next(3));
                out += "  </node>\n";
            } else {
                out += "/>\n";
            }
        }
        out += "  <way id=\"" + QByteArray::number(++ways) + "\">\n";
        const unsigned refs = 2 + numbers.next(8);
        for (unsigned i = 0; i < refs; ++i)
            out += "    <nd ref=\"" + QByteArray::number(1 + numbers.next(unsigned(nodes)))
                + "\"/>\n";
        appendTags(out, numbers, 1 + numbers.next(3));
        out += "  </way>\n";
        if (out.size() >= writeSize && !writeOut(out, written))
            return 1;
    }
    out += "</osm>\n";
    return writeOut(out, written) ? 0 : 1;
}

int read(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    QXmlStreamReader reader(&file);
    long long tokens = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        ++tokens;
    }
    std::printf("%lld tokens\n", tokens);
    return reader.hasError() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "generate") == 0)
        return generate(std::atoll(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "map") == 0)
        return generateMap(std::atoll(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "read") == 0)
        return read(argv[2]);
    std::fprintf(stderr,
        "usage: stream_bench generate BYTES | stream_bench map BYTES | stream_bench read FILE\n");
    return 2;
}
