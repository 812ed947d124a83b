// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "stream_comparison.h"

#include "reading/xml_decoding.h"

#include "../oracle/leading_mark.h"

#include <tavren.h>

#include <QtCore/QHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QVariantMap>
#include <QtCore/QXmlStreamReader>

#include <vector>

namespace {

// What a message says after its "FILE[:LINE:COLUMN]: error: ".
QString fault(const QString& message)
{
    const qsizetype at = message.indexOf(QLatin1String("error: "));
    return at < 0 ? message : message.mid(at + 7);
}

bool positioned(const QString& message)
{
    const QRegularExpression withPosition(QStringLiteral("^.*:\\d+:\\d+: error: "));
    return withPosition.match(message).hasMatch();
}

// The stream cannot stand an element from an entity's text at item depth for one of the
// document's own: the whole tree keeps the reference as written.
bool refusesEntityElement(const QString& message)
{
    return message.contains(QLatin1String("cannot stream: an element that no start tag"));
}

} // namespace

QVariant withListedMembers(const QVariant& value, const tavren::ListedNames& listed)
{
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList elements = value.toList();
        for (QVariant& element : elements)
            element = withListedMembers(element, listed);
        return elements;
    }
    if (value.typeId() != QMetaType::QVariantMap)
        return value;
    QVariantMap members = value.toMap();
    for (auto member = members.begin(); member != members.end(); ++member) {
        const QByteArray name = member.key().toUtf8();
        if (listed.lists(name.constData(), std::size_t(name.size())))
            *member = withListedMembers(Tavren::transContentAsList(*member), listed);
        else
            *member = withListedMembers(*member, listed);
    }
    return members;
}

QByteArray expectedItemLines(
    const QString& text, const QVariant& tree, const ItemSelection& selection)
{
    struct Step {
        QString name;
        int index; // among the siblings of that name
    };
    QByteArray lines;
    std::vector<Step> path;
    QStringList names;
    std::size_t chosenDepth = 0; // of the item being read, 0 outside one
    std::vector<QHash<QString, int>> seen(1);
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QString name = reader.qualifiedName().toString();
            path.push_back({ name, seen.back()[name]++ });
            names.append(name);
            seen.emplace_back();
            if (chosenDepth == 0 && selection.chooses(names)) {
                chosenDepth = path.size();
                QVariant value = tree;
                for (const Step& step : path) {
                    value = value.toMap().value(step.name);
                    // An element's value is never a list: a list is of siblings of one name.
                    if (value.typeId() == QMetaType::QVariantList)
                        value = value.toList().value(step.index);
                }
                const QVariantMap item { { name, withListedMembers(value, selection.listed()) } };
                lines += QJsonDocument::fromVariant(item).toJson(QJsonDocument::Compact) + '\n';
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (path.size() == chosenDepth)
                chosenDepth = 0;
            path.pop_back();
            names.removeLast();
            seen.pop_back();
            break;
        default:
            break;
        }
    }
    return lines;
}

QString nameAtDepth(const QString& text, int depth)
{
    QXmlStreamReader reader(text);
    int at = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++at == depth)
                return reader.qualifiedName().toString();
            break;
        case QXmlStreamReader::EndElement:
            --at;
            break;
        default:
            break;
        }
    }
    return QString();
}

QString streamDisagreement(const QByteArray& bytes, const Conversion& whole,
    const ItemSelection& selection, const StreamRun& streamed)
{
    if (whole.status == Converted) {
        if (streamed.status != Converted) {
            if (refusesEntityElement(streamed.error))
                return QString();
            return QStringLiteral("the whole document converts, the stream fails: %1")
                .arg(streamed.error);
        }
        const DecodedXml decoded = decodeXml(bytes);
        const QByteArray expected
            = expectedItemLines(decoded.text, Tavren().parse(decoded.text), selection);
        // The command writes a U+FEFF that begins a string as "\uFEFF", where Qt writes it raw.
        if (oracle::withRawLeadingMarks(streamed.lines) != expected)
            return QStringLiteral("lines differ:\nstream:\n%1whole:\n%2")
                .arg(QString::fromUtf8(streamed.lines), QString::fromUtf8(expected));
        return QString();
    }
    if (streamed.status == Converted)
        return QStringLiteral("the stream converts, the whole document fails: %1").arg(whole.error);
    // Qt's reader meets a NUL character otherwise in a string than in what it reads from a
    // device: both refuse the document, in words of their own.
    if (streamed.status == whole.status && decodeXml(bytes).text.contains(QChar(0)))
        return QString();
    if (streamed.status != whole.status || fault(streamed.error) != fault(whole.error)
        || (positioned(whole.error) && streamed.error != whole.error))
        return QStringLiteral("they fail differently:\nstream (%1): %2\nwhole (%3): %4")
            .arg(streamed.status)
            .arg(streamed.error)
            .arg(whole.status)
            .arg(whole.error);
    return QString();
}
