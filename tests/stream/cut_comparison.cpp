// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "cut_comparison.h"

#include "captured_lines.h"
#include "items/mapped_text.h"
#include "items/markup_scanner.h"
#include "parts/part_plan.h"
#include "parts/part_run.h"
#include "run/item_run.h"
#include "run/whole_run.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringEncoder>
#include <QtCore/QXmlStreamReader>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdio_ext.h>
#include <thread>
#include <unistd.h>

namespace {

// The threads of the cut reading; more than the work needs at first, as by default.
constexpr int cutThreads = 4;
// What a producer writes to a pipe at once, so that more than a read waits at times.
constexpr qint64 pipeWrites = 64 * 1024;
// Enough that a part begins and ends inside the document, and one holds its middle.
constexpr int partsOfAPlan = 3;
constexpr char partsRouteName[] = "the parts of a plan";

using Run = CapturedRun;

// Runs `stream` with the file at `path` on standard input through a pipe, written `writeSize`
// bytes at a time, as a producer writes it.
Run withPipedInput(
    const QString& path, qint64 writeSize, const std::function<StreamOutcome(LineOutput&)>& stream)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray bytes = file.readAll();
    // The reading may stop before the end; the writer then meets a pipe with no reader.
    std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    if (pipe(ends) != 0)
        std::abort();
    const int savedInput = dup(STDIN_FILENO);
    if (savedInput < 0 || dup2(ends[0], STDIN_FILENO) < 0)
        std::abort();
    close(ends[0]);
    // What standard input's buffer held of an earlier pipe is not this one's.
    __fpurge(stdin);
    clearerr(stdin);
    std::thread writer([&] {
        for (qint64 at = 0; at < bytes.size();) {
            const ssize_t written = write(
                ends[1], bytes.constData() + at, std::size_t(qMin(writeSize, bytes.size() - at)));
            if (written <= 0)
                break;
            at += written;
        }
        close(ends[1]);
    });
    Run run = withCapturedLines(stream);
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
    writer.join();
    __fpurge(stdin);
    clearerr(stdin);
    return run;
}

// The parts of a plan of the file for `selection`, read one after another as --part reads each,
// up to the first that does not convert: their lines, and the outcome of the last read, with the
// route of the parts (every part's, or -1 where they differ), resumed where any part's was, and
// the items of all.
Run inParts(const QString& path, const ItemSelection& selection, const RunOptions& options)
{
    const Planned planned = planParts(path, selection, partsOfAPlan, { options.threads, evenCuts });
    if (!planned.error.isEmpty())
        return { { CannotRun, planned.error }, QByteArray() };
    return withCapturedLines([&](LineOutput& output) {
        StreamOutcome last;
        std::optional<Route> route;
        bool resumed = false;
        qint64 items = 0;
        for (int part = 1; part <= int(planned.plan.parts.size()); ++part) {
            last = runPart({ path, planned.plan, part }, selection, output, options);
            route = !route || *route == last.route ? last.route : Route(-1);
            resumed = resumed || last.resumed;
            items += last.items;
            if (last.status != Converted)
                break;
        }
        last.route = route.value_or(Route::StreamCut);
        last.resumed = resumed;
        last.items = items;
        return last;
    });
}

QString described(const Run& run)
{
    return QStringLiteral("status %1, %2 items, error \"%3\", %4 bytes of lines")
        .arg(run.outcome.status)
        .arg(run.outcome.items)
        .arg(run.outcome.error)
        .arg(run.lines.size());
}

} // namespace

