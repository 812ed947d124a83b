// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_ORACLE_TOKEN_TREE_H
#define TAVREN_ORACLE_TOKEN_TREE_H

#include <QtCore/QString>
#include <QtCore/QVariant>

// A second route to the value tree, for the tests: built from QXmlStreamReader's tokens by the
// mapping rules, with nothing taken from the library's own code.
namespace oracle {

struct Expectation {
    enum Outcome {
        Refused, // parse gives an invalid QVariant
        Tree, // parse gives `tree`, once brought to comparable form
        NotCompared, // the two readings cannot be lined up; `reason` says why
    };
    Outcome outcome = Refused;
    QVariant tree;
    QString reason;
    bool attributeTypesDeclared = false;
};

Expectation expectedParse(const QString& xml);

// A value tree of parse in the form that the expectation's tree is in.
QVariant comparable(const QVariant& tree, const Expectation& expectation);

// Empty when parse's result is what the oracle expects of `xml`; else what differs.
QString disagreement(const QString& xml, const QVariant& parsed);

} // namespace oracle

#endif // TAVREN_ORACLE_TOKEN_TREE_H
