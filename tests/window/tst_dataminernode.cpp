/*
 * Checks how a DataMinerNode files records into a one-level outline and sorts it, using rows built
 * from "name=data" strings. record() turns each string into a DataMinerRecord and addObject files
 * it. dump() then reads the node back as the rows a user would see, so each expected list is the
 * whole outline. sorting() also files one more record after sortContents() to show that filing
 * still finds existing rows. The last two tests check single answers: a group's keys, the
 * out-of-range and empty cases, and that a leaf holds its own copy of a record.
 */
#include "window/DataMinerItem.h"
#include "window/DataMinerNode.h"

#include <QTest>

namespace {

// "name=data": data beginning "http" becomes a link (a URL object); "t:"
// before it keeps it a text, so a link and a text of the same address can
// be told apart.
DataMinerRecord record(const QString &line)
{
    // The name is whatever precedes the first "=" and the data is everything after it, so a later
    // "=" stays in the data.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    DataMinerRecord r;
    r.name = line.left(eq);
    const QString data = line.mid(eq + 1);
    if (data.startsWith(QLatin1String("t:")))
        r.data = data.mid(2);
    else if (data.startsWith(QLatin1String("http")))
        r.data = QUrl(data);
    else
        r.data = data;
    // The context repeats the whole line, so groupAnswersForItsFirstLeaf can tell which record a
    // group answers with.
    r.context = MXAttributedText(QStringLiteral("post of ") + line);
    return r;
}

QString text(const QVariant &value)
{
    // A QUrl value goes through QUrl::toString, so a link and a text of one address print the same
    // row, as the "two digs" row expects.
    return value.metaType().id() == QMetaType::QUrl ? value.toUrl().toString() : value.toString();
}

QString row(const DataMinerEntry *entry)
{
    return text(entry->objectForKey(DataMinerRecord::kNameKey)) + QLatin1Char('|')
        + text(entry->objectForKey(DataMinerRecord::kDataKey));
}

// The outline as it would show, a group in brackets with its leaves indented.
QStringList dump(const DataMinerNode &node)
{
    QStringList lines;
    for (qsizetype i = 0; i < node.count(); ++i) {
        const DataMinerEntry *entry = node.objectAtIndex(i);
        // Only one level is read: a group's leaves are printed but never checked for groups of
        // their own.
        if (!entry->expand()) {
            lines << row(entry);
            continue;
        }
        lines << QLatin1Char('[') + row(entry) + QLatin1Char(']');
        for (qsizetype j = 0; j < entry->count(); ++j)
            lines << QStringLiteral("  ") + row(entry->objectAtIndex(j));
    }
    return lines;
}

} // namespace

class TestDataMinerNode : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void filing_data();
    void filing();
    void sorting_data();
    void sorting();
    void groupAnswersForItsFirstLeaf();
    void leafKeepsItsOwnCopy();
};

