// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Helpers for measuring tavren-convert --item-depth (scripts/bench runs them):
//   stream_bench generate BYTES   writes a document of about BYTES bytes to standard output:
//                                 one root holding records of about 500 bytes, and every
//                                 2,000th record one of about 0.9 MB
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

int generate(long long bytes)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<records>\n";
    long long written = 0;
    for (long long n = 1; written < bytes; ++n) {
        out += record(n);
        if (out.size() >= 1 << 20) {
            if (std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout)
                != std::size_t(out.size()))
                return 1;
            written += out.size();
            out.clear();
        }
    }
    out += "</records>\n";
    return std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout)
            == std::size_t(out.size())
        ? 0
        : 1;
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
    if (argc == 3 && std::strcmp(argv[1], "read") == 0)
        return read(argv[2]);
    std::fprintf(stderr, "usage: stream_bench generate BYTES | stream_bench read FILE\n");
    return 2;
}
