// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_REFUSAL_H
#define TAVREN_CONVERT_REFUSAL_H

#include <QtCore/QString>

// Why parse gave nothing for a text: Qt's reader's message and position where it refuses the
// text, else what verify refuses beyond that, else the one limit that a well-formed document
// can pass.
struct Refusal {
    bool positioned = false; // line and column are Qt's, in the text
    qint64 line = 0;
    qint64 column = 0;
    QString message;
};

// parse keeps no reason for a refusal, so a refused text is read once more to say why.
Refusal describeRefusal(const QString& text);

// The two limits that a document the check let through can pass on its way to a value tree.
enum class TranslationLimit { Depth, Size };

// Why a translation of a checked text gave nothing, for callers that know which limit it passed
// and no longer hold the text.
Refusal translationRefusal(TranslationLimit limit);

#endif // TAVREN_CONVERT_REFUSAL_H
