#include <QtTest/QtTest>
#include "tavren.h"
class T : public QObject { Q_OBJECT private slots: void f() { Tavren t; QVERIFY(t.verify(QStringLiteral("<a/>"))); qDebug() << t.parse(QStringLiteral("<a x='1'>hi<b/><b>2</b></a>")); } };
QTEST_APPLESS_MAIN(T)
#include "tst_content_list.moc"