QString cutDisagreement(const QString& path, const ItemSelection& selection, CutRoute* route,
    CuttingLimits limits, CutRoute* pipeRoute)
{
    RunOptions serialOptions;
    serialOptions.route = Route::Serial;
    const Run serial = withCapturedLines([&](LineOutput& output) {
        return runItems({ path, std::nullopt }, selection, output, serialOptions);
    });
    if (serial.outcome.route != Route::Serial || serial.outcome.resumed)
        return QStringLiteral("the serial reading was not taken");
    // A file is mapped where it can be, a regular file in UTF-8 with bytes in it.
    MappedText mapped;
    const Route fileRoute = mapped.open(path) ? Route::FileCut : Route::StreamCut;
    // A plan cuts what the cut reading of the file would take; its parts are read as they
    // arrive, and one that it does not cut is read as the whole file is.
    const Route partsRoute = planParts(path, selection, partsOfAPlan, { 1, evenCuts }).plan.cut
        ? Route::StreamCut
        : fileRoute;
    // The production entry on each route: a file on threads and on one, mapped where its text is
    // UTF-8 and else as it arrives; the same file as it arrives; the cut reading made to give way
    // at its first batch and after it; and a pipe whose reads are short, so that the window holds
    // a few of them.
    const qint64 shortReads = qint64(limits.bytesPerPiece % 4096) + 1;
    const auto options = [&](int threads, std::optional<Route> forced, qint64 failAfter = -1,
                             qint64 chunkSize = IncrementalDecoder::defaultChunkSize) {
        RunOptions chosen;
        chosen.threads = threads;
        chosen.route = forced;
        chosen.limits = limits;
        chosen.failAfterBatches = failAfter;
        chosen.chunkSize = chunkSize;
        return chosen;
    };
    const auto fromFile = [&](const RunOptions& chosen) {
        return [&, chosen] {
            return withCapturedLines([&](LineOutput& output) {
                return runItems({ path, std::nullopt }, selection, output, chosen);
            });
        };
    };
    const auto fromPipe = [&](qint64 writeSize, const RunOptions& chosen) {
        return [&, writeSize, chosen] {
            return withPipedInput(path, writeSize, [&](LineOutput& output) {
                return runItems({ QStringLiteral("-"), std::nullopt }, selection, output, chosen);
            });
        };
    };
    const struct {
        const char* name;
        Route expected;
        std::function<Run()> run;
        bool forcedFault;
        CutRoute* taken;
    } routes[] = {
        { "a file on threads", fileRoute, fromFile(options(cutThreads, std::nullopt)), false,
            route },
        { "a file on one thread", fileRoute, fromFile(options(1, std::nullopt)), false, route },
        { "a file read as it arrives", Route::StreamCut,
            fromFile(options(cutThreads, Route::StreamCut)), false, pipeRoute },
        { "a file that gives way at its first batch", fileRoute,
            fromFile(options(cutThreads, std::nullopt, 0)), true, nullptr },
        { "a file read as it arrives that gives way after a batch", Route::StreamCut,
            fromFile(options(1, Route::StreamCut, 1)), false, nullptr },
        { "a pipe in short reads on threads", Route::StreamCut,
            fromPipe(shortReads, options(cutThreads, std::nullopt, -1, shortReads)), false,
            pipeRoute },
        { "a pipe in long reads on one thread", Route::StreamCut,
            fromPipe(pipeWrites, options(1, std::nullopt)), false, pipeRoute },
        { partsRouteName, partsRoute,
            [&] { return inParts(path, selection, options(cutThreads, std::nullopt)); }, false,
            pipeRoute },
    };
    if (route)
        *route = CutRoute::Taken;
    if (pipeRoute)
        *pipeRoute = CutRoute::Taken;
    for (const auto& [name, expected, runRoute, forcedFault, taken] : routes) {
        Run run = runRoute();
        if (run.outcome.route != expected)
            return QStringLiteral("%1: route %2, not %3")
                .arg(QLatin1String(name))
                .arg(int(run.outcome.route))
                .arg(int(expected));
        // The cut reading, made to give way at its first batch, gave way wherever there was one.
        if (forcedFault && !run.outcome.resumed && serial.outcome.items > 0)
            return QStringLiteral("%1: the cut reading did not give way").arg(QLatin1String(name));
        if (taken && run.outcome.resumed)
            *taken = CutRoute::FellBack;
        // Standard input is named as such.
        if (QLatin1String(name).startsWith(QLatin1String("a pipe")))
            run.outcome.error.replace(QLatin1String("<stdin>"), path);
        // Where a run fails, the parts count their own items, not those of the parts before.
        const bool sameItems = run.outcome.items == serial.outcome.items
            || (QLatin1String(name) == QLatin1String(partsRouteName)
                && serial.outcome.status != Converted);
        if (run.outcome.status == serial.outcome.status && run.outcome.error == serial.outcome.error
            && sameItems && run.lines == serial.lines)
            continue;
        qsizetype same = 0;
        while (same < run.lines.size() && same < serial.lines.size()
            && run.lines[same] == serial.lines[same])
            ++same;
        return QStringLiteral("%1 (%2): %3; serial: %4; lines differ from byte %5")
            .arg(QLatin1String(name),
                run.outcome.resumed ? QStringLiteral("gave way") : QStringLiteral("cut"),
                described(run), described(serial))
            .arg(same);
    }
    return QString();
}

