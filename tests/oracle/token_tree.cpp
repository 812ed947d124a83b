// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "token_tree.h"

#include <QtCore/QHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QList>
#include <QtCore/QVariantMap>
#include <QtCore/QXmlStreamReader>

#include <vector>

namespace oracle {
namespace {

    QString textKey() { return QStringLiteral("#text"); }
    constexpr QChar attributeMark = QLatin1Char('@');

    // --- Where the two readings differ on purpose, each handled here alone ---------------

    // Qt's reader expands entities declared in a DOCTYPE; the tree keeps "&name;": not compared.
    bool referencesDeclaredEntity(const QXmlStreamReader& reader, const QString& xml)
    {
        for (const QXmlStreamEntityDeclaration& entity : reader.entityDeclarations()) {
            if (xml.contains(QLatin1Char('&') + entity.name().toString() + QLatin1Char(';')))
                return true;
        }
        return false;
    }

    // Qt's reader adds the defaults that an <!ATTLIST declares; the tree has the written ones.
    bool writtenInTheTag(const QXmlStreamAttribute& attribute) { return !attribute.isDefault(); }

    // A default that an <!ATTLIST gives xmlns or xmlns:NAME reaches Qt's namespace declarations
    // unmarked, after the written ones, even beside a written one of its name; the tree has only
    // those the start tag writes, so the tag is read to count them.
    int timesWritten(QStringView markup, QStringView attributeName)
    {
        auto isSpace = [](QChar c) {
            return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
                || c == QLatin1Char('\r');
        };
        // The markup may begin after the tag's '<', which Qt's reader can have taken with the
        // token before; an attribute's name follows white space outside a quoted value.
        int times = 0;
        for (qsizetype i = 1; i < markup.size(); ++i) {
            const QChar c = markup[i];
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                const qsizetype close = markup.indexOf(c, i + 1);
                if (close < 0)
                    break;
                i = close;
                continue;
            }
            if (!isSpace(markup[i - 1]) || !markup.mid(i).startsWith(attributeName))
                continue;
            qsizetype after = i + attributeName.size();
            while (after < markup.size() && isSpace(markup[after]))
                ++after;
            if (after < markup.size() && markup[after] == QLatin1Char('='))
                ++times;
        }
        return times;
    }

    // Qt's reader normalizes attributes an <!ATTLIST types other than CDATA; the tree does not.
    QString attributeSpacesCollapsed(const QString& value) { return value.simplified(); }

    // Qt's reader turns line ends into LF, and in attribute values whitespace into spaces; the
    // tree keeps them. (Runs, not characters, since a reference beside a CR keeps its own.)
    QString runsReduced(const QString& text, const QString& members, QChar replacement)
    {
        QString reduced;
        reduced.reserve(text.size());
        bool inRun = false;
        for (const QChar c : text) {
            const bool member = members.contains(c);
            if (!member)
                reduced += c;
            else if (!inRun)
                reduced += replacement;
            inRun = member;
        }
        return reduced;
    }
    QString lineEndsAsQtReadsThem(const QString& text)
    {
        return runsReduced(text, QStringLiteral("\r\n"), QLatin1Char('\n'));
    }
    QString attributeWhitespaceAsQtReadsIt(const QString& value)
    {
        return runsReduced(value, QStringLiteral(" \t\r\n"), QLatin1Char(' '));
    }

    // verify refuses more than Qt's reader: a DOCTYPE after the root or another, a character
    // XML does not allow, elements nested past 1,024 levels, a tree past Qt's JSON reader's,
    // and "&#x0x41;" in text or an attribute value, which Qt reads as a number with a prefix.
    bool writesHexPrefix(QStringView markup)
    {
        return markup.contains(QLatin1String("&#x0x")) || markup.contains(QLatin1String("&#x0X"));
    }
    constexpr int deepestElements = 1024;
    constexpr int deepestContainers = 1024;

    bool isXmlCharacter(char32_t c)
    {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
            || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    }

