// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "parts_comparison.h"

#include "captured_lines.h"
#include "parts/part_run.h"
#include "parts/plan_json.h"

#include <QtCore/QFile>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace {

// The threads of each run, more than the small documents need, as by default.
constexpr int runThreads = 4;

using Run = CapturedRun;

// Only the size of the lines goes in; the caller adds the byte at which the two runs part.
QString described(const Run& run)
{
    return QStringLiteral("status %1, error \"%2\", %3 bytes of lines")
        .arg(run.outcome.status)
        .arg(run.outcome.error)
        .arg(run.lines.size());
}

// What is wrong with the plan's layout, or nothing: the parts tile the file, and each but the
// first begins with a start tag.
QString layoutFault(const QString& path, const PartPlan& plan)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read the file back");
    const QByteArray bytes = file.readAll();
    // Where the next part must begin. It starts at 0, so a first part that begins later is refused
    // too.
    qint64 end = 0;
    for (std::size_t i = 0; i < plan.parts.size(); ++i) {
        const PlannedPart& part = plan.parts[i];
        // Parts [0, 40) and [45, 90) give "part 2 begins at 45, not 40". An empty part, whose
        // begin equals its end, passes.
        if (part.begin != end || part.end < part.begin)
            return QStringLiteral("part %1 begins at %2, not %3")
                .arg(i + 1)
                .arg(part.begin)
                .arg(end);
        // An empty part has no first byte to test, and one at the end of the file begins at the
        // file's size.
        if (i > 0 && part.begin < part.end && bytes[part.begin] != '<')
            return QStringLiteral("part %1 begins at no tag").arg(i + 1);
        end = part.end;
    }
    // The loop compares neighbours only, so bytes left over after the last part are caught here.
    if (end != bytes.size())
        return QStringLiteral("the parts end at %1 of %2 bytes").arg(end).arg(bytes.size());
    return QString();
}

} // namespace

// Returns at the first check that fails, so the two runs start only for a plan that reads back and
// tiles the file. `planned` is written once the plan has read back, `givenWay` once the layout has
// passed; an earlier return leaves the caller's values as they were.
QString partsDisagreement(const QString& path, const ItemSelection& selection, int parts,
    const CutChooser& cuts, int* planned, CuttingLimits limits, int* givenWay)
{
    QStringList listed;
    for (const std::string& name : selection.listed().names())
        listed.append(QString::fromStdString(name));
    const bool byPath = !selection.itemPath().isEmpty();
    Planned planning = planParts(path, selection, parts, { runThreads, cuts });
    if (!planning.error.isEmpty())
        return QStringLiteral("no plan: ") + planning.error;
    // The plan is moved out of `planning` here. The layout check and the parts' run take it from
    // `read`, so they test what the JSON carried.
    WrittenPlan made { std::move(planning.plan),
        byPath ? QStringLiteral("item-path") : QStringLiteral("item-depth"),
        byPath ? selection.itemPath() : QString::number(selection.depth()), listed, selection };
    QString error;
    const std::optional<WrittenPlan> read = readPlanJson(planJson(made), error);
    if (!read)
        return QStringLiteral("the plan does not read back: ") + error;
    const PartPlan& plan = read->plan;
    if (read->listed != listed)
        return QStringLiteral("the plan's lists do not read back: ") + read->listed.join(u' ');
    // The parts write the lists that the plan holds, as --part writes them.
    const ItemSelection partSelection = read->selection->listing(listedNames(read->listed));
    if (planned)
        *planned = int(plan.parts.size());
    const QString fault = layoutFault(path, plan);
    if (!fault.isEmpty())
        return fault;
    RunOptions options;
    options.threads = runThreads;
    const Run whole = withCapturedLines([&](LineOutput& output) {
        return runItems({ path, std::nullopt }, selection, output, options);
    });
    // Set after the whole run, which thus keeps the default limits.
    options.limits = limits;
    int failedPart = 0;
    if (givenWay)
        *givenWay = 0;
    const Run partsRun = withCapturedLines([&](LineOutput& output) {
        StreamOutcome outcome;
        for (int part = 1; part <= int(plan.parts.size()); ++part) {
            outcome = runPart({ path, plan, part }, partSelection, output, options);
            // Counted before the status is looked at, so a part that gave way and then failed is
            // included.
            if (givenWay && outcome.resumed)
                ++*givenWay;
            if (outcome.status != Converted) {
                // The failed part's outcome becomes that of the run, to be held against the whole
                // run's status and message.
                failedPart = part;
                break;
            }
        }
        return outcome;
    });
    if (whole.outcome.status == partsRun.outcome.status
        && whole.outcome.error == partsRun.outcome.error && whole.lines == partsRun.lines)
        return QString();
    // The length of the common beginning: "ab\ncd" and "ab\nce" differ from byte 4. Where only
    // status or message differ, it is the full size.
    qsizetype same = 0;
    while (same < whole.lines.size() && same < partsRun.lines.size()
        && whole.lines[same] == partsRun.lines[same])
        ++same;
    return QStringLiteral("%1 parts (part %2 failed): %3; whole: %4; lines differ from byte %5")
        .arg(plan.parts.size())
        .arg(failedPart)
        .arg(described(partsRun), described(whole))
        .arg(same);
}
