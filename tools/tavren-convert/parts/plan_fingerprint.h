// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_PLAN_FINGERPRINT_H
#define TAVREN_CONVERT_PLAN_FINGERPRINT_H

#include "parts/part_plan.h"

#include <QtCore/QtGlobal>

#include <string_view>

// A digest of every byte of `file` that a part reads: the XML declaration, the DOCTYPE, its
// ancestors' start tags and its own bytes, each span with its length. Any one changed word
// changes it; it is the same on every machine (byte order included), so that a part run
// anywhere can tell its file from another of the same size and modification time. The spans
// must lie within `file`.
quint64 partFingerprint(std::string_view file, const PartPlan& plan, const PlannedPart& part);

#endif // TAVREN_CONVERT_PLAN_FINGERPRINT_H