    bool hasNonXmlCharacter(const QString& xml)
    {
        for (qsizetype i = 0; i < xml.size(); ++i) {
            const QChar c = xml.at(i);
            if (c.isHighSurrogate() && i + 1 < xml.size() && xml.at(i + 1).isLowSurrogate()) {
                ++i;
                continue;
            }
            if (c.isSurrogate() || !isXmlCharacter(c.unicode()))
                return true;
        }
        return false;
    }

    int containerDepth(const QVariant& value)
    {
        int deepest = 0;
        if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
            for (const QVariant& member : value.toMap())
                deepest = qMax(deepest, containerDepth(member));
        } else if (value.metaType() == QMetaType::fromType<QVariantList>()) {
            for (const QVariant& element : value.toList())
                deepest = qMax(deepest, containerDepth(element));
        } else {
            return 0;
        }
        return deepest + 1;
    }

    // --- The mapping rules -------------------------------------------------------------

    struct Child {
        QString key;
        QVariant value;
        bool isText; // a text run, not CDATA and not an element
    };

    struct OpenElement {
        QString name;
        QVariantMap attributes;
        QList<Child> children;
    };

    QVariant elementValue(const OpenElement& element)
    {
        const QList<Child>& children = element.children;
        if (children.isEmpty() && element.attributes.isEmpty())
            return QVariant::fromValue(nullptr);
        const bool loneText = children.size() == 1 && children.first().isText;
        if (loneText && element.attributes.isEmpty())
            return children.first().value;
        QVariantMap object = element.attributes;
        if (loneText) {
            object.insert(textKey(), children.first().value);
            return object;
        }
        QMap<QString, QVariantList> byKey;
        for (const Child& child : children)
            byKey[child.key].append(child.value);
        for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
            object.insert(it.key(), it->size() == 1 ? it->first() : QVariant(*it));
        return object;
    }

    // A run of text between two markup items: one text node unless it is whitespace alone
    // as written (a character reference to a space is not).
    struct TextRun {
        QString text;
        bool open = false;
        bool whitespaceOnly = true;

        void add(QStringView piece, bool whitespace)
        {
            text += piece;
            open = true;
            whitespaceOnly = whitespaceOnly && whitespace;
        }
        void endInto(std::vector<OpenElement>& elements)
        {
            if (open && !whitespaceOnly && !elements.empty())
                elements.back().children.append({ textKey(), text, true });
            *this = TextRun();
        }
    };

    Expectation refused(const QString& why)
    {
        return { Expectation::Refused, QVariant(), why, false };
    }

    QVariant comparableValue(const QVariant& value, bool isAttribute, bool attributeTypesDeclared)
    {
        if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
            QVariantMap map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it)
                *it = comparableValue(
                    *it, it.key().startsWith(attributeMark), attributeTypesDeclared);
            return map;
        }
        if (value.metaType() == QMetaType::fromType<QVariantList>()) {
            QVariantList list = value.toList();
            for (QVariant& element : list)
                element = comparableValue(element, false, attributeTypesDeclared);
            return list;
        }
        if (value.metaType() != QMetaType::fromType<QString>())
            return value;
        if (!isAttribute)
            return lineEndsAsQtReadsThem(value.toString());
        const QString spaced = attributeWhitespaceAsQtReadsIt(value.toString());
        return attributeTypesDeclared ? attributeSpacesCollapsed(spaced) : spaced;
    }

} // namespace

