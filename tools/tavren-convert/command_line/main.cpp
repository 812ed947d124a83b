// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// tavren-convert: prints the value tree of XML documents as JSON.
#include "command_line/progress.h"
#include "command_line/standard_streams.h"
#include "items/address_space.h"
#include "items/item_selection.h"
#include "output/standard_output.h"
#include "parts/part_plan.h"
#include "parts/part_run.h"
#include "parts/plan_json.h"
#include "parts/range_plan.h"
#include "reading/exit_status.h"
#include "run/files_in_order.h"
#include "run/item_run.h"

#include <xml_check.h>

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QThread>

#include <cstdio>
#include <exception>
#include <new>

namespace {

// Turns the command line into one kind of work and returns an exit status for it. main prepares
// the process's streams, checks the options and hands over: whole documents go to run, items to
// streamFiles, and plans to writePlan, planOnRanges or streamOnePart. Results go to standard
// output and messages to standard error, so a reader of the JSON does not meet a message in it.
// Options are checked before a conversion starts, and a wrong one leaves through usageError. The
// work itself runs inside reportingMemory, which turns exhausted memory into a message and a
// status.
const char* const commandName = "tavren-convert";

// The newline is joined to the text first, so one call carries the whole line. The bytes behind
// qPrintable last until the end of this statement; a pointer to them kept for later would dangle.
void printError(const QString& line) { std::fputs(qPrintable(line + QLatin1Char('\n')), stderr); }

// Returns the status as well as printing, so that a check can end its caller with a single return
// statement.
ExitStatus usageError(const QString& message)
{
    // Both values go into one arg call, which fills the markers in one pass. With two chained
    // calls, a "%2" typed by the user inside the first text would be taken for a marker.
    printError(QStringLiteral("%1: %2\nTry '%1 --help' for more information.")
                   .arg(QLatin1String(commandName), message));
    return CannotRun;
}

// Qt's help begins "Usage: " with the path the command was started by; users know it by name.
QString helpText(const QCommandLineParser& parser)
{
    // Needs the QCoreApplication that main creates, since the start path is read from its
    // arguments.
    QString text = parser.helpText();
    const QString startedAs
        = QStringLiteral("Usage: ") + QCoreApplication::arguments().constFirst();
    // Only this exact beginning is replaced, so help that opens in another way is printed as it
    // came. Started as /opt/bin/tavren-convert, the text "Usage: /opt/bin/tavren-convert
    // [options]" becomes "Usage: tavren-convert [options]".
    if (text.startsWith(startedAs))
        text.replace(0, startedAs.size(), QStringLiteral("Usage: ") + QLatin1String(commandName));
    return text;
}

// The option as its messages name it: "-j", "--item-depth".
QString optionName(const QCommandLineOption& option)
{
    // The first name listed decides, so the order in an option's name list matters: { "j", "jobs"
    // } is reported as -j, even where the user typed --jobs.
    const QString first = option.names().constFirst();
    return (first.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + first;
}

void printWriteError(const QString& reason)
{
    printError(
        QStringLiteral("%1: cannot write output: %2").arg(QLatin1String(commandName), reason));
}

// Each file's items, one line each, after those of the file before.
ExitStatus streamFiles(const QStringList& files, const ItemSelection& selection, int threads)
{
    Progress progress(files.size());
    LineOutput output;
    ExitStatus worst = Converted;
    // A document that fails does not end the loop: its message is printed and the next file
    // follows. Only a failed write returns early, because later lines would have nowhere to go,
    // and only exhausted memory leaves by an exception.
    for (const QString& file : files) {
        const QString name = file == QLatin1String("-") ? QStringLiteral("<stdin>") : file;
        RunOptions options;
        options.threads = threads;
        // The callback refers to this pass's name and to progress, so it must not be called after
        // the pass ends.
        options.progress = [&](qint64 read, qint64 size) { progress.showBytes(name, read, size); };
        StreamOutcome outcome;
        try {
            outcome = runItems({ file, std::nullopt }, selection, output, options);
        } catch (const std::bad_alloc&) {
            // The lines gathered before are whole: they stay, as before any other error.
            output.flush();
            // The message for this exception is printed by reportingMemory, which knows nothing of
            // the progress line. The line is erased here, before the exception leaves, or the
            // message would be glued to it.
            progress.clear();
            throw;
        }
        // The flush comes first in the condition, so output.error is read after the last write was
        // tried. It also sends this file's lines on their way before its message is printed and
        // before the next file begins.
        if (!output.flush() || !output.error.isEmpty()) {
            progress.clear();
            printWriteError(output.error);
            return CannotRun;
        }
        // The largest status wins, so this counts on ExitStatus values that grow with severity. A
        // document without a matching element gets a message below but leaves the status as it is.
        worst = qMax(worst, outcome.status);
        // A path or depth that is wrong for the document would otherwise pass unnoticed.
        if (!outcome.error.isEmpty())
            progress.printLine(outcome.error);
        else if (outcome.status == Converted && outcome.items == 0)
            progress.printLine(QStringLiteral("%1: %2: no element %3")
                                   .arg(QLatin1String(commandName), name, selection.where()));
    }
    progress.clear();
    return worst;
}

// Converts whole documents. runFiles hands each finished Conversion to the callback, deliver
// writes it, and the worst status seen becomes the result unless a thread or a write fails.
ExitStatus run(const QCommandLineParser& parser, const QStringList& files, int threads,
    const tavren::ListedNames& listed)
{
    const bool several = files.size() > 1;
    // Several results are JSON Lines: one compact document per line.
    const auto format = several || parser.isSet(QStringLiteral("compact"))
        ? QJsonDocument::Compact
        : QJsonDocument::Indented;
    Progress progress(files.size());
    ExitStatus worst = Converted;
    QString writeError;
    // Returns false only when the write fails; a document that failed to convert still returns
    // true, so the rest go on. With three files of which the second fails, the output is the first
    // document, null, and the third. A single failed file gets no null, as there are no lines to
    // keep in step.
    auto deliver = [&](Conversion&& conversion) {
        worst = qMax(worst, conversion.status);
        if (!conversion.error.isEmpty())
            progress.printLine(conversion.error);
        // Line N stays file N's.
        if (several && conversion.json.isEmpty())
            conversion.json = "null\n";
        // An empty text passes through here too, when a single document has failed. The reason for
        // a failed write is kept in writeError and printed after the progress line is gone.
        if (writeOutput(conversion.json, &writeError))
            return true;
        worst = CannotRun;
        return false;
    };
    qsizetype done = 0;
    RunOptions options;
    options.threads = threads;
    const QString threadFailure
        = runFiles(files, { format, listed }, options, [&](Conversion&& conversion) {
              // conversion is a named variable here, so it needs std::move to bind to deliver's
              // rvalue parameter. The callback passes deliver's false on to runFiles and leaves
              // the count alone, so that a document which was not written is not shown as done.
              if (!deliver(std::move(conversion)))
                  return false;
              // Counted after the write, so the first of five documents shows as 1/5 once it has
              // been written. Failed documents count too, since their null line has been
              // delivered.
              progress.show(++done);
              return true;
          });
    // printError and printWriteError write straight to standard error without erasing anything, so
    // the progress line must be gone before either is called.
    progress.clear();
    // A failure of the threads is reported in place of whatever the documents gave: it returns
    // before worst and writeError are looked at.
    if (!threadFailure.isEmpty()) {
        printError(threadFailure);
        return CannotRun;
    }
    // deliver has already set worst to CannotRun, so only the message remains to be printed.
    if (!writeError.isEmpty())
        printWriteError(writeError);
    return worst;
}

// Writes the plan of `parts` parts of `file` for the items that `selection` chooses.
ExitStatus writePlan(const QString& file, int parts, const ItemSelection& selection,
    const QString& selectionOption, const QString& selectionValue, const QStringList& listed,
    int threads)
{
    Planned planned = planParts(file, selection, parts, { threads, evenCuts });
    if (!planned.error.isEmpty()) {
        printError(planned.error);
        return CannotRun;
    }
    // The option, its value and the list names are stored beside the plan because main compares
    // them with the command line when a part is run. The plan is moved out of planned, which must
    // not be read for it after this.
    const WrittenPlan written { std::move(planned.plan), selectionOption, selectionValue, listed,
        selection };
    QString writeError;
    if (!writeOutput(planJson(written), &writeError)) {
        printWriteError(writeError);
        return CannotRun;
    }
    return Converted;
}

// Writes a range's summary, a part's seal or the plan joined from the ranges, as the step asks.
ExitStatus writeRangeStep(const RangeStepResult& result, const QString& file)
{
    // Only Done goes on to the write below. The other outcomes print their reason and return,
    // leaving standard output empty, so a script cannot mistake half a result for a plan.
    switch (result.outcome) {
    case RangeStepResult::Outcome::Done:
        break;
    case RangeStepResult::Outcome::CannotJoin:
        printError(QStringLiteral("%1: --plan-ranges: the ranges of %2 do not join into its plan "
                                  "(%3); --plan alone makes it.")
                       .arg(QLatin1String(commandName), file, result.why));
        // This outcome has a status of its own, so that a script can tell ranges that do not join,
        // where --plan alone still works, from a step that could not run.
        return RangesDoNotJoin;
    case RangeStepResult::Outcome::Refused:
        printError(
            QStringLiteral("%1: --plan-ranges: %2.").arg(QLatin1String(commandName), result.why));
        return CannotRun;
    case RangeStepResult::Outcome::CannotRead:
        printError(QStringLiteral("%1: cannot plan %2: %3")
                       .arg(QLatin1String(commandName), file, result.why));
        return CannotRun;
    }
    QString writeError;
    if (!writeOutput(result.output, &writeError)) {
        printWriteError(writeError);
        return CannotRun;
    }
    return Converted;
}

// Streams the items of one part of a plan, as streamFiles streams the whole file's.
ExitStatus streamOnePart(const QString& file, const WrittenPlan& written, int part,
    const ItemSelection& selection, int threads)
{
    LineOutput output;
    RunOptions options;
    options.threads = threads;
    const StreamOutcome outcome = runPart({ file, written.plan, part }, selection, output, options);
    // Checked before the outcome: once output is lost, the part's own status would tell the reader
    // nothing about the lines that are there.
    if (!output.flush() || !output.error.isEmpty()) {
        printWriteError(output.error);
        return CannotRun;
    }
    if (!outcome.error.isEmpty())
        printError(outcome.error);
    // The status is passed on unchanged, since whoever joins the parts uses it to find the first
    // part that failed. A part without items gets no message, unlike a file in streamFiles,
    // because one part's silence says nothing about the whole document.
    return outcome.status;
}

// Running out of memory outside an item or a document's conversion, which report it themselves,
// or on a thread of the command's. The message takes no memory of its own.
template <typename Run> ExitStatus reportingMemory(const Run& run)
{
    try {
        // Only std::bad_alloc is turned into a status; another exception passes through to the
        // caller.
        return run();
    } catch (const std::bad_alloc&) {
        std::fputs("tavren-convert: not enough memory\n", stderr);
        return CannotRun;
    }
}

// The steps of a plan made on many machines: a range's summary, a part's seal, the plan joined.
ExitStatus planOnRanges(const QCommandLineParser& parser, const QCommandLineOption& rangeOption,
    const QCommandLineOption& rangesOption, const QCommandLineOption& sealOption,
    const RangePlanRequest& request, int threads)
{
    // main calls this only with --plan-range or --plan-ranges set. This branch takes the first and
    // returns on each path, so the code after it can count on --plan-ranges being there.
    if (parser.isSet(rangeOption)) {
        if (parser.isSet(rangesOption) || parser.isSet(sealOption))
            return usageError(
                QStringLiteral("--plan-range excludes --plan-ranges and --plan-seal."));
        const QStringList numbers = parser.value(rangeOption).split(QLatin1Char('/'));
        bool isNumber = false;
        bool isCount = false;
        // Without exactly two pieces the flags stay false and the test below refuses the value.
        // "3/8" gives range 3 of 8; "3", "3/8/1" and "3/" are refused, the last because an empty
        // text is no number.
        const int range = numbers.size() == 2 ? numbers[0].toInt(&isNumber) : 0;
        const int ranges = numbers.size() == 2 ? numbers[1].toInt(&isCount) : 0;
        // Also refuses a range beyond its count, such as 9/8. In the message the limit is filled
        // in before the user's text, so that a percent sign in that text is not taken for a
        // marker.
        if (!isNumber || !isCount || ranges < 1 || ranges > maxPlanRanges || range < 1
            || range > ranges)
            return usageError(QStringLiteral("--plan-range needs K/R, range K of R ranges (R from "
                                             "1 to %1), not '%2'.")
                                  .arg(maxPlanRanges)
                                  .arg(parser.value(rangeOption)));
        return reportingMemory([&] {
            // Users count ranges from 1 and scanPlanRange from 0, so 3/8 is passed on as 2 and 8.
            return writeRangeStep(scanPlanRange(request, range - 1, ranges), request.path);
        });
    }
    // Stays empty without --plan-seal, and joinPlanRanges then gives the joined plan instead of
    // one part's fingerprint. Unlike the range above, the part is passed on counted from 1.
    std::optional<int> sealPart;
    if (parser.isSet(sealOption)) {
        bool isNumber = false;
        sealPart = parser.value(sealOption).toInt(&isNumber);
        if (!isNumber || *sealPart < 1 || *sealPart > maxPlannedParts)
            return usageError(QStringLiteral("--plan-seal needs a part from 1 to %1, not '%2'.")
                                  .arg(maxPlannedParts)
                                  .arg(parser.value(sealOption)));
    }
    QFile rangesFile(parser.value(rangesOption));
    if (!rangesFile.open(QIODevice::ReadOnly)) {
        printError(
            QStringLiteral("%1: cannot read %2: %3")
                .arg(QLatin1String(commandName), rangesFile.fileName(), rangesFile.errorString()));
        return CannotRun;
    }
    const QByteArray lines = rangesFile.readAll();
    return reportingMemory([&] {
        return writeRangeStep(joinPlanRanges(request, lines, threads, sealPart), request.path);
    });
}

// Memory that runs out inside code that cannot pass the exception on (some of Qt's own) ends
// the process through here; the command then says what every other thread says of it.
[[noreturn]] void onTerminate()
{
    // There is no exception to look at when std::terminate was called for another reason, such as
    // the destruction of a joinable thread; the process then goes straight to abort.
    if (const std::exception_ptr exception = std::current_exception()) {
        try {
            // Throwing it again is how its type can be found out. The catch for everything else
            // must stay, so that no exception leaves this handler and control reaches the abort
            // below.
            std::rethrow_exception(exception);
        } catch (const std::bad_alloc&) {
            endBetweenLines("tavren-convert: not enough memory\n", CannotRun);
        } catch (...) {
        }
    }
    std::abort();
}

} // namespace

int main(int argc, char* argv[])
{
    // Before any thread asks glibc for a heap of its own.
    setUpHeaps();
    std::set_terminate(onTerminate);
    // Before Qt opens anything of its own.
    const ClosedStreams closed = reserveClosedStandardStreams();
    // Checked before the options, so even --help is refused without a standard output. A closed
    // standard input matters only when it is to be read, so that check waits until the files are
    // known.
    if (closed.output) {
        printError(QStringLiteral("%1: standard output is closed").arg(QLatin1String(commandName)));
        return CannotRun;
    }
    finishLinesBeforeSignals();
    failWritesPastSizeLimit();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(commandName));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVREN_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Converts XML documents into Tavren's value tree and prints it as JSON.\n"
        "Several documents give one compact line each (JSON Lines), in the order given; a\n"
        "document that fails gives the line null."));
    // Qt's own help option also offers --help-all, for options that this command does not have.
    const QCommandLineOption helpOption({ QStringLiteral("h"), QStringLiteral("help") },
        QStringLiteral("Displays help on commandline options."));
    parser.addOption(helpOption);
    const QCommandLineOption versionOption = parser.addVersionOption();
    // run asks for this option by its name, so the text here and the one there must stay the same.
    parser.addOption({ QStringLiteral("compact"),
        QStringLiteral("Print a single document's JSON on one line (several documents and items "
                       "are one line each anyway).") });
    const QCommandLineOption jobsOption({ QStringLiteral("j"), QStringLiteral("jobs") },
        QStringLiteral("Use up to N threads: files convert one a thread, a single document "
                       "or its items on all N (default: the number of cores)."),
        QStringLiteral("N"));
    parser.addOption(jobsOption);
    const QCommandLineOption itemDepthOption(QStringLiteral("item-depth"),
        QStringLiteral("Print each element at depth N (the root is 1) as one compact line, "
                       "reading the document in bounded memory; several files' items follow "
                       "one another."),
        QStringLiteral("N"));
    parser.addOption(itemDepthOption);
    const QCommandLineOption itemPathOption(QStringLiteral("item-path"),
        QStringLiteral("Print each element at PATH, such as /mediawiki/page or /osm/* (\"*\" "
                       "is any name), as with --item-depth; //page or /mediawiki//page is each "
                       "page at any depth there that no other holds."),
        QStringLiteral("PATH"));
    parser.addOption(itemPathOption);
    const QCommandLineOption listOption(QStringLiteral("list"),
        QStringLiteral("Write every member named NAME, an element's name, as a list, in every "
                       "item or the whole document: a string or object as a list of one, a "
                       "list as it is, null as []; absent stays absent, and the item's or root's "
                       "own member, attributes (@NAME) and #text stay as they are. Repeatable."),
        QStringLiteral("NAME"));
    parser.addOption(listOption);
    const QCommandLineOption planOption(QStringLiteral("plan"),
        QStringLiteral("Alone: print a plan (one JSON line) that cuts FILE into N parts (1 to %1) "
                       "at item boundaries, for --item-depth or --item-path. With --part: the "
                       "plan's file, PLAN.")
            .arg(maxPlannedParts),
        QStringLiteral("N|PLAN"));
    parser.addOption(planOption);
    const QCommandLineOption partOption(QStringLiteral("part"),
        QStringLiteral("Print the lines of the items that begin in part K of --plan PLAN of FILE, "
                       "reading its bytes and what the plan points at. The document's answer is "
                       "the parts' lines in order up to the first part that does not exit 0, "
                       "whose exit status and message are the whole run's; the parts after it "
                       "are left out."),
        QStringLiteral("K"));
    parser.addOption(partOption);
    const QCommandLineOption planRangeOption(QStringLiteral("plan-range"),
        QStringLiteral("With --plan N: print what range K of R (1 to %1) of FILE's content holds, "
                       "as one JSON line, for --plan-ranges to join with the others: each range "
                       "scanned on a machine of its own.")
            .arg(maxPlanRanges),
        QStringLiteral("K/R"));
    parser.addOption(planRangeOption);
    const QCommandLineOption planRangesOption(QStringLiteral("plan-ranges"),
        QStringLiteral("With --plan N: print the plan joined from RANGES, the lines of "
                       "--plan-range 1/R to R/R in order, then those of --plan-seal 1 to the "
                       "plan's last part (without them, the parts are sealed here), reading of "
                       "FILE only its prolog and the start tags that frame the parts; the plan "
                       "is the one --plan N prints. Exit status 3 where the ranges cannot give "
                       "it: --plan N alone makes it."),
        QStringLiteral("RANGES"));
    parser.addOption(planRangesOption);
    const QCommandLineOption planSealOption(QStringLiteral("plan-seal"),
        QStringLiteral("With --plan N --plan-ranges RANGES: print the fingerprint of part K of "
                       "the plan joined from RANGES, as one JSON line, reading that part."),
        QStringLiteral("K"));
    parser.addOption(planSealOption);
    parser.addPositionalArgument(QStringLiteral("file"),
        QStringLiteral("XML documents; standard input when none is given, or for \"-\"."),
        QStringLiteral("[file...]"));

    // parse, unlike process, neither prints nor exits on its own, which leaves the messages and
    // exit statuses to this command. Errors come first: --help beside an unknown option gives the
    // usage error, not the help.
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(helpText(parser)), stdout);
        return Converted;
    }
    // showVersion prints the version and ends the process itself, so nothing after it needs a
    // return.
    if (parser.isSet(versionOption))
        parser.showVersion();
    // Each takes one value, of which Qt's parser would keep the last unseen.
    for (const QCommandLineOption* option : { &jobsOption, &itemDepthOption, &itemPathOption,
             &planOption, &partOption, &planRangeOption, &planRangesOption, &planSealOption }) {
        // Both names of an option count together, so -j 2 --jobs 4 is refused as -j given twice.
        // --list is left out of the loop because it may be repeated.
        const QStringList values = parser.values(*option);
        if (values.size() > 1)
            return usageError(QStringLiteral("%1 given twice, as '%2' and '%3'.")
                                  .arg(optionName(*option), values[0], values[1]));
    }

    int threads = QThread::idealThreadCount();
    if (parser.isSet(jobsOption)) {
        bool isNumber = false;
        // A number too large for int, such as 4000000000, also leaves isNumber false and is
        // refused rather than cut short.
        threads = parser.value(jobsOption).toInt(&isNumber);
        if (!isNumber || threads < 1)
            return usageError(QStringLiteral("-j needs a positive number, not '%1'.")
                                  .arg(parser.value(jobsOption)));
    }

    // Sorted and each once, so that a part compares them with its plan's.
    QStringList listed = parser.values(listOption);
    for (const QString& name : listed) {
        if (!isXmlName(name))
            return usageError(
                QStringLiteral("--list needs an element's name, not '%1'.").arg(name));
    }
    // The names b, a, b become a, b. Sorting comes after the check above, so the first wrong name
    // in the user's own order is the one reported.
    listed.sort();
    listed.removeDuplicates();

    QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        files.append(QStringLiteral("-"));
    // Stays empty when neither option is given, which later means whole documents, or for --part
    // the selection stored in the plan.
    std::optional<ItemSelection> selection;
    if (parser.isSet(itemPathOption)) {
        if (parser.isSet(itemDepthOption))
            return usageError(QStringLiteral("--item-path and --item-depth exclude each other."));
        QString error;
        selection = ItemSelection::fromPath(parser.value(itemPathOption), &error);
        if (!selection)
            return usageError(error);
    } else if (parser.isSet(itemDepthOption)) {
        bool isNumber = false;
        const int itemDepth = parser.value(itemDepthOption).toInt(&isNumber);
        // Elements deeper than the depth limit cannot convert.
        if (!isNumber || itemDepth < 1 || itemDepth > tavren::maxConvertibleDepth)
            return usageError(QStringLiteral("--item-depth needs a number from 1 to %1, not '%2'.")
                                  .arg(tavren::maxConvertibleDepth)
                                  .arg(parser.value(itemDepthOption)));
        selection = ItemSelection::atDepth(itemDepth);
    }
    // --plan has two meanings: alone its value is a number of parts, and with --part it is the
    // name of a plan's file. With --part 1, --plan 4 therefore opens a file named 4.
    if (parser.isSet(partOption) || parser.isSet(planOption)) {
        const bool part = parser.isSet(partOption);
        const QString mode = part ? QStringLiteral("--part") : QStringLiteral("--plan");
        if (part && !parser.isSet(planOption))
            return usageError(QStringLiteral("--part needs --plan PLAN."));
        // Asks the parser again instead of files, to which "-" was added when no file was named.
        // Counting files would let a missing FILE pass as one.
        if (parser.positionalArguments().size() != 1)
            return usageError(QStringLiteral("%1 needs one FILE.").arg(mode));
        const QString file = files.constFirst();
        FileIdentity identity;
        if (!regularFileIdentity(file, identity))
            return usageError(QStringLiteral("%1 needs a regular file, not '%2'.").arg(mode, file));
        QString selectionOption;
        QString selectionValue;
        if (parser.isSet(itemPathOption)) {
            selectionOption = QStringLiteral("item-path");
            selectionValue = parser.value(itemPathOption);
        } else if (selection) {
            selectionOption = QStringLiteral("item-depth");
            // Written anew from the number, so 03 and 3 are stored and compared as the same depth.
            // A path is kept just as it was typed.
            selectionValue = QString::number(selection->depth());
        }
        if (!part) {
            bool isNumber = false;
            const int parts = parser.value(planOption).toInt(&isNumber);
            if (!isNumber || parts < 1 || parts > maxPlannedParts)
                return usageError(QStringLiteral("--plan needs a number of parts from 1 to %1, "
                                                 "not '%2'.")
                                      .arg(maxPlannedParts)
                                      .arg(parser.value(planOption)));
            if (!selection)
                return usageError(QStringLiteral("--plan needs --item-depth or --item-path."));
            // Comes before the test for --plan-seal alone, because a seal is allowed beside
            // --plan-ranges; planOnRanges refuses it beside --plan-range.
            if (parser.isSet(planRangeOption) || parser.isSet(planRangesOption))
                return planOnRanges(parser, planRangeOption, planRangesOption, planSealOption,
                    { file, parts, selectionOption, selectionValue, listed, evenCuts }, threads);
            if (parser.isSet(planSealOption))
                return usageError(QStringLiteral("--plan-seal needs --plan-ranges RANGES."));
            return reportingMemory([&] {
                return writePlan(
                    file, parts, *selection, selectionOption, selectionValue, listed, threads);
            });
        }
        for (const QCommandLineOption* option :
            { &planRangeOption, &planRangesOption, &planSealOption }) {
            if (parser.isSet(*option))
                return usageError(
                    QStringLiteral("%1 goes with --plan N, not --part.").arg(optionName(*option)));
        }
        QFile planFile(parser.value(planOption));
        if (!planFile.open(QIODevice::ReadOnly)) {
            printError(
                QStringLiteral("%1: cannot read %2: %3")
                    .arg(QLatin1String(commandName), planFile.fileName(), planFile.errorString()));
            return CannotRun;
        }
        QString error;
        const std::optional<WrittenPlan> written = readPlanJson(planFile.readAll(), error);
        if (!written)
            return usageError(
                QStringLiteral("--plan: '%1' is %2.").arg(planFile.fileName(), error));
        bool isNumber = false;
        const int number = parser.value(partOption).toInt(&isNumber);
        // The upper bound is the plan's own count, not the limit for plans: one with 4 parts takes
        // 1 to 4.
        if (!isNumber || number < 1 || number > int(written->plan.parts.size()))
            return usageError(QStringLiteral("--part needs a number from 1 to %1, not '%2'.")
                                  .arg(written->plan.parts.size())
                                  .arg(parser.value(partOption)));
        // A selection may be left out with --part, but one that is given must match the plan's
        // option and value. A plan made for --item-depth 2 refuses both --item-depth 3 and any
        // --item-path.
        if (selection
            && (selectionOption != written->selectionOption
                || selectionValue != written->selectionValue))
            return usageError(QStringLiteral("--part chooses the items that its plan was made "
                                             "for: --%1 %2.")
                                  .arg(written->selectionOption, written->selectionValue));
        // Leaving out --list accepts the plan's names. The comparison depends on order, which is
        // why the names were sorted above. In the message, plus binds tighter than the
        // conditional, so a and b read as "--list a --list b".
        if (parser.isSet(listOption) && listed != written->listed)
            return usageError(QStringLiteral("--part writes the lists that its plan was made "
                                             "for: %1.")
                                  .arg(written->listed.isEmpty() ? QStringLiteral("no --list")
                                                                 : QStringLiteral("--list ")
                                              + written->listed.join(QStringLiteral(" --list "))));
        // Built from the plan rather than the command line, so each part chooses items and writes
        // lists in the same way whatever was typed for it.
        const ItemSelection partSelection
            = written->selection->listing(listedNames(written->listed));
        return reportingMemory([&] {
            return streamOnePart(
                file, *written, number, partSelection, itemThreadsThatFit(threads));
        });
    }
    // files already holds the "-" added when no file was named, so both ways of asking for
    // standard input are caught. Named files still convert with standard input closed.
    if (closed.input && files.contains(QStringLiteral("-"))) {
        printError(QStringLiteral("%1: standard input is closed").arg(QLatin1String(commandName)));
        return CannotRun;
    }
    const tavren::ListedNames listedMembers = listedNames(listed);
    if (selection) {
        const ItemSelection listing = selection->listing(listedMembers);
        return reportingMemory(
            [&] { return streamFiles(files, listing, itemThreadsThatFit(threads)); });
    }
    // One document takes all the threads; several take one each.
    return reportingMemory([&] {
        // With 8 threads, one file gets all 8 and three files get 3; with 2 threads, five files
        // get 2. The smaller value is not above threads, so it fits back into int.
        return run(parser, files,
            files.size() == 1 ? threads : int(qMin<qsizetype>(threads, files.size())),
            listedMembers);
    });
}
