// Compares tavren-convert with the work it cannot avoid, parse plus the JSON text it writes, on
// each XML file; each figure is the fastest of a few runs:
//   warm     in this process, after a first run has grown the heap and loaded what Qt loads;
//   plain    a fresh process of this program that reads the file as UTF-8, parses it and
//            writes the JSON, and nothing else: it pays the same start and page faults;
//   command  tavren-convert FILE, output to /dev/null.
//
//   build/bench/command_bench build/tools/tavren-convert/tavren-convert FILE.xml ...

#include "tavren.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

constexpr int runs = 5;
const char* const plainFlag = "--plain";

template <typename Work> double fastestSeconds(Work work)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

QByteArray parseAndWrite(const QString& text)
{
    return QJsonDocument::fromVariant(Tavren().parse(text)).toJson();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "command_bench: cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    return file.readAll();
}

// The fastest run of `program` on `path`, or -1 when it fails.
double processSeconds(const QString& program, const QStringList& arguments)
{
    bool failed = false;
    const double seconds = fastestSeconds([&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        failed |= !process.waitForFinished(-1) || process.exitCode() != 0;
    });
    return failed ? -1 : seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], plainFlag) == 0) {
        const QByteArray json
            = parseAndWrite(QString::fromUtf8(readFile(QString::fromLocal8Bit(argv[2]))));
        return std::fwrite(json.constData(), 1, std::size_t(json.size()), stdout)
                == std::size_t(json.size())
            ? 0
            : 1;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: command_bench TAVREN-CONVERT FILE.xml...\n");
        return 2;
    }
    const QString self = QString::fromLocal8Bit(argv[0]);
    const QString command = QString::fromLocal8Bit(argv[1]);
    std::printf("%-22s %7s %9s %9s %9s %12s %12s\n", "input", "MB", "warm ms", "plain ms",
        "command ms", "command/warm", "command/plain");
    for (int i = 2; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const QByteArray bytes = readFile(path);
        const QString text = QString::fromUtf8(bytes);
        const bool converts = !parseAndWrite(text).isEmpty(); // also the first, cold run
        const double warm = fastestSeconds([&] { parseAndWrite(text); });
        const double plain = processSeconds(self, { QLatin1String(plainFlag), path });
        const double wholeCommand = processSeconds(command, { path });
        if (!converts || plain < 0 || wholeCommand < 0) {
            std::fprintf(stderr, "command_bench: %s does not convert\n", argv[i]);
            return 1;
        }
        std::printf("%-22s %7.1f %9.1f %9.1f %9.1f %12.3f %12.3f\n",
            qPrintable(QFileInfo(path).fileName()), bytes.size() / 1e6, warm * 1e3, plain * 1e3,
            wholeCommand * 1e3, wholeCommand / warm, wholeCommand / plain);
    }
    return 0;
}
