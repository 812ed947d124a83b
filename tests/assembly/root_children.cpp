// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "root_children.h"

#include <QtCore/QXmlStreamReader>

namespace {

QString escapedAttributeValue(QString value)
{
    return value.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'"', QStringLiteral("&quot;"));
}

QString namespaceDeclarations(const QXmlStreamNamespaceDeclarations& declarations)
{
    QString written;
    for (const QXmlStreamNamespaceDeclaration& declaration : declarations) {
        written += declaration.prefix().isEmpty()
            ? QStringLiteral(" xmlns=\"")
            : QStringLiteral(" xmlns:%1=\"").arg(declaration.prefix());
        written += escapedAttributeValue(declaration.namespaceUri().toString()) + u'"';
    }
    return written;
}

} // namespace

std::optional<RootChildren> splitRootChildren(const QString& text)
{
    RootChildren parts;
    QXmlStreamReader reader(text);
    int depth = 0;
    qsizetype previousEnd = 0; // where the last token ended
    qsizetype copied = 0; // how much of the text the skeleton has taken
    qsizetype childStart = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        const qsizetype end = reader.characterOffset();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // The tag's '<' is the last one before its end, since none stands inside a tag; it
            // lies after the previous token, or is its last character where that token is text,
            // whose end the reader finds only by reading the '<'.
            const qsizetype start = text.lastIndexOf(u'<', end - 1);
            const QString name = reader.qualifiedName().toString();
            if (start < previousEnd - 1 || QStringView(text).mid(start + 1, name.size()) != name)
                return std::nullopt;
            if (depth == 1) {
                parts.rootName = name;
                parts.wrappingStart = text.first(start) + u'<' + name
                    + namespaceDeclarations(reader.namespaceDeclarations()) + u'>';
                parts.wrappingEnd = QStringLiteral("</%1>").arg(name);
            } else if (depth == 2) {
                childStart = start;
                parts.names.append(name);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 2) {
                if (text.at(end - 1) != u'>')
                    return std::nullopt;
                parts.children.append(text.mid(childStart, end - childStart));
                parts.skeleton += QStringView(text).mid(copied, childStart - copied);
                parts.skeleton += u'<' + parts.names.last() + QStringLiteral("/>");
                copied = end;
            }
            --depth;
        }
        // The reader looks a few characters ahead to find how the document begins.
        if (token != QXmlStreamReader::StartDocument)
            previousEnd = end;
    }
    if (reader.hasError())
        return std::nullopt;
    parts.skeleton += QStringView(text).mid(copied);
    return parts;
}
