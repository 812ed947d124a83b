// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_PLAN_JSON_H
#define TAVREN_CONVERT_PLAN_JSON_H

#include "parts/part_plan.h"

#include <QtCore/QByteArray>

#include <optional>

// A plan as the command writes it and reads it back: one JSON object on one line. The items it
// was made for go with it as the option that chose them ("item-depth" or "item-path") and its
// value, so that each part chooses the same, and the names given to --list, so that each part
// writes the same lists.
struct WrittenPlan {
    PartPlan plan;
    QString selectionOption;
    QString selectionValue;
    QStringList listed;
};

QByteArray planJson(const WrittenPlan& written);
// Nothing, and `error` says why, for what is not a plan that planJson wrote.
std::optional<WrittenPlan> readPlanJson(const QByteArray& json, QString& error);

#endif // TAVREN_CONVERT_PLAN_JSON_H
