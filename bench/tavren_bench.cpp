// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Measures parse and each of its stages on generated documents and on XML files named on the
// command line, then prints a summary: speed, stage shares, and how time grows with size.
//
//   build/bench/tavren_bench [benchmark flags] [FILE.xml ...]

#include "tavren.h"

#include "heap_peak.h"
#include "name_sets.h"

#include "../src/converter/xml_check.h"
#include "../src/translation/translation.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <benchmark/benchmark.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdio>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

namespace {

using tavren::maxConvertibleDepth;

struct Input {
    std::string name;
    std::string shape; // generated inputs come in pairs of one shape, the second ten times larger
    QString text;
    QByteArray utf8;
    bool apart; // a known limit of Qt's reader, reported but kept out of the targets
};

// --- generated documents -------------------------------------------------------------

// `open`, then `item` n times with %1 standing for its number, then `close`.
QString generate(const QString& open, const QString& item, const QString& close, int n)
{
    QString s = open;
    for (int i = 0; i < n; ++i)
        s += item.arg(i);
    return s + close;
}

Input makeInput(std::string name, std::string shape, QString text, bool apart = false)
{
    QByteArray utf8 = text.toUtf8();
    return { std::move(name), std::move(shape), std::move(text), std::move(utf8), apart };
}

std::vector<Input> generatedInputs()
{
    struct Shape {
        const char* name;
        QString open;
        QString item;
        QString close;
        int small; // item count for about 1 MB
        bool apart = false;
    };
    const QString r = QStringLiteral("<r>");
    const QString endR = QStringLiteral("</r>");
    const QString chain = QStringLiteral("<d>").repeated(1000) + QStringLiteral("leaf %1")
        + QStringLiteral("</d>").repeated(1000);
    const Shape shapes[] = {
        { "wide", r, QStringLiteral("<item>value %1</item>"), endR, 40000 },
        { "deep", r, chain, endR, 125 },
        { "attributes", r, QStringLiteral("<e id=\"%1\" kind=\"entry\" lang=\"en-GB\"/>"), endR,
            20000 },
        { "text", r,
            QStringLiteral("<p>Paragraph %1: the quick brown fox jumps over the lazy dog, &amp; "
                           "then &lt;rests&gt; beside the river for a while before it runs home "
                           "again through the long grass.</p>"),
            endR, 5500 },
        { "mixed", r, QStringLiteral("<p>Hello <b>bold %1</b> and <i>italic</i> text!</p>"), endR,
            17500 },
        { "repeated", r, QStringLiteral("<a>%1</a>"), endR, 70000 },
        { "interleaved", r, QStringLiteral("<a>%1</a><b%1/>"), endR, 45000 },
        // Quadratic in Qt's reader: kept small so that the run stays short.
        { "many-attributes", QStringLiteral("<e"), QStringLiteral(" a%1=\"%1\""),
            QStringLiteral("/>"), 1000, true },
    };
    std::vector<Input> inputs;
    for (const Shape& shape : shapes) {
        for (const int scale : { 1, 10 }) {
            const int n = shape.small * scale;
            inputs.push_back(makeInput(std::string(shape.name) + "/" + std::to_string(n),
                shape.name, generate(shape.open, shape.item, shape.close, n), shape.apart));
        }
    }

    // Distinct sibling names of one length: ones that all share one 32-bit FNV-1a hash, which
    // an unkeyed name table could not hash apart, and random ones to measure them against.
    constexpr std::size_t smallNameCount = 11500;
    const std::vector<std::string> colliding = names::fnvCollidingNames(10 * smallNameCount);
    const std::vector<std::string> random
        = names::randomNames(colliding.size(), names::collidingLength);
    for (const auto& [shape, all] :
        { std::pair { "colliding-names", &colliding }, std::pair { "random-names", &random } }) {
        for (const std::size_t n : { smallNameCount, 10 * smallNameCount }) {
            const std::vector<std::string> some(all->begin(), all->begin() + std::ptrdiff_t(n));
            inputs.push_back(makeInput(std::string(shape) + "/" + std::to_string(n), shape,
                QString::fromStdString(names::childrenNamed(some))));
        }
    }
    return inputs;
}

// --- stages --------------------------------------------------------------------------

std::string translateCopy(const QByteArray& utf8)
{
    QByteArray copy = utf8;
    return tavren::translateDocument(copy.data());
}

void setBytes(benchmark::State& state, const Input& input)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * input.utf8.size());
}

void stageParse(benchmark::State& state, const Input* input)
{
    Tavren tavren;
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(tavren.parse(input->text));
        } catch (const rapidxml::parse_error&) {
        }
    }
    setBytes(state, *input);
}

void stageCheck(benchmark::State& state, const Input* input)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tavren::checkXml(input->text, maxConvertibleDepth));
    setBytes(state, *input);
}

void stageUtf8(benchmark::State& state, const Input* input)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(input->text.toUtf8());
    setBytes(state, *input);
}

void stageTranslate(benchmark::State& state, const Input* input)
{
    for (auto _ : state) {
        state.PauseTiming();
        QByteArray copy = input->utf8;
        copy.detach();
        state.ResumeTiming();
        benchmark::DoNotOptimize(tavren::translateDocument(copy.data()));
    }
    setBytes(state, *input);
}