void TestDataMinerNode::filing_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("outline");

    // A repeated name and data pair is filed once. The second distinct datum for one name turns
    // the row into a group whose data counts its leaves, here "2 links".
    QTest::newRow("one poster's links: repeats dropped, the group on top")
        << "links" << false
        << QStringList{"P=http://a.test/1", "P=http://a.test/1", "P=http://a.test/2", "P=http://a.test/1"}
        << QStringList{"[P|2 links]", "  P|http://a.test/2", "  P|http://a.test/1"};
    // In the expected rows, the leaf that forms a group comes first, the earlier single leaf
    // second, and later leaves follow. B gets y, then w forms the group (w, y), then v is
    // appended.
    QTest::newRow("a new group goes to the top, single leaves keep their order")
        << "links" << false
        << QStringList{"A=http://x.test/", "B=http://y.test/", "C=http://z.test/", "B=http://w.test/",
                       "B=http://v.test/"}
        << QStringList{"[B|3 links]", "  B|http://w.test/", "  B|http://y.test/", "  B|http://v.test/",
                       "A|http://x.test/", "C|http://z.test/"};
    // With reverse set, rows group by data instead, and the group's name column carries the count,
    // "2 taggers". X filed twice under #t counts once.
    QTest::newRow("tags group by tag, each poster once")
        << "taggers" << true << QStringList{"X=#t", "Y=#t", "X=#t", "Z=#u"}
        << QStringList{"[2 taggers|#t]", "  Y|#t", "  X|#t", "Z|#u"};
    QTest::newRow("trends by rank stay single")
        << "trends" << false << QStringList{"1=alpha", "2=beta", "3=gamma"}
        << QStringList{"1|alpha", "2|beta", "3|gamma"};
    QTest::newRow("trends of one time slot form one group")
        << "trends" << false << QStringList{"Mon=alpha", "Mon=beta", "Mon=gamma", "Tue=alpha"}
        << QStringList{"[Mon|3 trends]", "  Mon|beta", "  Mon|alpha", "  Mon|gamma", "Tue|alpha"};
    // The stored value's type matters too: the URL and the text of one address make two leaves,
    // while the repeated text is dropped.
    QTest::newRow("a link and a text of one address are two digs")
        << "links" << false << QStringList{"P=http://a.test/1", "P=t:http://a.test/1", "P=t:http://a.test/1"}
        << QStringList{"[P|2 links]", "  P|http://a.test/1", "  P|http://a.test/1"};
    QTest::newRow("mentions by poster")
        << "users mentioned" << false << QStringList{"ann=@bob", "ann=@cat", "ann=@bob", "dan=@bob"}
        << QStringList{"[ann|2 users mentioned]", "  ann|@cat", "  ann|@bob", "dan|@bob"};
}

void TestDataMinerNode::filing()
{
    QFETCH(QString, type);
    QFETCH(bool, reverse);
    QFETCH(QStringList, records);
    QFETCH(QStringList, outline);
    DataMinerNode node(type);
    node.setReverse(reverse);
    for (const QString &line : records)
        node.addObject(record(line));
    QCOMPARE(dump(node), outline);
}

void TestDataMinerNode::sorting_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("sorted");
    QTest::addColumn<QString>("later");
    QTest::addColumn<QString>("firstRowThen");

    // Groups go first by leaf count, largest first, then single leaves by name. A links group's
    // leaves keep their filing order (c/2, c/1, c/3). Adding c/4 after the sort must reach the
    // same group, giving "4 links" on top.
    QTest::newRow("larger groups first, then leaves by name")
        << false
        << QStringList{"Two=http://a.test/1", "Bob=http://b.test/", "Three=http://c.test/1", "Two=http://a.test/2",
                       "Three=http://c.test/2", "Three=http://c.test/3", "Alice=http://d.test/"}
        << QStringList{"[Three|3 links]", "  Three|http://c.test/2", "  Three|http://c.test/1",
                       "  Three|http://c.test/3", "[Two|2 links]", "  Two|http://a.test/2", "  Two|http://a.test/1",
                       "Alice|http://d.test/", "Bob|http://b.test/"}
        << "Three=http://c.test/4" << "[Three|4 links]";
    // Two groups of two keep B above A, as they stood after filing. The new single C goes below
    // them, so the first row stays B's group.
    QTest::newRow("groups of one size keep their order")
        << false << QStringList{"A=http://1.test/", "B=http://1.test/", "A=http://2.test/", "B=http://2.test/"}
        << QStringList{"[B|2 links]", "  B|http://2.test/", "  B|http://1.test/", "[A|2 links]",
                       "  A|http://2.test/", "  A|http://1.test/"}
        << "C=http://3.test/" << "[B|2 links]";
    // With reverse set, each group's leaves are sorted by name as well: amy, max, zed.
    QTest::newRow("a group's leaves by name")
        << true << QStringList{"zed=#a", "amy=#a", "kim=#b", "bo=#b", "max=#a", "lou=#c"}
        << QStringList{"[3 taggers|#a]", "  amy|#a", "  max|#a", "  zed|#a", "[2 taggers|#b]", "  bo|#b",
                       "  kim|#b", "lou|#c"}
        << "new=#a" << "[4 taggers|#a]";
    // Names compare case-sensitively with upper case first, so "Bea" sorts before "abe" and "bea".
    // Filing "bea=w" then turns the single bea into a group, which moves to the top.
    QTest::newRow("leaf names compare case-sensitively")
        << false << QStringList{"bea=x", "Bea=y", "abe=z"} << QStringList{"Bea|y", "abe|z", "bea|x"} << "bea=w" << "[bea|2 links]";
}

