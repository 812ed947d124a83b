// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "cut_comparison.h"

#include "captured_lines.h"
#include "conversion/whole_on_threads.h"
#include "items/markup_scanner.h"
#include "output/cut_items.h"
#include "output/stream_items.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringEncoder>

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
    const auto noProgress = [](qint64, qint64) {};
    const Run serial = withCapturedLines([&](LineOutput& output) {
        return streamItemsSerially(path, selection, 1, output, noProgress);
    });
    // The production entry on each route: a file on threads and on one, and a pipe whose
    // reads are short, so that the window holds a few of them.
    bool taken = false;
    bool pipeTaken = false;
    const qint64 shortReads = qint64(limits.bytesPerPiece % 4096) + 1;
    const struct {
        const char* name;
        std::function<Run()> run;
    } routes[] = {
        { "a file on threads",
            [&] {
                return withCapturedLines([&](LineOutput& output) {
                    return streamItems(path, selection, cutThreads, output, noProgress,
                        IncrementalDecoder::defaultChunkSize, limits, &taken);
                });
            } },
        { "a file on one thread",
            [&] {
                return withCapturedLines([&](LineOutput& output) {
                    return streamItems(path, selection, 1, output, noProgress,
                        IncrementalDecoder::defaultChunkSize, limits);
                });
            } },
        { "a pipe in short reads on threads",
            [&] {
                return withPipedInput(path, shortReads, [&](LineOutput& output) {
                    return streamItems(QStringLiteral("-"), selection, cutThreads, output,
                        noProgress, shortReads, limits, &pipeTaken);
                });
            } },
        { "a pipe in long reads on one thread",
            [&] {
                return withPipedInput(path, pipeWrites, [&](LineOutput& output) {
                    return streamItems(QStringLiteral("-"), selection, 1, output, noProgress,
                        IncrementalDecoder::defaultChunkSize, limits);
                });
            } },
    };
    for (const auto& [name, runRoute] : routes) {
        Run run = runRoute();
        // Standard input is named as such.
        if (QLatin1String(name).startsWith(QLatin1String("a pipe")))
            run.outcome.error.replace(QLatin1String("<stdin>"), path);
        if (run.outcome.status == serial.outcome.status && run.outcome.error == serial.outcome.error
            && run.outcome.items == serial.outcome.items && run.lines == serial.lines)
            continue;
        qsizetype same = 0;
        while (same < run.lines.size() && same < serial.lines.size()
            && run.lines[same] == serial.lines[same])
            ++same;
        return QStringLiteral("%1 (%2): %3; serial: %4; lines differ from byte %5")
            .arg(QLatin1String(name), taken ? QStringLiteral("cut") : QStringLiteral("gave way"),
                described(run), described(serial))
            .arg(same);
    }
    if (route)
        *route = taken ? CutRoute::Taken : CutRoute::FellBack;
    if (pipeRoute)
        *pipeRoute = pipeTaken ? CutRoute::Taken : CutRoute::FellBack;
    return QString();
}

bool cutReadingShouldTake(const QString& path, const ItemSelection& selection)
{
    const Run serial = withCapturedLines([&](LineOutput& output) {
        return streamItemsSerially(path, selection, 1, output, [](qint64, qint64) {});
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
    const std::optional<Conversion> threaded
        = convertWholeOnThreads(path, format, cutThreads, limits, jsonSizeLimit, listed);
    if (route)
        *route = threaded ? CutRoute::Taken : CutRoute::FellBack;
    if (!threaded)
        return QString();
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