void stageFromJson(benchmark::State& state, const Input* input)
{
    const std::string json = translateCopy(input->utf8);
    const QByteArray bytes = QByteArray::fromRawData(json.data(), qsizetype(json.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
    setBytes(state, *input);
}

void stageToVariant(benchmark::State& state, const Input* input)
{
    const std::string json = translateCopy(input->utf8);
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    for (auto _ : state)
        benchmark::DoNotOptimize(document.toVariant());
    setBytes(state, *input);
}

// Peak heap use of one parse above what the process held before it.
double peakParseMegabytes(const Input& input)
{
    const std::size_t before = heap::inUse();
    heap::resetPeak();
    {
        Tavren tavren;
        try {
            benchmark::DoNotOptimize(tavren.parse(input.text));
        } catch (const rapidxml::parse_error&) {
        }
    }
    return double(heap::peak() - before) / 1e6;
}

// --- summary -------------------------------------------------------------------------

// Google Benchmark 1.7 names the flag Run::error_occurred, 1.8 and later Run::skipped. Called as
// skipped(run, 0), the int overload wins where Run::skipped exists; elsewhere it drops out and
// the long one reads Run::error_occurred.
template <typename Result> auto skipped(const Result& run, int) -> decltype(bool(run.skipped))
{
    return bool(run.skipped);
}

template <typename Result> bool skipped(const Result& run, long) { return run.error_occurred; }

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // "input/stage" -> seconds per iteration, the fastest repetition: on a shared machine the
    // slower ones measure the neighbours.
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || skipped(run, 0))
                continue;
            const double perIteration = run.real_accumulated_time / double(run.iterations);
            const auto known = seconds.find(run.run_name.function_name);
            if (known == seconds.end() || perIteration < known->second)
                seconds[run.run_name.function_name] = perIteration;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

double at(const SummaryReporter& reporter, const Input& input, const char* stage)
{
    const auto found = reporter.seconds.find(input.name + "/" + stage);
    return found == reporter.seconds.end() ? 0.0 : found->second;
}

void printSummary(const SummaryReporter& reporter, const std::vector<Input>& inputs)
{
    std::printf("\n%-28s %8s %9s %9s %7s %6s %6s %6s %6s %6s %7s\n", "input", "KB", "parse",
        "translate", "own/", "check", "utf8", "transl", "json", "variant", "peak");
    std::printf("%-28s %8s %9s %9s %7s %6s %6s %6s %6s %6s %7s\n", "", "", "MB/s", "MB/s",
        "unavoid", "%", "%", "%", "%", "%", "MB");
    for (const Input& input : inputs) {
        const double megabytes = input.utf8.size() / 1e6;
        const double parse = at(reporter, input, "parse");
        const double check = at(reporter, input, "check");
        const double utf8 = at(reporter, input, "utf8");
        const double translate = at(reporter, input, "translate");
        const double json = at(reporter, input, "fromJson");
        const double variant = at(reporter, input, "toVariant");
        const double unavoidable = check + utf8 + json + variant;
        if (parse <= 0 || unavoidable <= 0)
            continue;
        auto share = [&](double stage) { return 100.0 * stage / parse; };
        std::printf("%-28s %8.0f %9.1f %9.1f %7.3f %6.1f %6.1f %6.1f %6.1f %6.1f %7.1f\n",
            input.name.c_str(), input.utf8.size() / 1e3, megabytes / parse, megabytes / translate,
            parse / unavoidable, share(check), share(utf8), share(translate), share(json),
            share(variant), peakParseMegabytes(input));
    }

    std::printf("\nGrowth at ten times the input (at most 12 for linear):\n");
    std::printf("%-18s %10s %10s %10s\n", "shape", "own work", "parse", "check");
    for (std::size_t i = 0; i + 1 < inputs.size(); ++i) {
        const Input& small = inputs[i];
        const Input& large = inputs[i + 1];
        if (small.shape.empty() || small.shape != large.shape)
            continue;
        std::printf("%-18s %10.2f %10.2f %10.2f%s\n", small.shape.c_str(),
            at(reporter, large, "translate") / at(reporter, small, "translate"),
            at(reporter, large, "parse") / at(reporter, small, "parse"),
            at(reporter, large, "check") / at(reporter, small, "check"),
            small.apart ? "   (Qt's duplicate-attribute check is quadratic)" : "");
        ++i;
    }

    std::printf("\nColliding names against random names, time per byte (at most 1.5):\n");
    std::printf("%-24s %10s %10s\n", "input", "own work", "parse");
    for (const Input& colliding : inputs) {
        if (colliding.shape != "colliding-names")
            continue;
        const std::string count = colliding.name.substr(colliding.name.find('/'));
        for (const Input& random : inputs) {
            if (random.name != "random-names" + count)
                continue;
            auto perByte = [&](const Input& input, const char* stage) {
                return at(reporter, input, stage) / double(input.utf8.size());
            };
            std::printf("%-24s %10.2f %10.2f\n", colliding.name.c_str(),
                perByte(colliding, "translate") / perByte(random, "translate"),
                perByte(colliding, "parse") / perByte(random, "parse"));
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Keep freed memory in the process, as a long-running program's heap does, so that each
    // run measures the code rather than the kernel handing out fresh zeroed pages, whose cost
    // grows with the run's footprint and would blur how time grows with size.
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    benchmark::Initialize(&argc, argv);

    std::vector<Input> inputs = generatedInputs();
    for (int i = 1; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "tavren_bench: cannot read %s\n", argv[i]);
            return 2;
        }
        inputs.push_back(makeInput(QFileInfo(file).fileName().toStdString(), std::string(),
            QString::fromUtf8(file.readAll())));
    }

    for (const Input& input : inputs) {
        auto add = [&input](const char* stage, void (*run)(benchmark::State&, const Input*)) {
            benchmark::RegisterBenchmark((input.name + "/" + stage).c_str(), run, &input)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(3);
        };
        add("parse", stageParse);
        add("check", stageCheck);
        add("utf8", stageUtf8);
        add("translate", stageTranslate);
        add("fromJson", stageFromJson);
        add("toVariant", stageToVariant);
    }

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter, inputs);
    benchmark::Shutdown();
    return 0;
}