void TestDataMinerNode::sorting()
{
    QFETCH(bool, reverse);
    QFETCH(QStringList, records);
    QFETCH(QStringList, sorted);
    QFETCH(QString, later);
    QFETCH(QString, firstRowThen);
    DataMinerNode node(reverse ? QStringLiteral("taggers") : QStringLiteral("links"));
    node.setReverse(reverse);
    for (const QString &line : records)
        node.addObject(record(line));
    node.sortContents();
    QCOMPARE(dump(node), sorted);
    // Filing goes on after a sort: the value is found where it now stands.
    node.addObject(record(later));
    QCOMPARE(dump(node).first(), firstRowThen);
}

void TestDataMinerNode::groupAnswersForItsFirstLeaf()
{
    DataMinerNode links(QStringLiteral("links"));
    links.addObject(record(QStringLiteral("P=http://a.test/1")));
    links.addObject(record(QStringLiteral("P=http://a.test/2")));
    QCOMPARE(links.count(), 1);
    const DataMinerEntry *group = links.objectAtIndex(0);
    QVERIFY(group->expand());
    QCOMPARE(group->count(), 2);
    QCOMPARE(group->objectForKey(QStringLiteral("context")).value<MXAttributedText>().string(),
             QStringLiteral("post of P=http://a.test/2"));
    QCOMPARE(group->objectForKey(QStringLiteral("name")).toString(), QStringLiteral("P"));
    QCOMPARE(group->objectForKey(QStringLiteral("data")).toString(), QStringLiteral("2 links"));
    QVERIFY(!group->objectAtIndex(0)->expand());
    // A leaf has no children: it does not expand and counts 0.
    QCOMPARE(group->objectAtIndex(0)->count(), 0);
    // An unknown key gives an invalid QVariant, and an index past the end gives null rather than a
    // row.
    QVERIFY(!group->objectForKey(QStringLiteral("other")).isValid());
    QVERIFY(!links.objectAtIndex(1));

    DataMinerNode empty(QStringLiteral("videos"));
    // A node with no entries still reports its count as data ("0 videos") but has no name.
    QCOMPARE(empty.objectForKey(QStringLiteral("data")).toString(), QStringLiteral("0 videos"));
    QVERIFY(!empty.objectForKey(QStringLiteral("name")).isValid());
}

void TestDataMinerNode::leafKeepsItsOwnCopy()
{
    DataMinerRecord r = record(QStringLiteral("P=http://a.test/1"));
    // The leaf must keep its own copy: changing r afterward may not reach the leaf's name or data.
    const DataMinerItem leaf(r);
    r.name = QStringLiteral("changed");
    r.data = QUrl(QStringLiteral("http://b.test/"));
    QCOMPARE(leaf.objectForKey(QStringLiteral("name")).toString(), QStringLiteral("P"));
    QCOMPARE(leaf.objectForKey(QStringLiteral("data")).toUrl(), QUrl(QStringLiteral("http://a.test/1")));
}

// QTEST_APPLESS_MAIN creates no application object, since nothing here needs one.
QTEST_APPLESS_MAIN(TestDataMinerNode)
#include "tst_dataminernode.moc"
