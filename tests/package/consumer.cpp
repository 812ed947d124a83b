// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include <tavren.h>

#include <cstdio>

// Exits 0 when the installed library converts a document and walks its children.
int main()
{
    Tavren tavren;
    const QVariant tree = tavren.parse(QStringLiteral("<s o=\"ann\"><b>x</b><b>y</b></s>"));
    const QVariantMap shelf = tree.toMap().value(QStringLiteral("s")).toMap();
    const QVariantList books = Tavren::transContentAsList(shelf.value(QStringLiteral("b")));
    const bool ok = shelf.value(QStringLiteral("@o")).toString() == QLatin1String("ann")
        && books.size() == 2 && books.at(1).toString() == QLatin1String("y")
        && !tavren.verify(QStringLiteral("<broken"));
    std::puts(ok ? "consumer: ok" : "consumer: unexpected result");
    return ok ? 0 : 1;
}
