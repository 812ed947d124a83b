// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "range_comparison.h"

#include "parts/plan_json.h"

#include <QtCore/QRegularExpression>

// Makes one plan by two routes and compares their bytes. The option and value found here go into
// both the directly written plan and the request for the ranges, so that the two texts can match.
// rangePlanComparison plans the whole file first, then has rangeLines scan the ranges one by one,
// joins their lines, and may join again with separately made seals. What it records, including
// whether the direct plan cuts, goes to rangeRouteFault, which decides whether the route taken was
// allowed.
QPair<QString, QString> selectionOptionOf(const ItemSelection& selection)
{
    if (!selection.itemPath().isEmpty())
        return { QStringLiteral("item-path"), selection.itemPath() };
    return { QStringLiteral("item-depth"), QString::number(selection.depth()) };
}

// All or nothing: the first range that is not scanned drops the lines gathered so far. `error` is
// not cleared on success, so the caller must pass it in empty.
QByteArray rangeLines(const RangePlanRequest& request, int ranges, QString& error)
{
    QByteArray lines;
    for (int range = 0; range < ranges; ++range) {
        const RangeStepResult scanned = scanPlanRange(request, range, ranges);
        if (scanned.outcome != RangeStepResult::Outcome::Done) {
            // Ranges count from 0 in the calls but from 1 in the message: range 0 of 3 reads
            // "range 1 of 3".
            error = QStringLiteral("range %1 of %2 was not scanned: %3")
                        .arg(range + 1)
                        .arg(ranges)
                        .arg(scanned.why);
            return QByteArray();
        }
        lines += scanned.output;
    }
    return lines;
}

RangeComparison rangePlanComparison(const QString& path, const ItemSelection& selection, int parts,
    int ranges, const CutChooser& cuts, bool sealing)
{
    RangeComparison comparison;
    const auto [option, value] = selectionOptionOf(selection);
    Planned planned = planParts(path, selection, parts, { 2, cuts });
    if (!planned.error.isEmpty()) {
        comparison.disagreement = QStringLiteral("--plan failed: ") + planned.error;
        return comparison;
    }
    WrittenPlan written { std::move(planned.plan), option, value, {}, selection };
    QString error;
    // Recorded before any join, since rangeRouteFault needs it for the fallback as well.
    comparison.cut = written.plan.cut;
    const QByteArray expected = planJson(written);
    const RangePlanRequest request { path, parts, option, value, {}, cuts };
    const QByteArray lines = rangeLines(request, ranges, error);
    if (!error.isEmpty()) {
        comparison.disagreement = error;
        return comparison;
    }
    const RangeStepResult joined = joinPlanRanges(request, lines, 2);
    // Not a disagreement: the route stays at its default, Fallback, and only the reason is kept
    // for rangeRouteFault to judge.
    if (joined.outcome == RangeStepResult::Outcome::CannotJoin) {
        comparison.why = joined.why;
        return comparison;
    }
    if (joined.outcome != RangeStepResult::Outcome::Done) {
        comparison.disagreement = QStringLiteral("the join refused its ranges: ") + joined.why;
        return comparison;
    }
    // Set before the bytes are compared, so a wrong join is still reported as the ranges' route.
    comparison.route = PlanRoute::Ranges;
    if (joined.output != expected) {
        comparison.disagreement
            = QStringLiteral("joined:\n%1\n--plan:\n%2")
                  .arg(QString::fromUtf8(joined.output), QString::fromUtf8(expected));
        return comparison;
    }
    if (!sealing)
        return comparison;
    // Each part sealed alone, as on a machine of its own, then joined with the seals.
    QByteArray sealed = lines;
    for (std::size_t part = 1; part <= written.plan.parts.size(); ++part) {
        // Made from `lines`, not from the growing `sealed`, so no seal depends on an earlier one.
        const RangeStepResult seal = joinPlanRanges(request, lines, 1, int(part));
        if (seal.outcome != RangeStepResult::Outcome::Done) {
            comparison.disagreement
                = QStringLiteral("part %1 was not sealed: %2").arg(part).arg(seal.why);
            return comparison;
        }
        sealed += seal.output;
    }
    const RangeStepResult withSeals = joinPlanRanges(request, sealed, 1);
    // The same ranges have joined once already, so here even CannotJoin counts as a disagreement.
    if (withSeals.outcome != RangeStepResult::Outcome::Done || withSeals.output != expected)
        comparison.disagreement = QStringLiteral("joined with the seals: %1 %2")
                                      .arg(withSeals.why, QString::fromUtf8(withSeals.output));
    return comparison;
}

QString rangeRouteFault(const RangeComparison& comparison, int ranges)
{
    if (!comparison.disagreement.isEmpty())
        return comparison.disagreement;
    // An uncut plan must have come by the fallback; a join that succeeded is a fault even if its
    // bytes were equal.
    if (!comparison.cut)
        return comparison.route == PlanRoute::Fallback
            ? QString()
            : QStringLiteral("the ranges joined a plan that --plan does not cut");
    if (comparison.route == PlanRoute::Ranges)
        return QString();
    // The reason is matched by its opening words, so rewording it in the join turns an allowed
    // fallback into a fault here.
    if (ranges > 1 && comparison.why.startsWith(QLatin1String("a range begins inside")))
        return QString();
    // A range after the first that was guessed to begin inside a tag of the one before may
    // meet what the scanner declines there, such as a '<' in a malformed tag's attributes,
    // which --plan scans again from where the range truly begins.
    const QRegularExpression declinedAfterFirst(QStringLiteral("^range ([2-9]|\\d\\d+) declined"));
    // "range 2 declined" and "range 10 declined" match, "range 1 declined" does not: the first
    // range begins at no guessed place, so its refusal is a fault.
    if (ranges > 1 && declinedAfterFirst.match(comparison.why).hasMatch())
        return QString();
    return QStringLiteral("a plan that --plan cuts fell back: ") + comparison.why;
}
