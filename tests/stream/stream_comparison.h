// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_STREAM_COMPARISON_H
#define TAVREN_STREAM_COMPARISON_H

#include "conversion/convert_file.h"
#include "items/item_selection.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

// How streaming a document's items ended, and the lines it wrote.
struct StreamRun {
    ExitStatus status = Converted;
    QByteArray lines;
    QString error;
};

// `value`, a value of parse's tree, with every member below it that `listed` names replaced by
// what Tavren::transContentAsList gives for it, at every depth.
QVariant withListedMembers(const QVariant& value, const tavren::ListedNames& listed);

// The lines that streaming `text` with `selection` must give: the whole tree's values of the
// elements it chooses (none inside another), in the order of their start tags, one compact
// {"NAME":VALUE} line each, the members that the selection lists made lists below NAME. `tree`
// is parse's tree of the decoded text.
QByteArray expectedItemLines(
    const QString& text, const QVariant& tree, const ItemSelection& selection);

// The qualified name of the first element at `depth` of `text`, or an empty string.
QString nameAtDepth(const QString& text, int depth);

// Empty when the stream agrees with the whole document: it converts exactly when `whole` does,
// then with the expected lines; else with the same exit status and a message that names the
// same fault, at the same position where the whole document's message gives one. Otherwise
// what differs.
QString streamDisagreement(const QByteArray& bytes, const Conversion& whole,
    const ItemSelection& selection, const StreamRun& streamed);

#endif // TAVREN_STREAM_COMPARISON_H