Expectation expectedParse(const QString& xml)
{
    if (hasNonXmlCharacter(xml))
        return refused(QStringLiteral("a character that XML does not allow"));

    QXmlStreamReader reader(xml);
    std::vector<OpenElement> open;
    TextRun run;
    QVariant root;
    bool doctypeSeen = false;
    bool attributeTypesDeclared = false;
    while (!reader.atEnd()) {
        const qint64 tokenStart = reader.characterOffset();
        const QXmlStreamReader::TokenType token = reader.readNext();
        const bool referencesRead = token == QXmlStreamReader::StartElement
            || (token == QXmlStreamReader::Characters && !reader.isCDATA());
        if (referencesRead
            && writesHexPrefix(
                QStringView(xml).mid(tokenStart, reader.characterOffset() - tokenStart)))
            return refused(QStringLiteral("a character reference with a 0x prefix"));
        if (token == QXmlStreamReader::Characters && !reader.isCDATA()) {
            run.add(reader.text(), reader.isWhitespace());
            continue;
        }
        if (token == QXmlStreamReader::EntityReference) {
            // Left unresolved by Qt; the tree has it as written.
            run.add(QString(QLatin1Char('&') + reader.name().toString() + QLatin1Char(';')), false);
            continue;
        }
        run.endInto(open);
        switch (token) {
        case QXmlStreamReader::DTD:
            if (doctypeSeen || !open.empty() || root.isValid())
                return refused(QStringLiteral("a DOCTYPE out of place"));
            doctypeSeen = true;
            if (referencesDeclaredEntity(reader, xml))
                return { Expectation::NotCompared, QVariant(),
                    QStringLiteral("uses an entity that its DOCTYPE declares"), false };
            attributeTypesDeclared = reader.text().contains(QLatin1String("<!ATTLIST"));
            break;
        case QXmlStreamReader::StartElement: {
            if (open.size() >= std::size_t(deepestElements))
                return refused(QStringLiteral("elements nested too deep"));
            OpenElement element { reader.qualifiedName().toString(), {}, {} };
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                if (writtenInTheTag(attribute))
                    element.attributes.insert(attributeMark + attribute.qualifiedName().toString(),
                        attribute.value().toString());
            }
            // Qt keeps namespace declarations apart; the tree has them as the attributes they are,
            // the last of a name written twice winning, as the tree's attributes do.
            const QStringView tag
                = QStringView(xml).mid(tokenStart, reader.characterOffset() - tokenStart);
            QHash<QString, int> declarationsOfName;
            for (const QXmlStreamNamespaceDeclaration& declaration :
                reader.namespaceDeclarations()) {
                const QString name = declaration.prefix().isEmpty()
                    ? QStringLiteral("xmlns")
                    : QStringLiteral("xmlns:") + declaration.prefix().toString();
                if (declarationsOfName[name]++ < timesWritten(tag, name))
                    element.attributes.insert(
                        attributeMark + name, declaration.namespaceUri().toString());
            }
            open.push_back(std::move(element));
            break;
        }
        case QXmlStreamReader::Characters: // CDATA
            if (!open.empty())
                open.back().children.append({ textKey(), reader.text().toString(), false });
            break;
        case QXmlStreamReader::EndElement: {
            OpenElement element = std::move(open.back());
            open.pop_back();
            const QVariant value = elementValue(element);
            if (open.empty())
                root = QVariantMap { { element.name, value } };
            else
                open.back().children.append({ element.name, value, false });
            break;
        }
        default:
            break;
        }
    }
    if (reader.hasError())
        return refused(QStringLiteral("Qt's reader: ") + reader.errorString());
    if (containerDepth(root) > deepestContainers)
        return refused(QStringLiteral("a tree deeper than Qt's JSON reader reads"));

    Expectation expectation { Expectation::Tree, QVariant(), QString(), attributeTypesDeclared };
    expectation.tree = comparable(root, expectation);
    return expectation;
}

QVariant comparable(const QVariant& tree, const Expectation& expectation)
{
    return comparableValue(tree, false, expectation.attributeTypesDeclared);
}

QString disagreement(const QString& xml, const QVariant& parsed)
{
    const Expectation expected = expectedParse(xml);
    auto json = [](const QVariant& tree) {
        return QString::fromUtf8(QJsonDocument::fromVariant(tree).toJson(QJsonDocument::Compact));
    };
    switch (expected.outcome) {
    case Expectation::NotCompared:
        return QString();
    case Expectation::Refused:
        if (!parsed.isValid())
            return QString();
        return QStringLiteral("expected a refusal (%1), parse gave %2")
            .arg(expected.reason, json(parsed));
    case Expectation::Tree:
        break;
    }
    const QVariant actual = comparable(parsed, expected);
    if (actual == expected.tree)
        return QString();
    return QStringLiteral("oracle %1\nparse  %2").arg(json(expected.tree), json(actual));
}

} // namespace oracle
