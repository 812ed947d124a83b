#include "translation.h"

#include <QtTest/QtTest>
#include <rapidxml/rapidxml.hpp>

#include <string>

class TranslationTest : public QObject {
    Q_OBJECT

private slots:
    void smoke();
};

void TranslationTest::smoke()
{
    std::string text = "<r><a>1</a><b>2</b><a>3</a><d>4</d><a>5</a></r>";
    QCOMPARE(QByteArray::fromStdString(tavren::translateDocument(text.data())),
        QByteArray(R"({"r":{"b":"2","d":"4","a":["1","3","5"]}})"));
}

QTEST_APPLESS_MAIN(TranslationTest)
#include "tst_translation.moc"
