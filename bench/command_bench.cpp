// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Compares tavren-convert with the work it cannot avoid, parse plus the JSON text it writes, on
// each XML file. Each figure is the fastest of a few runs, in processor time (user and system,
// which a busy machine inflates less than it does the time on the clock) and in wall time:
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
#include <ctime>
#include <limits>
#include <sys/resource.h>

namespace {

constexpr int runs = 7;
const char* const plainFlag = "--plain";

struct Seconds {
    double processor = std::numeric_limits<double>::max();
    double wall = std::numeric_limits<double>::max();
};

// Processor time of this process and of the children it has waited for.
double processorSeconds()
{
    timespec own {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
    rusage children {};
    getrusage(RUSAGE_CHILDREN, &children);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return double(own.tv_sec) + double(own.tv_nsec) / 1e9 + seconds(children.ru_utime)
        + seconds(children.ru_stime);
}

// Times one run of `work`, keeping the faster figures in `best`.
template <typename Work> void timeRun(Seconds& best, Work work)
{
    QElapsedTimer timer;
    timer.start();
    const double processorBefore = processorSeconds();
    work();
    best.processor = std::min(best.processor, processorSeconds() - processorBefore);
    best.wall = std::min(best.wall, double(timer.nsecsElapsed()) / 1e9);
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

// Runs `program` to its end with its output discarded; false when it fails.
bool runProcess(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], plainFlag) == 0) {
        // As the command does, the bytes go before parse begins.
        const QString text = QString::fromUtf8(readFile(QString::fromLocal8Bit(argv[2])));
        const QByteArray json = parseAndWrite(text);
        const auto size = std::size_t(json.size());
        return std::fwrite(json.constData(), 1, size, stdout) == size ? 0 : 1;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: command_bench TAVREN-CONVERT FILE.xml...\n");
        return 2;
    }
    const QString self = QString::fromLocal8Bit(argv[0]);
    const QString program = QString::fromLocal8Bit(argv[1]);
    std::printf("%-22s %6s  %-17s %-17s %-17s %-13s %-13s\n", "", "", "warm ms", "plain ms",
        "command ms", "command/warm", "command/plain");
    std::printf("%-22s %6s  %8s %8s %8s %8s %8s %8s %6s %6s %6s %6s\n", "input", "MB", "cpu",
        "wall", "cpu", "wall", "cpu", "wall", "cpu", "wall", "cpu", "wall");
    for (int i = 2; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const QByteArray bytes = readFile(path);
        const QString text = QString::fromUtf8(bytes);
        const bool converts = !parseAndWrite(text).isEmpty(); // also the first, cold run
        Seconds warm;
        Seconds plain;
        Seconds command;
        bool ran = converts;
        // Taken in turns, so that a busy moment on the machine does not fall on one alone.
        for (int run = 0; run < runs; ++run) {
            timeRun(warm, [&] { parseAndWrite(text); });
            timeRun(plain, [&] { ran &= runProcess(self, { QLatin1String(plainFlag), path }); });
            timeRun(command, [&] { ran &= runProcess(program, { path }); });
        }
        if (!ran) {
            std::fprintf(stderr, "command_bench: %s does not convert\n", argv[i]);
            return 1;
        }
        std::printf("%-22s %6.1f  %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %6.2f %6.2f %6.2f %6.2f\n",
            qPrintable(QFileInfo(path).fileName()), bytes.size() / 1e6, warm.processor * 1e3,
            warm.wall * 1e3, plain.processor * 1e3, plain.wall * 1e3, command.processor * 1e3,
            command.wall * 1e3, command.processor / warm.processor, command.wall / warm.wall,
            command.processor / plain.processor, command.wall / plain.wall);
    }
    return 0;
}