bool cutReadingShouldTake(const QString& path, const ItemSelection& selection)
{
    RunOptions serialOptions;
    serialOptions.route = Route::Serial;
    const Run serial = withCapturedLines([&](LineOutput& output) {
        return runItems({ path, std::nullopt }, selection, output, serialOptions);
    });
    if (serial.outcome.status != Converted)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (!QByteArrayView(bytes).isValidUtf8())
        return false;
    // Qt's reader lets a namespace declaration given twice on one element pass, which a batch's
    // check refuses, and the serial reading then answers.
    QXmlStreamReader reader(bytes);
    while (reader.readNext() != QXmlStreamReader::Invalid && !reader.atEnd()) {
        if (!reader.isStartElement())
            continue;
        QSet<QString> prefixes;
        for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations()) {
            const QString prefix = declaration.prefix().toString();
            if (prefixes.contains(prefix))
                return false;
            prefixes.insert(prefix);
        }
    }
    class NoSink : public ScanSink {
        void outside(std::size_t, std::size_t) override { }
        void item(std::size_t, std::size_t, std::string_view) override { }
    } noSink;
    MarkupScanner scanner({ bytes.constData(), std::size_t(bytes.size()) }, 1);
    MarkupScanner::Status status;
    do
        status = scanner.scan(std::size_t(1) << 20, noSink);
    while (status == MarkupScanner::Status::Going);
    return status == MarkupScanner::Status::Done;
}

QString encodedCopy(const QString& path, const QString& copyPath, const char* encoding)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    if (!QByteArrayView(bytes).isValidUtf8() || bytes.startsWith("\xEF\xBB\xBF"))
        return QString();
    QString text = QString::fromUtf8(bytes);
    // The declaration names the encoding, or there is none; one that Qt's reader would refuse is
    // left as it is.
    static const QRegularExpression declared(
        QStringLiteral("^(<\\?xml[^>]*?encoding\\s*=\\s*)([\"'])[A-Za-z0-9._-]*\\2"));
    if (text.startsWith(QLatin1String("<?xml")))
        text.replace(declared, QStringLiteral("\\1\\2%1\\2").arg(QLatin1String(encoding)));
    else
        text.prepend(
            QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(QLatin1String(encoding)));
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    const QByteArray encoded = encoder(text);
    if (encoder.hasError())
        return QString();
    QFile copy(copyPath);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || copy.write(encoded) != encoded.size())
        return QString();
    return copyPath;
}

QString wholeDisagreement(const QString& path, QJsonDocument::JsonFormat format, CutRoute* route,
    CuttingLimits limits, std::size_t jsonSizeLimit, const tavren::ListedNames& listed)
{
    RunOptions options;
    options.threads = cutThreads;
    options.limits = limits;
    options.jsonSizeLimit = jsonSizeLimit;
    const Conversion run = runWhole(path, { format, listed }, options);
    const bool onThreads = run.route == Route::WholeOnThreads;
    if (route)
        *route = onThreads ? CutRoute::Taken : CutRoute::FellBack;
    if (!onThreads)
        return QString();
    const std::optional<Conversion> threaded = run;
    const Conversion alone = convertFile(path, format, listed);
    if (alone.status == Converted && alone.json == threaded->json)
        return QString();
    qsizetype same = 0;
    while (same < alone.json.size() && same < threaded->json.size()
        && alone.json[same] == threaded->json[same])
        ++same;
    return QStringLiteral("on threads: %1 bytes; alone: status %2, \"%3\", %4 bytes; from byte %5")
        .arg(threaded->json.size())
        .arg(alone.status)
        .arg(alone.error)
        .arg(alone.json.size())
        .arg(same);
}
