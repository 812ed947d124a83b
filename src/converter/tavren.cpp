#include "tavren.h"

#include "../translation/translation.h"
#include "xml_check.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonDocument>

#include <climits>
#include <string>

Tavren& Tavren::operator=(const Tavren&) { return *this; }

Tavren& Tavren::operator=(Tavren&&) { return *this; }

bool Tavren::verify(const QString& text)
{
    const tavren::XmlCheck check = tavren::checkXml(text, INT_MAX);
    return check == tavren::XmlCheck::WellFormed
        || check == tavren::XmlCheck::WellFormedWithDoctype;
}

QVariant Tavren::parse(const QString& text)
{
    using tavren::maxConvertibleDepth;
    const tavren::XmlCheck check = tavren::checkXml(text, maxConvertibleDepth);
    if (check == tavren::XmlCheck::NotWellFormed || check == tavren::XmlCheck::TooDeep)
        return QVariant();

    // Each stage's input goes as soon as the next stage has read it, which keeps the peak low.
    QJsonDocument document;
    {
        std::string json;
        {
            QByteArray utf8 = text.toUtf8();
            if (check == tavren::XmlCheck::WellFormedWithDoctype
                && tavren::parserNestingDepth(utf8.data(), maxConvertibleDepth) > maxConvertibleDepth)
                return QVariant();
            json = tavren::translateDocument(utf8.data());
        }
        // The JSON text holds no zero byte; the reader copies what it keeps.
        document = QJsonDocument::fromJson(
            QByteArray::fromRawData(json.data(), qsizetype(json.size())));
    }
    return document.toVariant();
}
