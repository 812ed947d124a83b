// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_ASSEMBLY_COMPARISON_H
#define TAVREN_ASSEMBLY_COMPARISON_H

#include "root_children.h"

#include <qt_json_writer.h>
#include <xml_check.h>

#include <string>

// What writing the whole translation of a text that checkXml found well-formed (`check`)
// gives: the bytes, or in parentheses why there are none ("(too deep)", "(unsure)",
// "(raises: MESSAGE)").
std::string writtenWhole(
    const QString& text, const tavren::XmlCheck& check, tavren::JsonLayout layout);

// Empty when the document assembled from `parts`, the split of that text, is what
// writtenWhole gives, in both layouts; otherwise what differs.
QString assemblyDisagreement(
    const QString& text, const tavren::XmlCheck& check, const RootChildren& parts);

#endif // TAVREN_ASSEMBLY_COMPARISON_H
